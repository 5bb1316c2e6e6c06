skellmar_add_test(tst_wheels SOURCES tst_wheels.cpp LIBS skellmar_cipher)
skellmar_add_test(tst_codetable SOURCES tst_codetable.cpp LIBS skellmar_cipher)
# The machine's lower-casing is checked against ICU's, unit by unit.
find_package(ICU REQUIRED COMPONENTS uc)
skellmar_add_test(tst_machine SOURCES tst_machine.cpp LIBS skellmar_cipher ICU::uc)
skellmar_add_test(tst_configuration SOURCES tst_configuration.cpp LIBS skellmar_cipher)
skellmar_add_test(tst_models SOURCES tst_models.cpp LIBS skellmar_cipher)
skellmar_add_test(tst_notation SOURCES tst_notation.cpp LIBS skellmar_cipher)
skellmar_add_test(tst_cli SOURCES tst_cli.cpp LIBS skellmar_cipher)
target_compile_definitions(tst_cli PRIVATE SKELLMAR_CIPHER_EXE="$<TARGET_FILE:skellmar-cipher>"
                           SKELLMAR_BREAK_EXE="$<TARGET_FILE:skellmar-break>")
add_dependencies(tst_cli skellmar-cipher skellmar-break)
# The three programs read their options one way: the window too, where it is built.
if(TARGET skellmar)
    target_compile_definitions(tst_cli PRIVATE SKELLMAR_WINDOW_EXE="$<TARGET_FILE:skellmar>")
    add_dependencies(tst_cli skellmar)
endif()
skellmar_add_test(tst_utf8 SOURCES tst_utf8.cpp LIBS skellmar_utf8)
# Files written all or none, and the names of one file.
skellmar_add_test(tst_output_set SOURCES tst_output_set.cpp LIBS skellmar_streams)
skellmar_add_test(tst_datafiles SOURCES tst_datafiles.cpp LIBS skellmar_cipher)
