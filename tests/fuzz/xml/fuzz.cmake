# XML text and binary forms, and the configuration file on top of them.
velmora_fuzz_target(fuzz_xml_text ${VELMORA_FUZZ_AREA_DIR}/XmlTextFuzz.cc)
velmora_fuzz_target(fuzz_xml_binary ${VELMORA_FUZZ_AREA_DIR}/XmlBinaryFuzz.cc)
velmora_fuzz_target(fuzz_config ${VELMORA_FUZZ_AREA_DIR}/ConfigFuzz.cc)
velmora_fuzz_seeds(fuzz_xml_seeds ${VELMORA_FUZZ_AREA_DIR}/XmlFuzzSeeds.cc)
