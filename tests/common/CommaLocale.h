// The process in a locale whose decimal point is a comma, as a host program
// that takes the user's locale (setlocale(LC_ALL, "")) puts it: the tests of
// every number the engine writes or reads run under it.

#ifndef VELMORA_TESTS_COMMON_COMMA_LOCALE_H
#define VELMORA_TESTS_COMMON_COMMA_LOCALE_H

#include <gtest/gtest.h>

#include <locale.h>
#include <string.h>

#include <string>

namespace test_common {

/* Sets the whole process's locale to the first comma locale the machine has
 * and restores the one before at the end of the scope.
 * scripts/install-deps.sh generates de_DE.UTF-8.
 */
class CommaLocale {
	public:
		CommaLocale() {
			const char *current = setlocale(LC_ALL,nullptr);
			saved = current ? current : "C";
			static const char *const names[] = {
				"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "tr_TR.UTF-8",
			};
			for(const char *name : names) {
				if(setlocale(LC_ALL,name) && strcmp(localeconv()->decimal_point,",") == 0) {
					active = name;
					return;
				}
			}
			setlocale(LC_ALL,saved.c_str());
		}
		~CommaLocale() {
			setlocale(LC_ALL,saved.c_str());
		}
		CommaLocale(const CommaLocale&) = delete;
		CommaLocale &operator=(const CommaLocale&) = delete;
		
		// the locale now set, "" when the machine has none of them
		const std::string &name() const { return active; }
		
	private:
		std::string saved;
		std::string active;
};

} // namespace test_common

// the scope's tests run under a comma locale, or are skipped with the reason
#define COMMA_LOCALE_SCOPE(var) \
	test_common::CommaLocale var; \
	if(var.name().empty()) GTEST_SKIP() << "no locale with a ',' decimal point on this machine: " \
		"scripts/install-deps.sh generates de_DE.UTF-8"

#endif /* VELMORA_TESTS_COMMON_COMMA_LOCALE_H */
