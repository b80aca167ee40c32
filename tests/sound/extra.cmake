# The probe tests run the decoders' command-line tools.
add_dependencies(${module}_tests sound_probe video_probe)
