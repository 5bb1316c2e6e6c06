add_executable(bench_fontfit ${CMAKE_CURRENT_LIST_DIR}/bench_fontfit.cpp)
target_link_libraries(bench_fontfit PRIVATE skellmar_fontfitting benchmark::benchmark)
set_target_properties(bench_fontfit PROPERTIES AUTOMOC OFF)
