# The GUI's text readers: TrueType files, texture-font images, rich markup
# and wrapped text.
foreach(kind TTF TEXTURE RICH WRAP)
  string(TOLOWER ${kind} name)
  velmora_fuzz_target(fuzz_gui_${name} ${VELMORA_FUZZ_AREA_DIR}/GuiFontFuzz.cc)
  target_compile_definitions(fuzz_gui_${name} PRIVATE VELMORA_FUZZ_${kind}=1)
endforeach()
velmora_fuzz_seeds(fuzz_gui_seeds ${VELMORA_FUZZ_AREA_DIR}/GuiFuzzSeeds.cc)
# User-interface files: the loader, a frame of its widgets and clearing.
velmora_fuzz_target(fuzz_gui_ui ${VELMORA_FUZZ_AREA_DIR}/GuiUiFuzz.cc)
# The resource file gui.rc: its settings through a few frames of every widget.
velmora_fuzz_target(fuzz_gui_resource ${VELMORA_FUZZ_AREA_DIR}/GuiResourceFuzz.cc)
target_compile_definitions(fuzz_gui_resource PRIVATE VELMORA_FUZZ_GUI_UI="${VELMORA_FUZZ_AREA_DIR}/corpus/fuzz_gui_ui/all.ui")
