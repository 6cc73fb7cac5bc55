# The Qt application: the application services library sq_app (settings,
# messages, the File Access Log, conversion reports), its tests, the
# `sonquill` program and the windowed `sonquill-window`. The string tables are loaded from the program's folder.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

set(CMAKE_AUTOMOC ON)
sq_layer(app LIBS sq_playback Qt6::Widgets)

# Takes app/<name>.cpp of each name out of sq_app; `out` lists their paths.
function(sq_app_take_sources out)
  set(files ${ARGN})
  list(TRANSFORM files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(TRANSFORM files APPEND .cpp)
  get_target_property(sources sq_app SOURCES)
  list(REMOVE_ITEM sources ${files})
  set_property(TARGET sq_app PROPERTY SOURCES ${sources})
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The application's parts that need no toolkit (the command line, the command
# map, the string tables, message texts and styles, the menu text, file
# paths and document operations) form sq_app_base, which links no Qt: a Qt
# include there fails to compile, and a program without windows can link it.
sq_app_take_sources(_sq_app_base_sources
  command_line command_map document_file_ops file_command_paths menu_pruning menu_resource
  message_format message_style pcm_fs_table pellam_mode_choices playback_document string_table ui_services zr1_voice_slot)
add_library(sq_app_base STATIC ${_sq_app_base_sources})
set_target_properties(sq_app_base PROPERTIES AUTOMOC OFF)
target_include_directories(sq_app_base PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(sq_app_base PUBLIC sq_playback)
target_link_libraries(sq_app PUBLIC sq_app_base)

# The application object itself (start-up, devices, messages, reports, the
# file and export commands, the process-wide services) needs no toolkit
# either, but it calls members that only a program's window side defines:
# making the main frame, the splash window, the start-up mode dialog, the
# busy dialogs, the file panels and the command table (app/kwt_app_windows.cpp
# and its neighbours in sq_app, app/batch/ in the program without windows).
# Its objects are compiled once, without Qt, and go into both.
sq_app_take_sources(_sq_app_shell_sources
  app_board app_device app_file_commands app_startup device_play_images document_shell kwt_app kwt_app_export_commands
  kwt_app_file_commands kwt_app_messages kwt_app_mode_switch kwt_app_modes kwt_app_reports kwt_app_services
  kwt_app_startup playing_song_guard program_services voice_lookup_exports)
add_library(sq_app_shell OBJECT ${_sq_app_shell_sources})
target_link_libraries(sq_app_shell PUBLIC sq_app_base)
target_sources(sq_app PRIVATE $<TARGET_OBJECTS:sq_app_shell>)

# The programs `sonquill` and `sonquill-window` are built in program/, above
# the window layers.

file(GLOB _sq_string_tables CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/strings/strings_*.txt)
foreach(_sq_table ${_sq_string_tables})
  get_filename_component(_sq_name ${_sq_table} NAME)
  configure_file(${_sq_table} ${SONQUILL_OUT_DIR}/strings/${_sq_name} COPYONLY)
endforeach()

# The menus, beside the string tables in the program's folder.
file(GLOB _sq_menu_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/menus/menus_*.txt)
foreach(_sq_menu ${_sq_menu_files})
  get_filename_component(_sq_name ${_sq_menu} NAME)
  configure_file(${_sq_menu} ${SONQUILL_OUT_DIR}/menus/${_sq_name} COPYONLY)
endforeach()

# The installation's initialisation file, beside the program.
configure_file(${CMAKE_SOURCE_DIR}/resources/ZR5_AT.ini ${SONQUILL_OUT_DIR}/ZR5_AT.ini COPYONLY)
