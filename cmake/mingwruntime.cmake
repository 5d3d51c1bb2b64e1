# TARVIK_MINGW_RUNTIME_DLLS: the full paths of the compiler's runtime DLLs,
# which the program, its tests and Qt's DLLs link (Windows builds).
set(TARVIK_MINGW_RUNTIME_DLLS "")
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
        OUTPUT_VARIABLE _tarvik_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_tarvik_runtime}" OR NOT EXISTS "${_tarvik_runtime}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${runtime} is")
    endif()
    get_filename_component(_tarvik_runtime ${_tarvik_runtime} REALPATH)
    list(APPEND TARVIK_MINGW_RUNTIME_DLLS ${_tarvik_runtime})
endforeach()
