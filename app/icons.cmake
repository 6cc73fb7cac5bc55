# The toolbar's own pictures and the program's icon, built into the program
# as Qt resources (":/icons/..."), drawn through Qt's SVG renderer.
find_package(Qt6 REQUIRED COMPONENTS Svg)
target_link_libraries(sq_app PUBLIC Qt6::Svg)
file(GLOB _sq_icon_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/icons/*.svg)
qt_add_resources(sq_app sq_icons
  PREFIX "/icons"
  BASE ${CMAKE_SOURCE_DIR}/resources/icons
  FILES ${_sq_icon_files})
