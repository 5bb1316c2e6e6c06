# The R patterns from ciphertext alone: a plain program that breaks 20 keys a row of held-out
# prose and prints the table.
add_executable(bench_rectangle ${CMAKE_CURRENT_LIST_DIR}/bench_rectangle.cpp)
target_link_libraries(bench_rectangle PRIVATE skellmar_breakjobs)
target_compile_definitions(bench_rectangle PRIVATE
    SKELLMAR_BENCH_DATA="${CMAKE_CURRENT_LIST_DIR}/data"
    SKELLMAR_CONFIG_FILE="${SKELLMAR_DATA_DIR}/LorenzMachineConfig.xml")
