target_link_libraries(base_tests PRIVATE z)
# The regular expression tests compare against PCRE2 (Debian libpcre2-dev).
velmora_test_peer(PCRE2 pcre2-8 pcre2.h
  "libpcre2-8 not found: the regular expression reference tests are skipped")
