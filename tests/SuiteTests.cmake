# Read by ctest before it runs: one test per test suite of a test program,
# named "<folder>/<suite>", which runs that suite's tests in one process.
# A process a test costs a tenth of a second under the sanitizers; a suite
# a process keeps the runs short and the names readable. With suite_each_test
# set, each test is a ctest test of its own, "<folder>/<suite>.<test>", for
# programs whose tests each run long enough to be worth running side by side.
#
# Set by the including file: suite_program, suite_folder, suite_workdir,
# suite_cmake (the cmake program), suite_runner (RunSuite.cmake) and
# suite_each_test.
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
# name filter: a test that runs the tests the filter chooses through
# RunSuite.cmake, which fails it when the process ends early.
function(suite_test name filter)
  string(REPLACE "/" "_" mark "${suite_folder}_${name}.running")
  add_test("${suite_folder}/${name}" "${suite_cmake}" "-Dsuite_program=${suite_program}" "-Dsuite_filter=${filter}"
           "-Dsuite_mark=${suite_workdir}/${mark}" -P "${suite_runner}")
  set_tests_properties("${suite_folder}/${name}" PROPERTIES WORKING_DIRECTORY "${suite_workdir}")
endfunction()
set(suite_name "")
foreach(suite_line IN LISTS suite_lines)
  # A suite's line is its name and a full stop, a typed suite's with its
  # parameter after it; the tests' lines are indented, a value-parameterised
  # test's with its parameter after it.
  if(suite_line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    set(suite_name "${CMAKE_MATCH_1}")
    if(NOT suite_each_test)
      suite_test("${suite_name}" "${suite_name}.*")
    endif()
  elseif(suite_each_test AND suite_name AND suite_line MATCHES "^  ([A-Za-z0-9_/]+)( .*)?$")
    suite_test("${suite_name}.${CMAKE_MATCH_1}" "${suite_name}.${CMAKE_MATCH_1}")
  endif()
endforeach()
