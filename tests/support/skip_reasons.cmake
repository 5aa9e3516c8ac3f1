# CTest says which tests were skipped, never why. The test presets write each
# run's results to DECLSIFT_TEST_RESULTS (their outputJUnitFile, relative to
# the build directory); CTestCustom.cmake, which ctest reads from the build
# directory, has skip_reasons.py print each skipped test's reason from them
# after the run, below CTest's list of the tests that did not run. A run
# without that file (plain ctest) prints none.
set(DECLSIFT_TEST_RESULTS Testing/Temporary/results.xml)
if(EXISTS /usr/bin/python3)
  file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake
    "set(CTEST_CUSTOM_PRE_TEST \"${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/${DECLSIFT_TEST_RESULTS}\")\n"
    "set(CTEST_CUSTOM_POST_TEST \"/usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/skip_reasons.py "
    "${CMAKE_BINARY_DIR}/${DECLSIFT_TEST_RESULTS}\")\n")
endif()
