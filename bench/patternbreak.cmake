# The pattern breaker's evaluation: a plain program that breaks 20 keys a row and prints the
# table, since each break is a whole experiment rather than a loop to time.
add_executable(bench_pattern_break ${CMAKE_CURRENT_LIST_DIR}/bench_pattern_break.cpp)
target_link_libraries(bench_pattern_break PRIVATE skellmar_breakjobs)
target_compile_definitions(bench_pattern_break PRIVATE
    SKELLMAR_BENCH_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
