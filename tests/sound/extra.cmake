# The probe tests run the decoders' command-line tools.
add_dependencies(${module}_tests sound_probe video_probe)
# The launcher tests start the launcher program itself.
add_dependencies(${module}_tests launcher)
