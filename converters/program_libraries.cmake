# The libraries the program loads by name from its folder: the converter
# libraries and the SMF folder. Test programs that start the program (which
# probes them, opens songs through them and plays through them) depend on
# this target, so that building one of them alone builds what it opens.
add_custom_target(sq_converter_libraries)
add_dependencies(sq_converter_libraries CnvZR3SMF CnvZR5SMF CnvZR3OrvaTunlet_SW CnvZR5OrvaTunlet_SW SmfFold)
