// The do-nothing back end's factory.

#include <gtest/gtest.h>

#include "render/null/NULLAppWindow.h"
#include "render/null/NULLExt.h"
#include "render/null/NULLRenderManager.h"

TEST(NULLRenderManagerTest, CreateAppMakesANewWindowEachCall) {
	// used through the base, as the engine does
	RenderManager *manager = new NULLRenderManager();
	
	App *first = manager->createApp();
	ASSERT_NE(first, nullptr);
	EXPECT_NE(dynamic_cast<NULLAppWindow*>(first), nullptr);
	EXPECT_STREQ(first->getName(), "null");
	EXPECT_EQ(App::get(), first);
	EXPECT_EQ(NULLExt::isInitialized(), 1);
	
	App *second = manager->createApp();
	ASSERT_NE(second, nullptr);
	EXPECT_NE(second, first);
	EXPECT_NE(dynamic_cast<NULLAppWindow*>(second), nullptr);
	EXPECT_EQ(App::get(), second);
	
	// the windows are separate objects
	first->setMouse(1, 2);
	second->setMouse(3, 4);
	EXPECT_EQ(first->getMouseX(), 1);
	EXPECT_EQ(second->getMouseX(), 3);
	
	// the caller owns the windows; the manager may go first
	delete manager;
	delete first;
	delete second;
	EXPECT_EQ(App::get(), nullptr);
	EXPECT_EQ(NULLExt::isInitialized(), 0);
}
