# Read by cpack before it packs: the package's time stamps are those of the
# commit it is built from (or SOURCE_DATE_EPOCH when it is set), so two
# builds of one commit give the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C "${CPACK_TARVIK_SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE _result ERROR_QUIET)
    if(_result EQUAL 0 AND _epoch MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} ${_epoch})
    else()
        message(WARNING "No git commit and no SOURCE_DATE_EPOCH: the package carries the time "
                        "it was built and is not reproducible")
    endif()
endif()
