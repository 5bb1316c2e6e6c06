# Pin import and export, and the font fitting of the wheel display. The fitting needs QtGui,
# which the top level does not look for when the window is not built.
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui)
include(${CMAKE_CURRENT_LIST_DIR}/../window/FontFitting.cmake)

skellmar_add_test(tst_muldiv_fontfit SOURCES tst_muldiv_fontfit.cpp LIBS skellmar_fontfitting)
skellmar_add_test(tst_config_export SOURCES tst_config_export.cpp LIBS skellmar_cipher)
