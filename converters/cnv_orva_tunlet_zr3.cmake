# The ZR-3 build of the ORVA/Tunlet converter library: "CnvZR3OrvaTunlet_SW",
# the same sources as CnvZR5OrvaTunlet_SW compiled with the ZR-3 chip
# parameters (SQ_ORVA_CHIP_ZR3). The chip-dependent objects and conversions
# take the chip at run time, defaulting to the build's, so the in-process
# tests of both builds run in the ZR-5 test programs with kChipZR3 given.
sq_add_orva_tunlet_library(CnvZR3OrvaTunlet_SW FILE_VERSION "3,2,2,1" ZR3)

if(SONQUILL_TESTS)
  # The binding tests load both libraries side by side.
  add_dependencies(orva_tunlet_cnv_tests CnvZR3OrvaTunlet_SW)

  # Both conversions with the ZR-3 chip over arbitrary bytes.
  set(_sq_orva_fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/library/fuzz)
  sq_add_fuzz_harness(tunlet_convert_zr3_fuzz
    SOURCES ${_sq_orva_fuzz_dir}/tunlet_convert_fuzz.cpp
    LIBS sq_cnv_orva_library
    SEEDS ${_sq_orva_fuzz_dir}/seeds/tunlet_convert_zr3_fuzz)
  target_compile_definitions(tunlet_convert_zr3_fuzz PRIVATE SQ_FUZZ_CHIP_ZR3)

  # The driver on the golden image through the ZR-3 library, and each
  # library refusing the other's file (at its MMMG format byte).
  add_dependencies(cnv_run CnvZR3OrvaTunlet_SW)
  set(_sq_golden ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/golden_song.z5n)
  set(_sq_driver_out ${CMAKE_BINARY_DIR}/tests/cnv_run_output)
  add_test(NAME cnv_run_tunlet_zr3_to
    COMMAND cnv_run to CnvZR3OrvaTunlet_SW ${_sq_golden} ${_sq_driver_out}/golden_song_zr3.tnf --expect ok)
  add_test(NAME cnv_run_tunlet_zr3_from
    COMMAND cnv_run from CnvZR3OrvaTunlet_SW ${_sq_driver_out}/golden_song_zr3.tnf
            ${_sq_driver_out}/golden_song_zr3_back.z3n --expect ok --expect-flags 0x70000070=0x50)
  add_test(NAME cnv_run_tunlet_zr3_refuses_a_zr5_file
    COMMAND cnv_run from CnvZR3OrvaTunlet_SW ${_sq_driver_out}/golden_song.tnf --expect 0x80000000)
  add_test(NAME cnv_run_tunlet_zr5_refuses_a_zr3_file
    COMMAND cnv_run from CnvZR5OrvaTunlet_SW ${_sq_driver_out}/golden_song_zr3.tnf --expect 0x80000000)
  set_tests_properties(cnv_run_tunlet_zr3_to PROPERTIES FIXTURES_SETUP sq_golden_zr3_tnf)
  set_tests_properties(cnv_run_tunlet_zr3_from cnv_run_tunlet_zr5_refuses_a_zr3_file PROPERTIES
    FIXTURES_REQUIRED sq_golden_zr3_tnf)
  set_tests_properties(cnv_run_tunlet_zr3_refuses_a_zr5_file PROPERTIES FIXTURES_REQUIRED sq_golden_tnf)
  set_tests_properties(cnv_run_tunlet_zr3_to cnv_run_tunlet_zr3_from cnv_run_tunlet_zr3_refuses_a_zr5_file
    cnv_run_tunlet_zr5_refuses_a_zr3_file PROPERTIES ENVIRONMENT "SONQUILL_BIN_DIR=${SONQUILL_OUT_DIR}")
endif()
