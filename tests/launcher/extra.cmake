# The tests start the launcher program itself.
add_dependencies(launcher_tests launcher)
