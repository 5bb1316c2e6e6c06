# The X patterns under the SZ42s' limitation from ciphertext alone: a plain program that breaks
# N keys a row of held-out prose and prints the table.
add_executable(bench_limited_chi ${CMAKE_CURRENT_LIST_DIR}/bench_limited_chi.cpp)
target_link_libraries(bench_limited_chi PRIVATE skellmar_breakjobs)
target_compile_definitions(bench_limited_chi PRIVATE
    SKELLMAR_BENCH_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
