# Readers of the acting world nodes: the ".spline" track file.
velmora_fuzz_target(fuzz_spline_load ${VELMORA_FUZZ_AREA_DIR}/SplineFuzz.cc)
