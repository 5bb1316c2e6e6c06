skellmar_add_test(tst_wheels SOURCES tst_wheels.cpp LIBS skellmar_cipher)
skellmar_add_test(tst_codetable SOURCES tst_codetable.cpp LIBS skellmar_cipher)
# The machine's lower-casing is checked against ICU's, unit by unit.
find_package(ICU REQUIRED COMPONENTS uc)
skellmar_add_test(tst_machine SOURCES tst_machine.cpp LIBS skellmar_cipher ICU::uc)
skellmar_add_test(tst_configuration SOURCES tst_configuration.cpp LIBS skellmar_cipher)
skellmar_add_test(tst_cli SOURCES tst_cli.cpp LIBS skellmar_cipher)
target_compile_definitions(tst_cli PRIVATE SKELLMAR_CIPHER_EXE="$<TARGET_FILE:skellmar-cipher>")
add_dependencies(tst_cli skellmar-cipher)
