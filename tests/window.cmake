# The window, its worker and the platform pieces under them, driven through the real window.
foreach(suite tst_window_startup tst_window_run tst_window_worker tst_window_badconfig
        tst_window_pins tst_window_resize tst_window_options tst_window_files)
    skellmar_add_test(${suite} SOURCES ${suite}.cpp WindowTestSupport.h PlatformTestSupport.h
                      LIBS skellmar_window)
endforeach()
# The pieces under the window, without it.
skellmar_add_test(tst_window_platform SOURCES tst_window_platform.cpp PlatformTestSupport.h
                  LIBS skellmar_platform)
# The window's result for a text with line breaks is compared with the command-line companion's.
target_compile_definitions(tst_window_run PRIVATE SKELLMAR_CIPHER_EXE="$<TARGET_FILE:skellmar-cipher>")
add_dependencies(tst_window_run skellmar-cipher)
# The options suite runs the program itself, with no display.
target_compile_definitions(tst_window_options PRIVATE SKELLMAR_WINDOW_EXE="$<TARGET_FILE:skellmar>")
add_dependencies(tst_window_options skellmar)
# The codebreaking desk, with a cheap job of the setting and the simulator it opens.
skellmar_add_test(tst_desk SOURCES tst_desk.cpp PlatformTestSupport.h LIBS skellmar_desk)
target_compile_definitions(tst_desk PRIVATE
    SKELLMAR_PROSE_FILE="${PROJECT_SOURCE_DIR}/bench/data/german-prose.txt")
