# The GUI tests run the font probe as a black box.
add_dependencies(gui_tests font_probe)
target_compile_definitions(gui_tests PRIVATE VELMORA_FONT_PROBE="$<TARGET_FILE:font_probe>")
# The widget scenes run as a black box too.
add_dependencies(gui_tests gui_scene)
target_compile_definitions(gui_tests PRIVATE VELMORA_GUI_SCENE="$<TARGET_FILE:gui_scene>")
# The user-interface loader runs as a black box too.
add_dependencies(gui_tests ui_dump)
target_compile_definitions(gui_tests PRIVATE VELMORA_UI_DUMP="$<TARGET_FILE:ui_dump>")
# The glyph tests compare with FreeType's own rendering of the same fonts.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_TEST_FREETYPE REQUIRED freetype2)
target_include_directories(gui_tests PRIVATE ${VELMORA_TEST_FREETYPE_INCLUDE_DIRS})
target_link_libraries(gui_tests PRIVATE ${VELMORA_TEST_FREETYPE_LINK_LIBRARIES})
