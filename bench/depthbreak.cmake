# The depth reader's evaluation: a plain program that reads and breaks 20 depths a row and prints
# the table.
add_executable(bench_depth_break ${CMAKE_CURRENT_LIST_DIR}/bench_depth_break.cpp)
target_link_libraries(bench_depth_break PRIVATE skellmar_breakjobs)
target_compile_definitions(bench_depth_break PRIVATE
    SKELLMAR_HELDOUT_DIR="${PROJECT_SOURCE_DIR}/bench/data"
    SKELLMAR_BENCH_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
