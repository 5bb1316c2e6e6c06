# Robustness: the window under random user timing, and input far outside the usual.
if(TARGET skellmar_window)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Network)
    skellmar_add_test(tst_stress SOURCES tst_stress.cpp WindowTestSupport.h LIBS skellmar_window)
    skellmar_add_test(tst_badinput SOURCES tst_badinput.cpp WindowTestSupport.h
                      LIBS skellmar_window Qt6::Network)
    target_compile_definitions(tst_badinput PRIVATE
        SKELLMAR_CIPHER_EXE="$<TARGET_FILE:skellmar-cipher>")
    add_dependencies(tst_badinput skellmar-cipher)
    # A hang shows as a timeout here rather than as CTest's default of 25 minutes.
    set_tests_properties(tst_stress tst_badinput PROPERTIES TIMEOUT 600)
endif()
