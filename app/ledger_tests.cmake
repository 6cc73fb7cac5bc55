# The ledger (app/tests/ledger/): every song it makes goes through the built
# program in every chip mode and output, and each written file is read back
# and judged against what the song plays. A program of its own, apart from
# app_tests, so that a build can build and run it alone: the CI runs it in
# the README's build too (optimised, without sanitizers), where a conversion
# costs a tenth of the sanitizer build's, over 200 random songs a chip mode
# (SONQUILL_LEDGER_SEEDS; a run's LEDGER_SEEDS overrides it).
set(SONQUILL_LEDGER_SEEDS "" CACHE STRING "Random songs the ledger draws a chip mode when LEDGER_SEEDS is not set (empty: 3)")
if(SONQUILL_TESTS)
  file(GLOB sq_ledger_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/ledger/*.cpp)
  sq_add_tests(ledger_tests SOURCES ${sq_ledger_sources} LIBS sq_app sq_core_testsupport LABELS ledger)
  add_dependencies(ledger_tests sonquill sonquill-window sq_default_voices sq_converter_libraries)
  if(SONQUILL_LEDGER_SEEDS)
    target_compile_definitions(ledger_tests PRIVATE SQ_LEDGER_SEEDS=${SONQUILL_LEDGER_SEEDS})
  endif()
endif()
