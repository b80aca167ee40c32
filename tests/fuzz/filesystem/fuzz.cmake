# Packages: zip (".zip", ".pak") and the engine's own (".vlm"), mounted by
# the file system and read member by member.
foreach(kind zip vlm)
  velmora_fuzz_target(fuzz_package_${kind} ${VELMORA_FUZZ_AREA_DIR}/PackageFuzz.cc)
  target_compile_definitions(fuzz_package_${kind} PRIVATE VELMORA_FUZZ_EXTENSION=".${kind}")
endforeach()
velmora_fuzz_seeds(fuzz_package_seeds ${VELMORA_FUZZ_AREA_DIR}/PackageFuzzSeeds.cc)
