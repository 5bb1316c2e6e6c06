# Pin import and export, and the font fitting of the wheel display.
skellmar_add_test(tst_muldiv_fontfit SOURCES tst_muldiv_fontfit.cpp LIBS skellmar_fontfitting)
skellmar_add_test(tst_config_export SOURCES tst_config_export.cpp LIBS skellmar_cipher)
