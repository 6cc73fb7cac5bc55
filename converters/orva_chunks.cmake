# The chunk family of the ORVA/Tunlet converter libraries (converters/orva_tunlet/):
# the file, its chunks and sub-chunks, the sequence coding, the voice
# conversion and the creator signature. A static library for now; the
# converter libraries link it (or compile SQ_CNV_ORVA_CHUNK_SOURCES) together
# with the core record classes. The chip parameters default to the ZR-5 build;
# a build that defines SQ_ORVA_CHIP_ZR3 gets the ZR-3 ones.
file(GLOB SQ_CNV_ORVA_CHUNK_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/*.cpp)
set(SQ_CNV_ORVA_CHUNK_SOURCES ${SQ_CNV_ORVA_CHUNK_SOURCES} CACHE INTERNAL "sources of the ORVA/Tunlet chunk family")

# The core record classes as the converter libraries compile them: hidden and
# position-independent, without the program's document or services.
if(NOT TARGET sq_cnv_shared_core)
  add_library(sq_cnv_shared_core STATIC ${SQ_CORE_SHARED_SOURCES})
  target_include_directories(sq_cnv_shared_core PUBLIC ${CMAKE_SOURCE_DIR})
  set_target_properties(sq_cnv_shared_core PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endif()

add_library(sq_cnv_orva_chunks STATIC ${SQ_CNV_ORVA_CHUNK_SOURCES})
target_include_directories(sq_cnv_orva_chunks PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(sq_cnv_orva_chunks PUBLIC sq_cnv_shared_core)
set_target_properties(sq_cnv_orva_chunks PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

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
