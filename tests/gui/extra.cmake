# The GUI tests run the font probe as a black box.
add_dependencies(gui_tests font_probe)
target_compile_definitions(gui_tests PRIVATE VELMORA_FONT_PROBE="$<TARGET_FILE:font_probe>")
# The widget scenes run as a black box too.
add_dependencies(gui_tests gui_scene)
target_compile_definitions(gui_tests PRIVATE VELMORA_GUI_SCENE="$<TARGET_FILE:gui_scene>")
# The user-interface loader runs as a black box too.
add_dependencies(gui_tests ui_dump)
target_compile_definitions(gui_tests PRIVATE VELMORA_UI_DUMP="$<TARGET_FILE:ui_dump>")
