// NumberLocale: the C locale for the calling thread, for a scope, whatever
// locale the host has set.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "base/NumberLocale.h"
#include "common/CommaLocale.h"

namespace {

// Formats through the C library's snprintf, so the decimal separator in the result shows which
// locale the calling thread has at that moment.
std::string numberLocaleText(double value) {
	char text[64];
	snprintf(text,sizeof(text),"%g",value);
	return text;
}

} // namespace

TEST(NumberLocale, SwitchesTheCallingThreadForItsScope) {
	COMMA_LOCALE_SCOPE(locale);
	EXPECT_EQ(numberLocaleText(1.5),"1,5");
	{
		NumberLocale point;
		EXPECT_EQ(numberLocaleText(1.5),"1.5");
		EXPECT_DOUBLE_EQ(strtod("2.5",nullptr),2.5);
		{
			// Leaving the inner scope must give back the C locale of the outer one, not the
			// host's, which the check after this block relies on.
			NumberLocale inner;
			EXPECT_EQ(numberLocaleText(-0.25),"-0.25");
		}
		EXPECT_EQ(numberLocaleText(1.5),"1.5") << "the outer scope holds";
		// another thread keeps the host's locale meanwhile
		std::string other;
		std::thread([&other]() { other = numberLocaleText(1.5); }).join();
		EXPECT_EQ(other,"1,5");
	}
	EXPECT_EQ(numberLocaleText(1.5),"1,5") << "the host's locale is back";
	{
		NumberLocale deferred(0);
		EXPECT_EQ(numberLocaleText(1.5),"1,5") << "not switched before enter()";
		deferred.enter();
		// A repeated enter() must not replace the locale to restore, or the check after the block
		// would still read "1.5".
		deferred.enter();
		EXPECT_EQ(numberLocaleText(1.5),"1.5");
	}
	EXPECT_EQ(numberLocaleText(1.5),"1,5");
	
	char text[64];
	// The count is 4 for "0.50", 1 for the bar and 12 for "2.000000e+00".
	EXPECT_EQ(NumberLocale::snprintf(text,sizeof(text),"%.2f|%e",0.5,2.0),17);
	EXPECT_STREQ(text,"0.50|2.000000e+00");
	float a = 0.0f, b = 0.0f;
	EXPECT_EQ(NumberLocale::sscanf("0.25 -1.5e1","%f %f",&a,&b),2);
	EXPECT_FLOAT_EQ(a,0.25f);
	EXPECT_FLOAT_EQ(b,-15.0f);
	EXPECT_EQ(numberLocaleText(1.5),"1,5");
}
