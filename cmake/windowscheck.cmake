# Inputs of scripts/windows-check.sh, which compiles tarvik_core, the LAN VISA
# library and the Windows-only sources with the mingw-w64 cross compiler in
# syntax-only mode: tarvik_core's include folders and definitions, the C++
# sources, one a line, and the generated settings header with the Windows
# library names in a folder of its own that the check puts first.
if(WIN32)
    return()
endif()

set(TARVIK_WINDOWS_CHECK_DIR ${CMAKE_BINARY_DIR}/windows-check)

function(tarvik_windows_check_settings)
    set(TARVIK_VISA_LIBRARY "${TARVIK_WINDOWS_VISA_LIBRARY}")
    set(TARVIK_BUNDLED_VISA_LIBRARY "${TARVIK_WINDOWS_BUNDLED_VISA_LIBRARY}")
    set(TARVIK_DNSSD_LIBRARY "${TARVIK_WINDOWS_DNSSD_LIBRARY}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/tarvikconfig.h.in
        ${TARVIK_WINDOWS_CHECK_DIR}/generated/tarvikconfig.h @ONLY)
endfunction()
tarvik_windows_check_settings()

file(GENERATE OUTPUT ${TARVIK_WINDOWS_CHECK_DIR}/includes.txt CONTENT
    "$<JOIN:$<TARGET_PROPERTY:tarvik_core,INCLUDE_DIRECTORIES>,\n>\n${CMAKE_BINARY_DIR}/tarvik_core_autogen/include\n")
file(GENERATE OUTPUT ${TARVIK_WINDOWS_CHECK_DIR}/definitions.txt CONTENT
    "$<JOIN:$<TARGET_PROPERTY:tarvik_core,COMPILE_DEFINITIONS>,\n>\n")
# The LAN VISA library and its ONC RPC codec, which visa32.dll is built from;
# their sources are named relative to their folders.
set(_tarvik_checked_sources "$<FILTER:$<TARGET_PROPERTY:tarvik_core,SOURCES>,INCLUDE,\\.cpp$>")
foreach(library lanvisa oncrpc)
    get_target_property(folder ${library} SOURCE_DIR)
    string(APPEND _tarvik_checked_sources
        ";${folder}/$<JOIN:$<FILTER:$<TARGET_PROPERTY:${library},SOURCES>,INCLUDE,\\.cpp$>,;${folder}/>")
endforeach()
file(GENERATE OUTPUT ${TARVIK_WINDOWS_CHECK_DIR}/sources.txt CONTENT
    "$<JOIN:${_tarvik_checked_sources},\n>\n")
