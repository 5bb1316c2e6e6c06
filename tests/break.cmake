# The setting tool: its engine on small messages, and the real program.
skellmar_add_test(tst_break SOURCES tst_break.cpp LIBS skellmar_break)
target_compile_definitions(tst_break PRIVATE
    SKELLMAR_PROSE_FILE="${PROJECT_SOURCE_DIR}/bench/data/german-prose.txt")
# The statistics of German through each notation.
skellmar_add_test(tst_language_stats SOURCES tst_language_stats.cpp LIBS skellmar_break)
# The script that builds them installs packages only when asked.
add_test(NAME tst_language_stats_install
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/language-stats-install.sh ${PROJECT_SOURCE_DIR})
skellmar_add_test(tst_break_cli SOURCES tst_break_cli.cpp LIBS skellmar_cipher)
target_compile_definitions(tst_break_cli PRIVATE
    SKELLMAR_BREAK_EXE="$<TARGET_FILE:skellmar-break>"
    SKELLMAR_PROSE_FILE="${PROJECT_SOURCE_DIR}/bench/data/german-prose.txt"
    SKELLMAR_HELDOUT_FILE="${PROJECT_SOURCE_DIR}/docs/examples/message.txt")
add_dependencies(tst_break_cli skellmar-break)
# Each case runs the program; under the sanitizers the suite takes 10-20 times as long as the
# plain build's 20-50 s.
if(SKELLMAR_SANITIZE)
    set_tests_properties(tst_break_cli PROPERTIES TIMEOUT 1800)
endif()
# A few messages of the evaluation through the real programs: any wrong answer fails it.
add_test(NAME tst_break_eval
         COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/bench/break-eval.py ${SKELLMAR_RUNTIME_DIR}
                 --quick)
set_tests_properties(tst_break_eval PROPERTIES TIMEOUT 600 ENVIRONMENT
    "XDG_DATA_HOME=${SKELLMAR_TEST_NO_DATA};XDG_DATA_DIRS=${SKELLMAR_TEST_NO_DATA}")
if(SKELLMAR_SANITIZE)
    set_tests_properties(tst_break_eval PROPERTIES ENVIRONMENT_MODIFICATION
        "${SKELLMAR_SANITIZER_OPTIONS}")
endif()
# Breaking the wheel patterns from the key of a crib.
# Qt6::Gui only reads back the plot.
skellmar_add_test(tst_pattern_break SOURCES tst_pattern_break.cpp LIBS skellmar_breakjobs Qt6::Gui)
target_compile_definitions(tst_pattern_break PRIVATE
    SKELLMAR_BREAK_EXE="$<TARGET_FILE:skellmar-break>"
    SKELLMAR_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/docs/examples")
add_dependencies(tst_pattern_break skellmar-break)
# The basic motor's search that both of those share.
skellmar_add_test(tst_motor_search SOURCES tst_motor_search.cpp LIBS skellmar_break)
# The motor and I patterns from the de-chi, given the R patterns, and the break from the
# ciphertext alone on the command line.
skellmar_add_test(tst_dechi SOURCES tst_dechi.cpp LIBS skellmar_breakjobs)
target_compile_definitions(tst_dechi PRIVATE
    SKELLMAR_BREAK_EXE="$<TARGET_FILE:skellmar-break>"
    SKELLMAR_PROSE_FILE="${PROJECT_SOURCE_DIR}/bench/data/german-prose.txt"
    SKELLMAR_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/docs/examples")
add_dependencies(tst_dechi skellmar-break)
# The R patterns from ciphertext alone: one small break, the refusals and the picture.
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Svg)
skellmar_add_test(tst_rectangle SOURCES tst_rectangle.cpp LIBS skellmar_breakplot)
target_compile_definitions(tst_rectangle PRIVATE
    SKELLMAR_PROSE_FILE="${PROJECT_SOURCE_DIR}/bench/data/german-prose.txt")
# Reading a depth into its two texts, and the program's refusals of a depth.
skellmar_add_test(tst_depth SOURCES tst_depth.cpp LIBS skellmar_breakjobs)
target_compile_definitions(tst_depth PRIVATE
    SKELLMAR_BREAK_EXE="$<TARGET_FILE:skellmar-break>"
    SKELLMAR_MESSAGE_FILE="${PROJECT_SOURCE_DIR}/docs/examples/message.txt"
    SKELLMAR_MESSAGE2_FILE="${PROJECT_SOURCE_DIR}/docs/examples/message2.txt")
add_dependencies(tst_depth skellmar-break)
# The X patterns under the SZ42s' limitation: the likelihood, a climb from near the answer and
# the refusals.
skellmar_add_test(tst_limited_chi SOURCES tst_limited_chi.cpp LIBS skellmar_breakjobs)
target_compile_definitions(tst_limited_chi PRIVATE
    SKELLMAR_PROSE_FILE="${PROJECT_SOURCE_DIR}/bench/data/german-prose.txt")
# The break jobs the command line and the desk share: small messages, their refusals' words,
# a stop from another thread.
skellmar_add_test(tst_jobs SOURCES tst_jobs.cpp LIBS skellmar_breakjobs)
target_compile_definitions(tst_jobs PRIVATE
    SKELLMAR_PROSE_FILE="${PROJECT_SOURCE_DIR}/bench/data/german-prose.txt")
