# The probe tests run the decoders' command-line tools.
add_dependencies(${module}_tests sound_probe video_probe)
# The launcher tests start the launcher program itself.
add_dependencies(${module}_tests launcher)
# Stand-ins of the audio library, each "libopenal.so.1" in a folder of its own.
foreach(stub only_open all_but_capture)
  add_library(openal_stub_${stub} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/${module}/stubs/${stub}.c)
  set_target_properties(openal_stub_${stub} PROPERTIES OUTPUT_NAME openal SOVERSION 1
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/openal-stubs/${stub})
  add_dependencies(${module}_tests openal_stub_${stub})
endforeach()
