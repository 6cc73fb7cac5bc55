# The song model of the ORVA/Tunlet converter libraries (converters/orva_tunlet/
# song/): the library's contents-information record, the song model with its
# tool SMF reader and writer, the text coding of the song-information items
# and the CNTI/OPDA reading that fills the record. A static library over the
# chunk family; the tool SMF image helpers of formats/ come from sq_shared,
# so the converter libraries that link it need nothing of sq_formats. Its
# objects (sq_cnv_orva_song_objects) go into both converter libraries.
file(GLOB SQ_CNV_ORVA_SONG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/song/*.cpp)
set(SQ_CNV_ORVA_SONG_SOURCES ${SQ_CNV_ORVA_SONG_SOURCES} CACHE INTERNAL "sources of the ORVA/Tunlet song model")

sq_cnv_objects(sq_cnv_orva_song_objects ${SQ_CNV_ORVA_SONG_SOURCES})
add_library(sq_cnv_orva_song STATIC $<TARGET_OBJECTS:sq_cnv_orva_song_objects>)
target_link_libraries(sq_cnv_orva_song PUBLIC sq_cnv_orva_chunks)

if(SONQUILL_TESTS)
  file(GLOB _sq_orva_song_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/song/tests/*_test.cpp)
  sq_add_tests(orva_song_tests
    SOURCES ${_sq_orva_song_tests}
    LIBS sq_cnv_orva_song
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/song/tests)
  target_include_directories(orva_song_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/tests/support)
  sq_add_fuzz_harness(cnv_song_reader_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/song/fuzz/cnv_song_reader_fuzz.cpp
    LIBS sq_cnv_orva_song
    SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/orva_tunlet/song/fuzz/seeds/cnv_song_reader_fuzz)
endif()
