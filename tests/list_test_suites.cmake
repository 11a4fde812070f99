# Run after a test binary is built (kl_add_test ... BY_SUITE): writes OUTPUT, which CTest
# includes, with one CTest test per test suite of TEST_BINARY, named "<suite>.*" and running
# the suite's tests in one process.
execute_process(COMMAND "${TEST_BINARY}" --gtest_list_tests
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE complaint
                RESULT_VARIABLE result
                TIMEOUT 60)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_BINARY} did not list its tests (${result}): ${complaint}")
endif()

set(tests "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    # A suite's line is its name and a dot, with a comment after a typed or parameterised
    # suite's; the lines of its tests are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.")
        set(suite "${CMAKE_MATCH_1}")
        string(APPEND tests
            "add_test([==[${suite}.*]==] \"${TEST_BINARY}\" [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${suite}.*]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
    endif()
endforeach()
file(WRITE "${OUTPUT}" "${tests}")
