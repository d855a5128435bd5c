# Read by ctest before it runs: one test per test suite of a test program,
# named "<folder>/<suite>", which runs that suite's tests in one process.
# A process a test costs a tenth of a second under the sanitizers; a suite
# a process keeps the runs short and the names readable.
#
# Set by the including file: suite_program, suite_folder, suite_workdir,
# suite_cmake (the cmake program) and suite_runner (RunSuite.cmake).
execute_process(COMMAND "${suite_program}" --gtest_list_tests
                WORKING_DIRECTORY "${suite_workdir}"
                OUTPUT_VARIABLE suite_listing
                RESULT_VARIABLE suite_result)
if(NOT suite_result EQUAL 0)
  # The program cannot list its tests: a test that runs it says why.
  add_test("${suite_folder}/listing" "${suite_program}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" suite_lines "${suite_listing}")
foreach(suite_line IN LISTS suite_lines)
  # A suite's line is its name and a full stop, a typed suite's with its
  # parameter after it; the tests' lines are indented.
  if(suite_line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    set(suite_name "${CMAKE_MATCH_1}")
    # Through RunSuite.cmake, which fails a suite whose process ends early.
    string(REPLACE "/" "_" suite_mark "${suite_folder}_${suite_name}.running")
    add_test("${suite_folder}/${suite_name}" "${suite_cmake}" "-Dsuite_program=${suite_program}"
             "-Dsuite_filter=${suite_name}.*" "-Dsuite_mark=${suite_workdir}/${suite_mark}" -P "${suite_runner}")
    set_tests_properties("${suite_folder}/${suite_name}" PROPERTIES WORKING_DIRECTORY "${suite_workdir}")
  endif()
endforeach()
