# The chunk family of the ORVA/Tunlet converter libraries (converters/orva_tunlet/):
# the file, its chunks and sub-chunks, the sequence coding, the voice
# conversion and the creator signature. Compiled once (the object library
# sq_cnv_orva_chunk_objects) for the static library the tests link and for
# both converter libraries. No source here depends on the chip: the chip
# parameters are passed at run time, the build's own chip being only a
# default (see cnv_orva_tunlet.cmake).
file(GLOB SQ_CNV_ORVA_CHUNK_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/*.cpp)
set(SQ_CNV_ORVA_CHUNK_SOURCES ${SQ_CNV_ORVA_CHUNK_SOURCES} CACHE INTERNAL "sources of the ORVA/Tunlet chunk family")

# The core record classes as the converter libraries compile them: hidden and
# position-independent, without the program's document or services
# (sq_shared, see sq_shared_sources).
if(NOT TARGET sq_cnv_shared_core)
  add_library(sq_cnv_shared_core INTERFACE)
  target_link_libraries(sq_cnv_shared_core INTERFACE sq_shared)
endif()

sq_cnv_objects(sq_cnv_orva_chunk_objects ${SQ_CNV_ORVA_CHUNK_SOURCES})
add_library(sq_cnv_orva_chunks STATIC $<TARGET_OBJECTS:sq_cnv_orva_chunk_objects>)
target_link_libraries(sq_cnv_orva_chunks PUBLIC sq_cnv_shared_core)

if(SONQUILL_TESTS)
  file(GLOB _sq_orva_chunk_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/tests/*_test.cpp)
  file(GLOB _sq_orva_chunk_support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/tests/support/*.cpp)
  sq_add_tests(orva_chunks_tests
    SOURCES ${_sq_orva_chunk_tests} ${_sq_orva_chunk_support}
    LIBS sq_cnv_orva_chunks
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/tests)
  target_include_directories(orva_chunks_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/tests/support)
  sq_add_fuzz_harness(tunlet_file_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/fuzz/tunlet_file_fuzz.cpp ${_sq_orva_chunk_support}
    LIBS sq_cnv_orva_chunks
    SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/fuzz/seeds/tunlet_file_fuzz)
  target_include_directories(tunlet_file_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/tests/support)
endif()
