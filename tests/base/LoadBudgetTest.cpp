// LoadBudget: one budget per load and thread, shared by the scopes inside it.

#include <gtest/gtest.h>

#include <thread>

#include "base/LoadBudget.h"

TEST(LoadBudgetTest,InnerScopesShareTheOuterLoad) {
	EXPECT_FALSE(LoadBudget::isOpened());
	// outside a load nothing is refused
	EXPECT_TRUE(LoadBudget::spend(1ll << 40));
	{
		LoadBudget::Scope outer("world");
		EXPECT_TRUE(outer.isOuter());
		LoadBudget::addFile("world",1000);
		{
			LoadBudget::Scope inner("node");
			EXPECT_FALSE(inner.isOuter());
			// a file read again counts once
			LoadBudget::addFile("node",500);
			LoadBudget::addFile("node",500);
			LoadBudget::addFile("world",1000);
			EXPECT_STREQ(LoadBudget::getName(),"world");
		}
		EXPECT_EQ(LoadBudget::getRead(),1500);
		long long allowed = (long long)LoadBudget::FREE + 1500ll * LoadBudget::PER_BYTE;
		EXPECT_EQ(LoadBudget::getAllowed(),allowed);
		EXPECT_TRUE(LoadBudget::spend(allowed - 1));
		EXPECT_TRUE(LoadBudget::spend(1));
		EXPECT_FALSE(LoadBudget::spend(1));
		// once refused, the whole load is: nothing more passes
		EXPECT_FALSE(LoadBudget::spend(0));
		{
			LoadBudget::Scope inner("late");
			EXPECT_TRUE(LoadBudget::isRefused());
		}
	}
	// the next load starts afresh
	LoadBudget::Scope next("next");
	EXPECT_TRUE(next.isOuter());
	EXPECT_FALSE(LoadBudget::isRefused());
	EXPECT_EQ(LoadBudget::getSpent(),0);
	EXPECT_TRUE(LoadBudget::spend(LoadBudget::FREE));
}

TEST(LoadBudgetTest,EachThreadHasItsOwnLoad) {
	LoadBudget::Scope scope("main");
	EXPECT_FALSE(LoadBudget::spend((long long)LoadBudget::FREE + 1));
	bool other_refused = true;
	bool other_outer = false;
	std::thread other([&] {
		LoadBudget::Scope own("other");
		other_outer = own.isOuter();
		other_refused = (LoadBudget::spend(1) == 0);
	});
	other.join();
	EXPECT_TRUE(other_outer);
	EXPECT_FALSE(other_refused);
	EXPECT_TRUE(LoadBudget::isRefused());
}
