# The GUI tests run the font probe as a black box.
add_dependencies(gui_tests font_probe)
target_compile_definitions(gui_tests PRIVATE VELMORA_FONT_PROBE="$<TARGET_FILE:font_probe>")
