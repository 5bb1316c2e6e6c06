# The desk's event loop while a depth is read, and how soon Cancel frees it: a plain program on
# the offscreen platform. Run it from the runtime folder.
if(TARGET skellmar_desk)
    # The desk draws its plots with Qt Svg, whose target is known only where it is found.
    find_package(Qt6 6.4 REQUIRED COMPONENTS Svg Test)
    qt_add_executable(bench_desk_responsive ${CMAKE_CURRENT_LIST_DIR}/bench_desk_responsive.cpp)
    target_link_libraries(bench_desk_responsive PRIVATE skellmar_desk Qt6::Test)
    target_compile_definitions(bench_desk_responsive PRIVATE
        SKELLMAR_BENCH_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
endif()
