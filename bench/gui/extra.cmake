# SDL2_ttf measures strings and pango wraps paragraphs beside the engine's
# fonts; without them only the engine's side is measured.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_BENCH_SDL2_TTF IMPORTED_TARGET SDL2_ttf)
if(VELMORA_BENCH_SDL2_TTF_FOUND)
  target_link_libraries(bench_${module} PRIVATE PkgConfig::VELMORA_BENCH_SDL2_TTF)
  target_compile_definitions(bench_${module} PRIVATE VELMORA_HAVE_SDL2_TTF=1)
endif()
pkg_check_modules(VELMORA_BENCH_PANGO IMPORTED_TARGET pangoft2)
if(VELMORA_BENCH_PANGO_FOUND)
  target_link_libraries(bench_${module} PRIVATE PkgConfig::VELMORA_BENCH_PANGO)
  target_compile_definitions(bench_${module} PRIVATE VELMORA_HAVE_PANGO=1)
endif()
target_compile_definitions(bench_${module} PRIVATE VELMORA_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
