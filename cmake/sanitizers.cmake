# Opt-in sanitizer builds (clang only): cmake -DTARVIK_SANITIZE=address for
# AddressSanitizer + UndefinedBehaviorSanitizer (with LeakSanitizer), or
# -DTARVIK_SANITIZE=thread for ThreadSanitizer, with
# CMAKE_CXX_COMPILER=clang++. Every target is instrumented, and the first
# undefined behaviour ends the program like any other report does.
# scripts/sanitize.sh builds one and runs the tests under it, with the
# suppressions for Qt's own libraries from tests/sanitizers/.
set(TARVIK_SANITIZE "" CACHE STRING "Sanitizer build: address (ASan + UBSan), thread (TSan) or empty")
set_property(CACHE TARVIK_SANITIZE PROPERTY STRINGS "" address thread)

set(TARVIK_TEST_TIMEOUT_FACTOR 1)
if(TARVIK_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TARVIK_SANITIZE needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Programs run about 2 to 3 times slower under ASan and 5 to 15 under
    # TSan; test time limits (tests/CMakeLists.txt) grow by these factors.
    if(TARVIK_SANITIZE STREQUAL "address")
        set(_tarvik_sanitizers address,undefined)
        set(TARVIK_TEST_TIMEOUT_FACTOR 3)
        add_compile_options(-fno-sanitize-recover=undefined)
    elseif(TARVIK_SANITIZE STREQUAL "thread")
        set(_tarvik_sanitizers thread)
        set(TARVIK_TEST_TIMEOUT_FACTOR 5)
    else()
        message(FATAL_ERROR "TARVIK_SANITIZE must be address or thread, not ${TARVIK_SANITIZE}")
    endif()
    add_compile_options(-fsanitize=${_tarvik_sanitizers} -fno-omit-frame-pointer)
    # The runtime is linked statically into each program (clang's default;
    # the shared TSan runtime of clang 14 crashes at start on recent kernels).
    add_link_options(-fsanitize=${_tarvik_sanitizers})
endif()

# Shared libraries of a sanitizer or fuzzer build call into the runtime that
# only the loading program carries, so their undefined symbols are resolved
# at load time (see tools/lanvisa).
if(TARVIK_SANITIZE OR TARVIK_FUZZ)
    set(TARVIK_RUNTIME_IN_PROGRAM ON)
else()
    set(TARVIK_RUNTIME_IN_PROGRAM OFF)
endif()
