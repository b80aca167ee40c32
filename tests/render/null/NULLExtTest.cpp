// The do-nothing back end's device record.

#include <gtest/gtest.h>

#include "render/null/NULLExt.h"

// Checks the device record behind NULLExt's static functions. The record is shared by the whole
// process, so what one test leaves in it is seen by the next, and both tests end with shutdown().
// Setters fill the record, getters read it back, and init() and shutdown() each zero it.
TEST(NULLExtTest, InitAndShutdownZeroTheRecord) {
	NULLExt::shutdown();
	EXPECT_EQ(NULLExt::isInitialized(), 0);
	
	NULLExt::setViewport(1, 2, 3, 4);
	NULLExt::setMultisample(4);
	EXPECT_EQ(NULLExt::init(), 1);
	EXPECT_EQ(NULLExt::isInitialized(), 1);
	// The -1 fill shows that getViewport() writes all four values; an array of zeros would pass
	// untouched.
	int viewport[4] = { -1, -1, -1, -1 };
	NULLExt::getViewport(viewport);
	for(int i = 0; i < 4; i++) EXPECT_EQ(viewport[i], 0) << i;
	EXPECT_EQ(NULLExt::getMultisample(), 0);
	
	NULLExt::setViewport(10, 20, 1920, 1080);
	NULLExt::setMultisample(8);
	EXPECT_EQ(NULLExt::shutdown(), 1);
	EXPECT_EQ(NULLExt::isInitialized(), 0);
	NULLExt::getViewport(viewport);
	for(int i = 0; i < 4; i++) EXPECT_EQ(viewport[i], 0) << i;
	EXPECT_EQ(NULLExt::getMultisample(), 0);
	
	// a second shutdown is harmless
	EXPECT_EQ(NULLExt::shutdown(), 1);
	EXPECT_EQ(NULLExt::isInitialized(), 0);
}

TEST(NULLExtTest, ViewportAndMultisampleKeepWhatWasSet) {
	NULLExt::init();
	struct Case { int x, y, width, height; };
	const Case cases[] = {
		{ 0, 0, 1024, 768 },
		{ 16, 32, 1, 1 },
		{ -5, -7, 0, 0 },
	};
	for(const Case &c : cases) {
		NULLExt::setViewport(c.x, c.y, c.width, c.height);
		int viewport[4] = { -1, -1, -1, -1 };
		NULLExt::getViewport(viewport);
		EXPECT_EQ(viewport[0], c.x);
		EXPECT_EQ(viewport[1], c.y);
		EXPECT_EQ(viewport[2], c.width);
		EXPECT_EQ(viewport[3], c.height);
	}
	// Ending on 0 also covers going from 8 samples back to none.
	for(int samples : { 2, 4, 8, 0 }) {
		NULLExt::setMultisample(samples);
		EXPECT_EQ(NULLExt::getMultisample(), samples);
	}
	NULLExt::shutdown();
}
