# Deployment values. They are build settings and nothing else: each becomes one
# constant of the generated header tarvikconfig.h.
set(TARVIK_ORGANIZATION_DOMAIN "halvern.example" CACHE STRING "Organisation domain set at start-up")
set(TARVIK_UPDATE_FEED_URL "https://updates.halvern.example/feed.xml" CACHE STRING "Update feed URL (path /feed.xml)")
set(TARVIK_UPDATE_USER "" CACHE STRING "HTTP user name of the update server")
set(TARVIK_UPDATE_PASSWORD "" CACHE STRING "HTTP password of the update server (never logged)")
set(TARVIK_PAYLOAD_KEY "0x48414C5645524E31" CACHE STRING "64-bit key shared with the update server")
set(TARVIK_MAKER_URL "https://www.halvern.example" CACHE STRING "Maker web address shown on the update page")
set(TARVIK_SERVICE_MAIL "support@halvern.example" CACHE STRING "Service mail address of the report page")
set(TARVIK_TEST_FILE_MAGIC "HALVERN-TARVIK-TESTFILE-1" CACHE STRING "25 ASCII characters that seal test files")
# Windows' library names, also read by the Windows compile check.
set(TARVIK_WINDOWS_VISA_LIBRARY "visa32")
set(TARVIK_WINDOWS_BUNDLED_VISA_LIBRARY "")
set(TARVIK_WINDOWS_DNSSD_LIBRARY "dnssd")
if(WIN32)
    set(_tarvik_visa_default "${TARVIK_WINDOWS_VISA_LIBRARY}")
    set(_tarvik_bundled_visa_default "${TARVIK_WINDOWS_BUNDLED_VISA_LIBRARY}")
    set(_tarvik_dnssd_default "${TARVIK_WINDOWS_DNSSD_LIBRARY}")
else()
    set(_tarvik_visa_default "visa")
    # tools/lanvisa, where the package installs it (see packaging/CMakeLists.txt):
    # the private folder of the package under the multiarch library folder.
    if(CMAKE_LIBRARY_ARCHITECTURE)
        set(_tarvik_bundled_visa_default "../lib/${CMAKE_LIBRARY_ARCHITECTURE}/tarvik/libvisa.so")
    else()
        set(_tarvik_bundled_visa_default "../lib/tarvik/libvisa.so")
    endif()
    set(_tarvik_dnssd_default "libdns_sd.so.1")
endif()
set(TARVIK_VISA_LIBRARY "${_tarvik_visa_default}" CACHE STRING "VISA library loaded at run time")
set(TARVIK_BUNDLED_VISA_LIBRARY "${_tarvik_bundled_visa_default}" CACHE STRING
    "VISA library loaded when TARVIK_VISA_LIBRARY cannot be: a path relative to the program's folder, or empty for none")
set(TARVIK_DNSSD_LIBRARY "${_tarvik_dnssd_default}" CACHE STRING "DNS-SD library loaded at run time")

string(LENGTH "${TARVIK_TEST_FILE_MAGIC}" _tarvik_magic_length)
if(NOT _tarvik_magic_length EQUAL 25)
    message(FATAL_ERROR "TARVIK_TEST_FILE_MAGIC must be 25 characters long")
endif()
if(NOT TARVIK_PAYLOAD_KEY MATCHES "^0x[0-9A-Fa-f]+$")
    message(FATAL_ERROR "TARVIK_PAYLOAD_KEY must be a hexadecimal number such as 0x0123456789ABCDEF")
endif()

# The project's version as Windows' version resources hold it, four numbers
# (the missing ones 0): the program's (app/tarvik.rc.in) and the installer's.
set(TARVIK_WINDOWS_VERSION_NUMBERS)
foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
        list(APPEND TARVIK_WINDOWS_VERSION_NUMBERS 0)
    else()
        list(APPEND TARVIK_WINDOWS_VERSION_NUMBERS ${PROJECT_VERSION_${part}})
    endif()
endforeach()

set(TARVIK_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarvikconfig.h.in ${TARVIK_GENERATED_DIR}/tarvikconfig.h @ONLY)
