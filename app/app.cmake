# The Qt application: the application services library sq_app (settings,
# messages, the File Access Log, conversion reports), its tests and the
# `sonquill` program. The string tables are loaded from the program's folder.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

set(CMAKE_AUTOMOC ON)
sq_layer(app LIBS sq_playback Qt6::Widgets)

add_executable(sonquill ${CMAKE_CURRENT_SOURCE_DIR}/program/main.cpp)
target_link_libraries(sonquill PRIVATE sq_app)
set_target_properties(sonquill PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SONQUILL_OUT_DIR})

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
