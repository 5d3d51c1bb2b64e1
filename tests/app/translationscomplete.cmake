# Fails when a user-visible text of the program has no finished translation.
# Runs lupdate, as the tarvik_lupdate target does, on a copy of each .ts file
# and lists every entry it leaves unfinished (a new or changed text).
#   cmake -DLUPDATE=<lupdate> -DSOURCE_DIR=<repository> -DDIRS=<dir,dir,...>
#         -DTS_FILES=<file,file,...> -DWORK_DIR=<folder> -P translationscomplete.cmake
string(REPLACE "," ";" dirs "${DIRS}")
string(REPLACE "," ";" ts_files "${TS_FILES}")
file(MAKE_DIRECTORY ${WORK_DIR})
set(failures "")
foreach(ts ${ts_files})
    get_filename_component(name ${ts} NAME)
    set(copy ${WORK_DIR}/${name})
    file(COPY_FILE ${ts} ${copy})
    execute_process(
        COMMAND ${LUPDATE} -I ${SOURCE_DIR} -locations none ${dirs} -ts ${copy}
        WORKING_DIRECTORY ${SOURCE_DIR}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "lupdate failed on ${name}:\n${output}")
    endif()
    file(READ ${copy} content)
    string(REGEX MATCHALL
        "<source>[^<]*</source>[^<]*(<[a-z]*comment>[^<]*</[a-z]*comment>[^<]*)*<translation type=\"unfinished\""
        unfinished "${content}")
    foreach(entry ${unfinished})
        string(REGEX REPLACE "^<source>([^<]*)</source>.*" "\\1" source "${entry}")
        string(APPEND failures "  ${name}: ${source}\n")
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "Texts without a finished translation:\n${failures}"
        "Run the tarvik_lupdate target and translate them.")
endif()
