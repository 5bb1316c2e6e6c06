# How soon each break job returns once its stop is asked for: a plain program that prints the
# table.
add_executable(bench_job_cancel ${CMAKE_CURRENT_LIST_DIR}/bench_job_cancel.cpp)
target_link_libraries(bench_job_cancel PRIVATE skellmar_breakjobs)
target_compile_definitions(bench_job_cancel PRIVATE
    SKELLMAR_BENCH_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
