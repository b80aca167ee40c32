# The tests start the launcher program itself.
add_dependencies(launcher_tests launcher)
# The demo script plays sound where a display is.
add_test(NAME launcher.RunDemo.SoundFollowsTheDisplay
  COMMAND ${CMAKE_COMMAND} -DSCRIPT=${CMAKE_SOURCE_DIR}/scripts/run-demo.sh
          -P ${CMAKE_CURRENT_SOURCE_DIR}/launcher/check_run_demo.cmake)
