// Script errors are thrown as the text of their message: tests compare it.

#ifndef VELMORA_TESTS_COMMON_SCRIPT_ERROR_H
#define VELMORA_TESTS_COMMON_SCRIPT_ERROR_H

#include <string>

namespace test_common {

// the text of the script error the call raises, or "<none>"
template <class F> std::string raised(F f) {
	try {
		f();
	} catch(const char *message) {
		return message;
	}
	return "<none>";
}

} // namespace test_common

#endif /* VELMORA_TESTS_COMMON_SCRIPT_ERROR_H */
