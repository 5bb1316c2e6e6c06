add_executable(bench_cipher ${CMAKE_CURRENT_LIST_DIR}/bench_cipher.cpp)
target_link_libraries(bench_cipher PRIVATE skellmar_cipher benchmark::benchmark)
target_compile_definitions(bench_cipher PRIVATE
    SKELLMAR_CONFIG_FILE="${SKELLMAR_DATA_DIR}/LorenzMachineConfig.xml")
