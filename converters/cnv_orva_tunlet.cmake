# The ORVA/Tunlet converter libraries: "CnvZR5OrvaTunlet_SW" here, built
# from the chunk family (orva_tunlet/), the song model (orva_tunlet/song/),
# the conversion passes and the entry frame (orva_tunlet/library/). Loaded by
# the program by name from its folder; only CnvFrom, CnvTo, GetZRxVersion
# and the file version are exported (version script, hidden visibility).
#
# sq_add_orva_tunlet_library(<name> FILE_VERSION "a,b,c,d" [ZR3]) links one
# shared library from the objects of the chunk family, the song model and the
# conversions, compiled once for every library. Only the sources that read
# the build's chip (kBuildChip, directly or through a default argument) are
# compiled per library, with the ZR-3 chip parameters for ZR3
# (SQ_ORVA_CHIP_ZR3); so a second build with the ZR-3 chip is one more call.
# A source that comes to read kBuildChip joins SQ_CNV_ORVA_CHIP_SOURCES.
set(_sq_orva_dir ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet)
set(SQ_CNV_ORVA_CHIP_SOURCES
  ${_sq_orva_dir}/library/orva_tunlet_convert.cpp
  ${_sq_orva_dir}/library/used_voice_scan.cpp)
file(GLOB SQ_CNV_ORVA_LIBRARY_SOURCES CONFIGURE_DEPENDS ${_sq_orva_dir}/library/*.cpp)
set(SQ_CNV_ORVA_LIBRARY_SOURCES ${SQ_CNV_ORVA_LIBRARY_SOURCES} CACHE INTERNAL "sources of the ORVA/Tunlet conversions")
set(_sq_orva_common_sources ${SQ_CNV_ORVA_LIBRARY_SOURCES})
list(REMOVE_ITEM _sq_orva_common_sources ${SQ_CNV_ORVA_CHIP_SOURCES})
set(SQ_CNV_ORVA_EXPORTS ${_sq_orva_dir}/library/exports/orva_tunlet_exports.cpp CACHE INTERNAL "")
set(SQ_CNV_ORVA_EXPORT_MAP ${_sq_orva_dir}/library/exports/orva_tunlet_exports.map CACHE INTERNAL "")

# The conversions that do not read the build's chip, and those that do with
# the ZR-5 chip (the default build).
sq_cnv_objects(sq_cnv_orva_library_objects ${_sq_orva_common_sources})
sq_cnv_objects(sq_cnv_orva_chip_zr5_objects ${SQ_CNV_ORVA_CHIP_SOURCES})

function(sq_add_orva_tunlet_library name)
  cmake_parse_arguments(ARG "ZR3" "FILE_VERSION" "" ${ARGN})
  if(ARG_ZR3)
    # The chip's own compilation of the chip-reading sources.
    if(NOT TARGET sq_cnv_orva_chip_zr3_objects)
      sq_cnv_objects(sq_cnv_orva_chip_zr3_objects ${SQ_CNV_ORVA_CHIP_SOURCES})
      target_compile_definitions(sq_cnv_orva_chip_zr3_objects PRIVATE SQ_ORVA_CHIP_ZR3)
    endif()
    set(chip_objects sq_cnv_orva_chip_zr3_objects)
  else()
    set(chip_objects sq_cnv_orva_chip_zr5_objects)
  endif()
  add_library(${name} SHARED
    ${SQ_CNV_ORVA_EXPORTS}
    $<TARGET_OBJECTS:${chip_objects}>
    $<TARGET_OBJECTS:sq_cnv_orva_library_objects>
    $<TARGET_OBJECTS:sq_cnv_orva_song_objects>
    $<TARGET_OBJECTS:sq_cnv_orva_chunk_objects>)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE sq_cnv_shared_core)
  target_compile_definitions(${name} PRIVATE "SQ_ORVA_FILE_VERSION=${ARG_FILE_VERSION}")
  if(ARG_ZR3)
    target_compile_definitions(${name} PRIVATE SQ_ORVA_CHIP_ZR3)
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${SONQUILL_OUT_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${SQ_CNV_ORVA_EXPORT_MAP})
  target_link_options(${name} PRIVATE
    ${SQ_NO_UNDEFINED}
    LINKER:--version-script=${SQ_CNV_ORVA_EXPORT_MAP})
  sq_self_contained_link(${name})
endfunction()

sq_add_orva_tunlet_library(CnvZR5OrvaTunlet_SW FILE_VERSION "1,9,4,1")

# The conversions as a static library over the song model, for the tests
# that call the passes in process (the ZR-5 build's objects).
add_library(sq_cnv_orva_library STATIC
  $<TARGET_OBJECTS:sq_cnv_orva_library_objects>
  $<TARGET_OBJECTS:sq_cnv_orva_chip_zr5_objects>)
target_include_directories(sq_cnv_orva_library PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(sq_cnv_orva_library PUBLIC sq_cnv_orva_song)

# The command-line driver: runs CnvTo or CnvFrom of a built library on files.
add_executable(cnv_run ${CMAKE_CURRENT_SOURCE_DIR}/tests/cnv_run.cpp)
target_link_libraries(cnv_run PRIVATE sq_platform)
target_include_directories(cnv_run PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(cnv_run PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

if(SONQUILL_TESTS)
  # The passes in process.
  file(GLOB _sq_orva_library_tests CONFIGURE_DEPENDS ${_sq_orva_dir}/library/tests/*_test.cpp)
  sq_add_tests(orva_tunlet_library_tests
    SOURCES ${_sq_orva_library_tests}
    LIBS sq_cnv_orva_library
    WORKING_DIRECTORY ${_sq_orva_dir}/library/tests)
  sq_add_fuzz_harness(tunlet_convert_fuzz
    SOURCES ${_sq_orva_dir}/library/fuzz/tunlet_convert_fuzz.cpp
    LIBS sq_cnv_orva_library
    SEEDS ${_sq_orva_dir}/library/fuzz/seeds/tunlet_convert_fuzz)

  # The built library, loaded by name through the program's binding.
  file(GLOB _sq_orva_cnv_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  sq_add_tests(orva_tunlet_cnv_tests
    SOURCES ${_sq_orva_cnv_tests}
    LIBS sq_formats sq_core_testsupport
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  add_dependencies(orva_tunlet_cnv_tests CnvZR5OrvaTunlet_SW)

  # The driver on the golden image: there and back, and a refused input.
  # It loads the library by name from the program folder.
  add_dependencies(cnv_run CnvZR5OrvaTunlet_SW)
  set(_sq_golden ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/golden_song.z5n)
  set(_sq_driver_out ${CMAKE_BINARY_DIR}/tests/cnv_run_output)
  file(MAKE_DIRECTORY ${_sq_driver_out})
  add_test(NAME cnv_run_tunlet_to
    COMMAND cnv_run to CnvZR5OrvaTunlet_SW ${_sq_golden} ${_sq_driver_out}/golden_song.tnf --expect ok)
  add_test(NAME cnv_run_tunlet_from
    COMMAND cnv_run from CnvZR5OrvaTunlet_SW ${_sq_driver_out}/golden_song.tnf ${_sq_driver_out}/golden_song_back.z5n
            --expect ok --expect-flags 0x70000070=0x50)
  add_test(NAME cnv_run_tunlet_refuses_an_image
    COMMAND cnv_run from CnvZR5OrvaTunlet_SW ${_sq_golden} --expect 0x80000002)
  set_tests_properties(cnv_run_tunlet_to PROPERTIES FIXTURES_SETUP sq_golden_tnf)
  set_tests_properties(cnv_run_tunlet_from PROPERTIES FIXTURES_REQUIRED sq_golden_tnf)
  set_tests_properties(cnv_run_tunlet_to cnv_run_tunlet_from cnv_run_tunlet_refuses_an_image PROPERTIES
    ENVIRONMENT "SONQUILL_BIN_DIR=${SONQUILL_OUT_DIR}")
endif()
