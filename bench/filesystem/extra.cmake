# The zip benchmark reads the same packages with libzip as the peer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELMORA_BENCH_LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(bench_filesystem PRIVATE PkgConfig::VELMORA_BENCH_LIBZIP)
