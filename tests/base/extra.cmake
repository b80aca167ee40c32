target_link_libraries(base_tests PRIVATE z)
# The regular expression tests compare against PCRE2 (Debian libpcre2-dev);
# without it those comparisons are skipped.
find_library(VELMORA_PCRE2_LIBRARY pcre2-8)
find_path(VELMORA_PCRE2_INCLUDE pcre2.h)
if(VELMORA_PCRE2_LIBRARY AND VELMORA_PCRE2_INCLUDE)
  target_link_libraries(${module}_tests PRIVATE ${VELMORA_PCRE2_LIBRARY})
  target_include_directories(${module}_tests PRIVATE ${VELMORA_PCRE2_INCLUDE})
  target_compile_definitions(${module}_tests PRIVATE VELMORA_HAVE_PCRE2=1)
else()
  message(WARNING "libpcre2-8 not found: the regular expression reference tests are skipped")
endif()
