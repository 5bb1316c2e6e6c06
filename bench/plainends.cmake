# How the ends of right and garbled decipherments read: the figures that chose the thresholds
# of TPlainEnds. A plain program printing one table.
add_executable(bench_plain_ends ${CMAKE_CURRENT_LIST_DIR}/bench_plain_ends.cpp)
target_link_libraries(bench_plain_ends PRIVATE skellmar_break)
target_compile_definitions(bench_plain_ends PRIVATE
    SKELLMAR_BENCH_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
