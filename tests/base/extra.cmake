target_link_libraries(base_tests PRIVATE z)
