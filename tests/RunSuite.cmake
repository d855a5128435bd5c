# Runs one test program with a filter, as ctest's test of a suite, and fails
# it when the program ends before its last test: a test that ends the
# process with status 0 would otherwise skip the rest and pass. GoogleTest
# makes the file named by TEST_PREMATURE_EXIT_FILE as it starts and removes
# it once every test has run; a file left behind is such an early end.
#
# Set with -D: suite_program, suite_filter, and suite_mark (the file).
file(REMOVE "${suite_mark}")
set(ENV{TEST_PREMATURE_EXIT_FILE} "${suite_mark}")
execute_process(COMMAND "${suite_program}" "--gtest_filter=${suite_filter}" RESULT_VARIABLE suite_result)
if(EXISTS "${suite_mark}")
  file(REMOVE "${suite_mark}")
  message(FATAL_ERROR "${suite_filter}: the test program ended (${suite_result}) before all its tests ran")
endif()
if(NOT suite_result EQUAL 0)
  message(FATAL_ERROR "${suite_filter}: the test program ended with ${suite_result}")
endif()
