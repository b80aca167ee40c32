// The do-nothing back end's immediate-mode drawer and its owner, the device
// record.

#include <gtest/gtest.h>

#include "render/null/NULLExt.h"
#include "render/null/NULLFfp.h"

TEST(NULLFfpTest, RemembersTheSwitchAndTheTransform) {
	NULLFfp ffp;
	EXPECT_EQ(Ffp::get(), &ffp);
	EXPECT_EQ(ffp.isEnabled(), 0);
	// any mode enables, in or out of the program range
	for(int mode : { 0, 3, 5, 6, -1 }) {
		ffp.enable(mode);
		EXPECT_EQ(ffp.isEnabled(), 1) << mode;
		ffp.disable();
		EXPECT_EQ(ffp.isEnabled(), 0) << mode;
	}
	
	float m[16];
	for(int i = 0; i < 16; i++) m[i] = (float)(i + 1) * 0.5f;
	ffp.setTransform(m);
	float got[16];
	ffp.getTransform(got);
	for(int i = 0; i < 16; i++) EXPECT_EQ(got[i], m[i]) << i;
	// the caller's array is copied, not kept
	m[0] = 100.0f;
	ffp.getTransform(got);
	EXPECT_EQ(got[0], 0.5f);
	
	// no projection is computed
	ffp.setOrtho(800, 600);
	for(int i = 0; i < 16; i++) got[i] = -1.0f;
	ffp.getTransform(got);
	for(int i = 0; i < 16; i++) EXPECT_EQ(got[i], 0.0f) << i;
}

TEST(NULLFfpTest, BatchesQueueAndDrawNothing) {
	NULLFfp ffp;
	for(bool lines : { false, true }) {
		if(lines) ffp.beginLines(); else ffp.beginTriangles();
		ffp.addQuads(1);
		for(int i = 0; i < 4; i++) ffp.addVertex((float)i, 0.0f, 0.0f);
		EXPECT_EQ(ffp.getNumVertex(), 4);
		EXPECT_EQ(ffp.getNumIndices(), 6);
		if(lines) ffp.endLines(); else ffp.endTriangles();
		// the queue stays until the next begin
		EXPECT_EQ(ffp.getNumVertex(), 4);
		ffp.renderScreen();
	}
	ffp.beginLines();
	EXPECT_EQ(ffp.getNumVertex(), 0);
	EXPECT_EQ(ffp.getNumIndices(), 0);
}

TEST(NULLFfpTest, TheDeviceRecordOwnsTheDrawer) {
	NULLExt::shutdown();
	EXPECT_EQ(NULLExt::isInitialized(), 0);
	EXPECT_EQ(Ffp::get(), nullptr);
	
	EXPECT_EQ(NULLExt::init(), 1);
	EXPECT_EQ(NULLExt::isInitialized(), 1);
	Ffp *ffp = Ffp::get();
	ASSERT_NE(ffp, nullptr);
	EXPECT_NE(dynamic_cast<NULLFfp*>(ffp), nullptr);
	
	// a second init keeps the drawer and what it holds
	ffp->enable(0);
	ffp->beginTriangles();
	ffp->addVertex(1.0f, 2.0f, 3.0f);
	EXPECT_EQ(NULLExt::init(), 1);
	EXPECT_EQ(Ffp::get(), ffp);
	EXPECT_EQ(ffp->isEnabled(), 1);
	EXPECT_EQ(ffp->getNumVertex(), 1);
	
	EXPECT_EQ(NULLExt::shutdown(), 1);
	EXPECT_EQ(NULLExt::isInitialized(), 0);
	EXPECT_EQ(Ffp::get(), nullptr);
	// a second shutdown is harmless
	EXPECT_EQ(NULLExt::shutdown(), 1);
	EXPECT_EQ(Ffp::get(), nullptr);
	
	// a new init makes a fresh drawer with empty queues
	NULLExt::init();
	ASSERT_NE(Ffp::get(), nullptr);
	EXPECT_EQ(Ffp::get()->isEnabled(), 0);
	EXPECT_EQ(Ffp::get()->getNumVertex(), 0);
	NULLExt::shutdown();
	EXPECT_EQ(Ffp::get(), nullptr);
}
