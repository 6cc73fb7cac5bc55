# The sources that a unity build (SONQUILL_UNITY) compiles on their own:
# each defines a name at file scope that a neighbour in its batch defines
# too. A source is listed here rather than renaming its names, which would
# touch files that others work on; list a file when the CI's build fails on
# a redefinition in a "unity_*.cxx" file.
set(_sq_unity_alone
  app/kwt_app_file_commands.cpp
  app/main_frame.cpp
  app/main_frame_preference.cpp
  app/tests/chip_mode_startup_test.cpp
  app/tests/preference_dlg_test.cpp
  app/tests/song_save_batch_test.cpp
  app/tests/voice_commands_test.cpp
  converters/orva_tunlet/library/tests/orva_tunlet_zr3_convert_test.cpp
  converters/orva_tunlet/song/cnv_song.cpp
  converters/orva_tunlet/song/cnv_song_reader.cpp
  core/tests/gv_script_set_test.cpp
  core/tests/gv_voice_files_test.cpp
  core/tests/orva_chunk_test.cpp
  core/tests/voice_library_test.cpp
  core/tests/voice_set_file_test.cpp
  core/tests/voice_set_test.cpp
  core/voices/voice_set.cpp
  editors/graph_view.cpp
  editors/proll_view.cpp
  editors/score_view.cpp
  editors/tests/range_edit_dlg_test.cpp
  formats/orva_event_reader_ex.cpp
  formats/smf_stm_scanner.cpp
  formats/tests/orva_file_test.cpp
  formats/tests/output_image_builders_test.cpp
  formats/tests/smf_part_splitter_test.cpp
  formats/tests/smf_stm_scanner_test.cpp
  formats/tests/smf_voice_usage_test.cpp
  formats/tests/stream_pcm_set_file_test.cpp
  formats/tests/tool_smf_codec_test.cpp
  formats/tests/tool_smf_image_test.cpp
  formats/tests/zr1_smf_writer_test.cpp
  formats/tool_smf_read_rules.cpp
  formats/tool_smf_writer.cpp
  gv/gv_script_core_j.cpp
  gv/gv_script_core_j_tables.cpp
  gv/gv_script_core_k.cpp
  gv/gv_script_text_convert.cpp
  gv/tests/gv_script_core_j_test.cpp
  gv/tests/gv_script_core_k_test.cpp
  gv/ui/gem_view.cpp
  gv/ui/sam_list_ctrl.cpp
  gv/ui/tests/gv_script_map_test.cpp
  playback/tests/zr5_sound_device_test.cpp
  playback/tests/zr_sound_player_test.cpp
  sound/tests/aiff_image_test.cpp
  sound/tests/sample_rate_converter_test.cpp
  sound/tests/wav_mmio_reader_test.cpp
  voices/tests/voice_edit_pcm_page_test.cpp
  voices/tests/voice_list_windows_test.cpp
  voices/voice_edit_fm_basic_waves.cpp
  voices/voice_edit_fm_page.cpp
  voices/voice_edit_pcm_page.cpp
  voices/voice_edit_pcm_waves.cpp
  voices/voice_list_zr3.cpp
  voices/zr2_voice_edit_dlg.cpp
)

# A source file's properties count in the folder whose target compiles it,
# so the mark is set in every folder of the tree.
function(sq_unity_folders dir out)
  set(dirs ${dir})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    sq_unity_folders(${sub} more)
    list(APPEND dirs ${more})
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()
if(SONQUILL_UNITY AND _sq_unity_alone)
  sq_unity_folders(${CMAKE_SOURCE_DIR} _sq_unity_dirs)
  list(TRANSFORM _sq_unity_alone PREPEND ${CMAKE_SOURCE_DIR}/)
  set_source_files_properties(${_sq_unity_alone} DIRECTORY ${_sq_unity_dirs}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
