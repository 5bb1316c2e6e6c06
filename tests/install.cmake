# The Debian package, unpacked into a throw-away root: both programs run from there. The script
# is told where the configured prefix puts each kind of file. A sanitizer build leaves it out:
# it packages and runs the programs under a display server, nothing a sanitizer can say about.
if(TARGET skellmar AND NOT SKELLMAR_SANITIZE)
    include(GNUInstallDirs)
    add_test(NAME tst_package
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package-test.sh ${CMAKE_BINARY_DIR}
                     ${PROJECT_SOURCE_DIR} ${CMAKE_INSTALL_FULL_BINDIR}
                     ${CMAKE_INSTALL_FULL_DATADIR} ${CMAKE_INSTALL_FULL_MANDIR})
    set_tests_properties(tst_package PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endif()
