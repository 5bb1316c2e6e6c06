# The Debian package, unpacked into a throw-away root: both programs run from there.
if(TARGET skellmar)
    add_test(NAME tst_package
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package-test.sh ${CMAKE_BINARY_DIR}
                     ${PROJECT_SOURCE_DIR})
    set_tests_properties(tst_package PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endif()
