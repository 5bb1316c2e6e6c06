# The window's figures: a plain program, as the round trips between threads and the window's
# handlers do not suit Google Benchmark's loop. Run it from the runtime folder.
if(TARGET skellmar_window)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
    qt_add_executable(bench_window ${CMAKE_CURRENT_LIST_DIR}/bench_window.cpp)
    target_link_libraries(bench_window PRIVATE skellmar_window skellmar_fontfitting Qt6::Test)
    # A whole resize of the window, in Google Benchmark's loop.
    qt_add_executable(bench_resize ${CMAKE_CURRENT_LIST_DIR}/bench_resize.cpp)
    target_link_libraries(bench_resize PRIVATE skellmar_window Qt6::Test benchmark::benchmark)
endif()
