# The window, its worker and the platform pieces under them, driven through the real window.
foreach(suite tst_window_startup tst_window_run tst_window_worker tst_window_badconfig
        tst_window_platform tst_window_pins tst_window_resize tst_window_options)
    skellmar_add_test(${suite} SOURCES ${suite}.cpp WindowTestSupport.h LIBS skellmar_window)
endforeach()
