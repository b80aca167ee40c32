# The script tests once more on the portable (switch) dispatch loop; the
# tests that do not run scripts through the machine are left out.
add_test(NAME script.PortableDispatch.ScriptTests
  COMMAND script_tests --gtest_filter=-CacheTest.DamagedCachesFallBackToTheSource:PtyDebugger.*:ProfilerScript.*)
set_tests_properties(script.PortableDispatch.ScriptTests PROPERTIES
  ENVIRONMENT "VELMORA_TEST_PORTABLE_DISPATCH=1" TIMEOUT 300)
