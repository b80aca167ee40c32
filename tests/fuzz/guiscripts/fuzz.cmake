# Saved states of a script host whose program holds GUI widgets.
velmora_fuzz_target(fuzz_gui_script_state ${VELMORA_FUZZ_AREA_DIR}/GuiScriptStateFuzz.cc)
velmora_fuzz_seeds(fuzz_gui_script_seeds ${VELMORA_FUZZ_AREA_DIR}/GuiScriptStateFuzzSeeds.cc)
