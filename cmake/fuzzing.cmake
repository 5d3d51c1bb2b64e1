# Opt-in libFuzzer build (clang only): cmake -DTARVIK_FUZZ=ON with
# CMAKE_CXX_COMPILER=clang++. Everything is compiled with coverage feedback
# for the fuzzer and with AddressSanitizer and UndefinedBehaviorSanitizer,
# which end the run at the first finding. Only the targets under fuzz/ link
# the fuzzer's driver; scripts/fuzz.sh builds them (target fuzz_all, not the
# whole tree) and runs them.
option(TARVIK_FUZZ "Build the libFuzzer targets under fuzz/ (clang)" OFF)

if(TARVIK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TARVIK_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# tarvik_add_fuzz_target(NAME <name> SOURCES <files> [LIBRARIES <libs>])
# One fuzz target fuzz_<name> from fuzz/<files>, with its seed corpus in
# fuzz/corpus/<name>/. Its CTest entry (label "fuzz") runs a few thousand
# inputs, starting from the seeds, so the harness keeps building and working;
# what the fuzzer finds new goes to the build folder, never to the seeds.
function(tarvik_add_fuzz_target)
    cmake_parse_arguments(F "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
    set(target fuzz_${F_NAME})
    add_executable(${target} ${F_SOURCES})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ${F_LIBRARIES})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set(seeds ${PROJECT_SOURCE_DIR}/fuzz/corpus/${F_NAME})
    set(found ${CMAKE_BINARY_DIR}/fuzz/corpus/${F_NAME})
    file(MAKE_DIRECTORY ${found})
    add_test(NAME ${target} COMMAND ${target} -runs=4000 ${found} ${seeds})
    set_tests_properties(${target} PROPERTIES LABELS fuzz TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    set_property(GLOBAL APPEND PROPERTY TARVIK_FUZZ_TARGETS ${target})
endfunction()
