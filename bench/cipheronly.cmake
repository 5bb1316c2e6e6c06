# The ciphertext-only break's evaluation: a plain program that breaks 20 keys a row and prints
# the table, since each break is a whole experiment rather than a loop to time.
add_executable(bench_cipher_only ${CMAKE_CURRENT_LIST_DIR}/bench_cipher_only.cpp)
target_link_libraries(bench_cipher_only PRIVATE skellmar_breakjobs)
target_compile_definitions(bench_cipher_only PRIVATE
    SKELLMAR_BENCH_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
