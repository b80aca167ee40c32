// The renderer root's pools, fixed light textures, luminance ring, mip-level
// texture, reflection records, occlusion queries and impostor atlas, on a
// test back end whose texture limit and query answers the test sets.

#include <gtest/gtest.h>

#include <stdint.h>

#include <memory>
#include <vector>

#include "RenderRootUtil.h"
#include "image/Image.h"
#include "objects/ObjectImpostor.h"
#include "render/Query.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/null/NULLAppWindow.h"
#include "render/null/NULLQuery.h"
#include "render/null/NULLTexture.h"

using namespace render_root_test;

namespace {

// a query whose answer the test gives
class TestQuery : public NULLQuery {
	public:
		int isCompleted() override { return completed; }
		int getResult() override { reads++; return result; }
		int completed = 0;
		int result = 1;
		int reads = 0;
};

// keeps the first texel of every level of the image it is made from
class RenderPoolsRecordingTexture : public NULLTexture {
	public:
		int create(Image &image, int flags) override {
			levels.clear();
			for(int i = 0; i < image.getNumMipmaps(); i++) {
				const unsigned char *p = image.getPixels2D(i);
				levels.push_back({ p[0], p[1], p[2], p[3] });
			}
			return NULLTexture::create(image, flags);
		}
		std::vector<std::vector<int>> levels;
};

class TestManager : public NULLRenderManager {
	protected:
		Query *create_query() const override { return new TestQuery(); }
		Texture *create_texture() const override { return new RenderPoolsRecordingTexture(); }
};

class RenderPoolsTest : public RenderRootTest {
	protected:
		void SetUp() override {
			RenderRootTest::SetUp();
			delete render;
			delete engine.render_manager;
			engine.render_manager = new TestManager();
			render = new TestRender();
			engine.render = render;
		}
};

// an object address the query records key on
Object *object(int n) {
	return reinterpret_cast<Object*>(static_cast<uintptr_t>(0x1000 + n * 16));
}

}

/******************************************************************************\
*
* Pools
*
\******************************************************************************/

TEST_F(RenderPoolsTest, TakesGiveDistinctBuffersUntilGivenBackOrTheFrameEnds) {
	Texture *a = render->getGlowTexture(320, 200);
	Texture *b = render->getGlowTexture(320, 200);
	ASSERT_NE(a, nullptr);
	EXPECT_NE(a, b);
	EXPECT_EQ(a->getWidth(), 320);
	EXPECT_EQ(a->getHeight(), 200);
	render->releaseTexture(a);
	EXPECT_EQ(render->getGlowTexture(320, 200), a);
	// giving back what is not taken does nothing
	render->releaseTexture(a);
	render->releaseTexture(a);
	EXPECT_EQ(render->getPoolSize(13), 2);
	
	// another size lives beside them
	Texture *c = render->getGlowTexture(64, 64);
	EXPECT_EQ(render->getPoolSize(13), 3);
	
	// the next frame reuses them
	render->endFrame();
	EXPECT_EQ(render->getGlowTexture(320, 200), a);
	EXPECT_EQ(render->getGlowTexture(320, 200), b);
	EXPECT_EQ(render->getGlowTexture(64, 64), c);
	
	TextureRender *t0 = render->getPostTextureRender(16, 16);
	TextureRender *t1 = render->getPostTextureRender(16, 16);
	EXPECT_NE(t0, t1);
	render->releaseTextureRender(t0);
	EXPECT_EQ(render->getPostTextureRender(16, 16), t0);
}

TEST_F(RenderPoolsTest, RequestsAreClampedToTheDeviceLimit) {
	Texture *t = render->getDeferredTexture(5000, 100);
	EXPECT_EQ(t->getWidth(), 5000);
	render->max_size = 256;
	t = render->getDeferredTexture(5000, 100);
	EXPECT_EQ(t->getWidth(), 256);
	EXPECT_EQ(t->getHeight(), 100);
	Texture *shadow = render->getShadowDepthProjTexture(1000);
	EXPECT_EQ(shadow->getWidth(), 256);
	TextureRender *target = render->getShadowDepthProjTextureRender(shadow);
	EXPECT_EQ(target->getWidth(), 256);
	EXPECT_EQ(target->getHeight(), 256);
}

TEST_F(RenderPoolsTest, ShadowSizesFollowTheCapabilities) {
	EXPECT_EQ(render->getShadowProjSize(-1), 1024);
	EXPECT_EQ(render->getShadowProjSize(3), 1024);
	EXPECT_EQ(render->getShadowProjSize(0), 128);
	render->texture_array = 1;
	EXPECT_EQ(render->getShadowOmniSize(-1), 512);
	render->texture_array = 0;
	EXPECT_EQ(render->getShadowOmniSize(-1), 512);
	render->max_size = 512;
	// without arrays the cube's double-size unfolding must fit
	EXPECT_EQ(render->getShadowOmniSize(-1), 256);
	render->texture_array = 1;
	EXPECT_EQ(render->getShadowOmniSize(-1), 512);
	EXPECT_EQ(render->getShadowWorldSize(-1), 256);
	render->replication = 1;
	EXPECT_EQ(render->getShadowWorldSize(-1), 512);
	// far outside the settings' range nothing overflows
	render->max_size = 0;
	EXPECT_GT(render->getShadowProjSize(40), 0);
}

TEST_F(RenderPoolsTest, LightTexturesByPassAndTheirFallbacks) {
	EXPECT_EQ(render->getLightColorTexture(6), nullptr);
	EXPECT_EQ(render->getLightDepthTexture(10), nullptr);
	
	Texture *proj = render->getLightDepthTexture(8);
	ASSERT_NE(proj, nullptr);
	EXPECT_EQ(proj->getWidth(), 4);
	EXPECT_EQ(proj->getFormat(), TEXTURE_FORMAT_D24);
	// without texture arrays or replication the proj ones stand in
	EXPECT_EQ(render->getLightDepthTexture(7), proj);
	EXPECT_EQ(render->getLightDepthTexture(9), proj);
	Texture *color = render->getLightColorTexture(8);
	EXPECT_EQ(render->getLightColorTexture(9), color);
	Texture *omni = render->getLightColorTexture(7);
	EXPECT_NE(omni, color);
	EXPECT_EQ(omni->getType(), TEXTURE_CUBE);
	// each cleared: 1 + 6 layers, depth then colour
	EXPECT_EQ(render->counting->clears, 1 + 1 + 6);
	// the targets went back and the buffer mask is as it was
	EXPECT_EQ(render->getState()->getBufferMask(), RENDER_BUFFER_ALL);
	
	// shared objects are freed once by a reload and by the destructor
	render->render_reload();
	EXPECT_EQ(render->getLightDepthOmniTexture() == render->getLightDepthProjTexture(), true);
	render->texture_array = 1;
	render->replication = 1;
	render->render_reload();
	Texture *all[] = {
		render->getLightDepthOmniTexture(), render->getLightDepthProjTexture(), render->getLightDepthWorldTexture(),
		render->getLightColorOmniTexture(), render->getLightColorProjTexture(), render->getLightColorWorldTexture(),
	};
	for(int i = 0; i < 6; i++) {
		for(int j = i + 1; j < 6; j++) EXPECT_NE(all[i], all[j]) << i << " " << j;
	}
	EXPECT_EQ(all[2]->getNumLayers(), 4);
	render->destroy();
}

TEST_F(RenderPoolsTest, LuminanceRingGivesBackTheSetOfThreeFramesAgo) {
	render_hdr.set(1);
	render->render_restart();
	render->beginFrame();
	int clears = render->counting->clears;
	Texture *first = render->getHDRFirstTexture(1, 1);
	// new: cleared to black for logarithmic luminance
	EXPECT_EQ(render->counting->clears, clears + 1);
	EXPECT_EQ(render->counting->last_color[0], 0.0f);
	for(int frame = 1; frame <= 3; frame++) {
		render->endFrame();
		render->beginFrame();
		Texture *last = render->getHDRLastTexture(1, 1);
		if(frame == 3) EXPECT_EQ(last, first);
		else EXPECT_NE(last, first);
		render->getHDRFirstTexture(1, 1);
	}
	// the set comes round again: reused, not cleared
	render->endFrame();
	render->beginFrame();
	clears = render->counting->clears;
	EXPECT_EQ(render->getHDRFirstTexture(1, 1), first);
	EXPECT_EQ(render->counting->clears, clears);
	
	// quadratic luminance starts from white
	render_hdr.set(2);
	render->render_restart();
	render->beginFrame();
	render->getHDRFirstTexture(2, 2);
	EXPECT_EQ(render->counting->last_color[0], 1.0f);
}

TEST_F(RenderPoolsTest, MipmapTexturePaintsTwelveLevels) {
	Texture *texture = render->getMipmap2DTexture(4096, 4096);
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(texture->getNumMipmaps(), 13);
	EXPECT_EQ(texture->getFlags() & 0xff800, 0xA000);
	const std::vector<std::vector<int>> &levels = static_cast<RenderPoolsRecordingTexture*>(texture)->levels;
	ASSERT_EQ(levels.size(), 13u);
	EXPECT_EQ(levels[0], std::vector<int>({ 255, 0, 0, 255 }));
	EXPECT_EQ(levels[5], std::vector<int>({ 0, 255, 255, 255 }));
	EXPECT_EQ(levels[11], std::vector<int>({ 0, 127, 127, 255 }));
	EXPECT_EQ(levels[12], std::vector<int>({ 0, 0, 0, 0 }));
	EXPECT_EQ(render->getMipmap2DTexture(4096, 4096), texture);
}

/* What one frame of a window of this size takes from the screen-sized
 * pools: deferred buffers, the screen, a half-size post target with the
 * screen attached to its second slot and a quarter-size glow.
 */
struct RenderPoolsFrame {
	Texture *deferred, *screen, *glow;
	TextureRender *target, *post;
};

RenderPoolsFrame renderPoolsTakeFrame(Render *render, int width, int height) {
	RenderPoolsFrame f;
	f.deferred = render->getDeferredTexture(width, height);
	f.target = render->getDeferredTextureRender(width, height);
	f.screen = render->getScreenLDRTexture(width, height);
	f.post = render->getPostTextureRender(width / 2, height / 2);
	f.glow = render->getGlowTexture(width / 4, height / 4);
	f.target->setColorTexture(0, f.deferred);
	f.post->setColorTexture(1, f.screen);
	render->getState()->setDeferredColorTexture(f.deferred);
	return f;
}

// the buffers and bytes of the screen-sized pools (the first 17)
void renderPoolsScreenPools(Render *render, int &buffers, long long &bytes) {
	buffers = 0;
	bytes = 0;
	for(int i = 0; i < 17; i++) {
		buffers += render->getPoolSize(i);
		bytes += render->getPoolMemory(i);
	}
}

/* A window resized live asks for 30 sizes a few pixels apart, each for a
 * few frames, then stays at one: the screen-sized pools keep only what that
 * size takes, while the buffers it takes every frame stay the same objects.
 * Nothing keeps a pointer to a buffer that went: the post target's
 * attachment and the state's deferred texture are let go.
 */
TEST_F(RenderPoolsTest, ScreenBuffersFollowTheWindowSize) {
	NULLAppWindow app;
	RenderPoolsFrame f = {};
	for(int i = 0; i < 30; i++) {
		int width = 800 + 4 * i, height = 600 + 3 * i;
		app.setVideoMode(width, height, 0, 0);
		for(int frame = 0; frame < 3; frame++) {
			f = renderPoolsTakeFrame(render, width, height);
			render->endFrame();
		}
	}
	app.setVideoMode(1000, 700, 0, 0);
	f = renderPoolsTakeFrame(render, 1000, 700);
	render->endFrame();
	RenderPoolsFrame last = renderPoolsTakeFrame(render, 1000, 700);
	long long one = last.deferred->getMemoryUsage() + last.target->getMemoryUsage() + last.screen->getMemoryUsage() +
		last.post->getMemoryUsage() + last.glow->getMemoryUsage();
	render->endFrame();
	for(int frame = 0; frame < 100; frame++) {
		RenderPoolsFrame again = renderPoolsTakeFrame(render, 1000, 700);
		EXPECT_EQ(again.deferred, last.deferred);
		EXPECT_EQ(again.target, last.target);
		EXPECT_EQ(again.post, last.post);
		render->endFrame();
	}
	int buffers = 0;
	long long bytes = 0;
	renderPoolsScreenPools(render, buffers, bytes);
	EXPECT_EQ(buffers, 5);
	EXPECT_EQ(bytes, one) << "of one size's " << one;
	EXPECT_EQ(last.post->getColorTexture(1), last.screen);
	EXPECT_EQ(render->getState()->getDeferredColorTexture(), last.deferred);
	
	// a size asked for once stays through 64 frames that do not ask for it
	// and goes at the end of the last, and with it what pointed at it
	Texture *once = render->getScreenLDRTexture(256, 256);
	for(int frame = 0; frame <= 64; frame++) {
		SCOPED_TRACE(frame);
		if(frame) renderPoolsTakeFrame(render, 1000, 700);
		last.post->setColorTexture(1, once);
		render->getState()->setDeferredColorTexture(once);
		renderPoolsScreenPools(render, buffers, bytes);
		ASSERT_EQ(buffers, 6);
		render->endFrame();
	}
	renderPoolsScreenPools(render, buffers, bytes);
	EXPECT_EQ(buffers, 5);
	EXPECT_EQ(last.post->getColorTexture(1), nullptr);
	EXPECT_EQ(render->getState()->getDeferredColorTexture(), nullptr);
	// taken again, a buffer is made anew
	EXPECT_NE(render->getScreenLDRTexture(256, 256), nullptr);
	render->endFrame();
}

/******************************************************************************\
*
* Reflection records
*
\******************************************************************************/

TEST_F(RenderPoolsTest, ReflectionsStayReservedForSixtyFourFrameEnds) {
	const int starts[] = { 100, 0x40000000 - 20 };
	for(int start : starts) {
		engine.frame = start;
		Texture *texture = render->getReflectionCubeTexture(64);
		Texture *post = render->getReflectionCubeTexture(64);
		render->setReflectionFace(texture, 2);
		render->setReflectionPostTexture(texture, post);
		for(int f = 0; f <= 63; f++) {
			engine.frame = (start + f) % 0x40000000;
			EXPECT_TRUE(render->isReflectionTexture(texture)) << start << "+" << f;
			render->endFrame();
			ASSERT_TRUE(render->isTaken(texture)) << start << "+" << f;
			ASSERT_TRUE(render->isTaken(post));
		}
		engine.frame = (start + 64) % 0x40000000;
		EXPECT_FALSE(render->isReflectionTexture(texture));
		render->endFrame();
		EXPECT_FALSE(render->isTaken(texture)) << start;
		EXPECT_EQ(render->getReflectionFace(texture), -1);
		EXPECT_EQ(render->getReflectionPostTexture(texture), nullptr);
		render->delete_textures();
	}
}

TEST_F(RenderPoolsTest, ReflectionRecordsWithoutAFaceGoAtOnce) {
	Texture *texture = render->getReflection2DTexture(32);
	// reading makes no record
	EXPECT_EQ(render->getReflectionRadius(texture), 1.0f);
	EXPECT_EQ(render->getReflectionFace(texture), -1);
	render->releaseReflectionTexture(texture);
	EXPECT_TRUE(render->isTaken(texture));
	
	mat4 transform;
	transform.m03 = 5.0f;
	render->setReflectionTransform(texture, transform);
	EXPECT_EQ(render->getReflectionTransform(texture).m03, 5.0f);
	EXPECT_FALSE(render->isReflectionTexture(texture));
	render->endFrame();
	EXPECT_FALSE(render->isTaken(texture));
	EXPECT_EQ(render->getReflectionTransform(texture).m03, 0.0f);
	
	// given back: taken no more, and the next end resets it
	render->getReflection2DTexture(32);
	render->setReflectionFace(texture, 0);
	render->setReflectionCenter(texture, vec3(1.0f, 2.0f, 3.0f));
	render->releaseReflectionTexture(texture);
	EXPECT_FALSE(render->isTaken(texture));
	EXPECT_FALSE(render->isReflectionTexture(texture));
	render->endFrame();
	EXPECT_EQ(render->getReflectionCenter(texture).y, 0.0f);
}

/******************************************************************************\
*
* Occlusion queries
*
\******************************************************************************/

TEST_F(RenderPoolsTest, QueryPipelineSkipsCompletedResultsWhenBehind) {
	Object *o = object(1);
	EXPECT_EQ(render->isQueryCompleted(o), 0);
	EXPECT_EQ(render->getQueryResult(o), 1);
	TestQuery *q[6];
	for(int i = 0; i < 6; i++) {
		q[i] = static_cast<TestQuery*>(render->getQuery(o));
		q[i]->result = 10 + i;
	}
	EXPECT_EQ(render->isQueryCompleted(o), 0);
	for(int i = 0; i < 3; i++) q[i]->completed = 1;
	EXPECT_EQ(render->isQueryCompleted(o), 1);
	// the oldest, then the next since five stay pending: four remain
	EXPECT_EQ(render->getQueryResult(o), 11);
	EXPECT_EQ(render->getNumFreeQueries(), 2);
	EXPECT_EQ(render->isQueryCompleted(o), 1);
	EXPECT_EQ(render->getQueryResult(o), 12);
	EXPECT_EQ(render->getNumFreeQueries(), 3);
	EXPECT_EQ(render->isQueryCompleted(o), 0);
	
	// a free query that answered meanwhile is read once and reused
	q[0]->completed = 1;
	int reads = q[2]->reads;
	EXPECT_EQ(render->getQuery(object(2)), q[2]);
	EXPECT_EQ(q[2]->reads, reads + 1);
	EXPECT_EQ(render->getNumQueries(), 6);
}

TEST_F(RenderPoolsTest, IdleObjectsReturnTheirQueriesAcrossTheWrap) {
	const int starts[] = { 50, 0x40000000 - 30 };
	for(int start : starts) {
		engine.frame = start;
		render->getQuery(object(1));
		render->getQuery(object(1));
		for(int f = 0; f <= 64; f++) {
			engine.frame = (start + f) % 0x40000000;
			render->endFrame();
		}
		EXPECT_EQ(render->getNumFreeQueries(), 0) << start;
		engine.frame = (start + 65) % 0x40000000;
		render->endFrame();
		EXPECT_EQ(render->getNumFreeQueries(), 2) << start;
		// the record stays, empty: visible
		EXPECT_EQ(render->getQueryResult(object(1)), 1);
		render->delete_queries();
	}
}

TEST_F(RenderPoolsTest, DroppedRecordLeavesNothingForTheNextObjectThere) {
	TestQuery *query = static_cast<TestQuery*>(render->getQuery(object(3)));
	query->completed = 1;
	query->result = 0;
	ASSERT_EQ(render->isQueryCompleted(object(3)), 1);
	render->releaseQuery(object(3));
	EXPECT_EQ(render->getNumFreeQueries(), 1);
	// a new object at the same address counts as visible
	EXPECT_EQ(render->isQueryCompleted(object(3)), 0);
	EXPECT_EQ(render->getQueryResult(object(3)), 1);
	render->releaseQuery(object(4));
	render->render_reload();
	EXPECT_EQ(render->getNumQueries(), 0);
	EXPECT_EQ(render->getNumFreeQueries(), 0);
	render->destroy_queries();
}

/******************************************************************************\
*
* Impostor atlas
*
\******************************************************************************/

class RenderImpostorTest : public RenderPoolsTest {
	protected:
		void SetUp() override {
			RenderPoolsTest::SetUp();
			app.reset(new NULLAppWindow());
			app->setVideoMode(1024, 768, 0, 0);
			render_impostor.set(1);
			render->render_restart();
			render->beginFrame();
			engine.frame = 1000;
		}
		void TearDown() override {
			impostors.clear();
			RenderPoolsTest::TearDown();
			app.reset();
		}
		ObjectImpostor *make() {
			impostors.emplace_back(new ObjectImpostor());
			return impostors.back().get();
		}
		std::unique_ptr<NULLAppWindow> app;
		std::vector<std::unique_ptr<ObjectImpostor>> impostors;
};

TEST_F(RenderImpostorTest, AtlasesFollowTheWindowHeight) {
	ASSERT_EQ(render->getNumImpostorTextures(), 3);
	const int tiles[] = { 8, 16, 32 };
	const int sizes[] = { 96, 48, 24 };
	for(int i = 0; i < 3; i++) {
		EXPECT_EQ(render->getImpostorTextureTile(i), tiles[i]);
		EXPECT_EQ(render->getImpostorTextureSize(i), sizes[i]);
		EXPECT_EQ(render->getImpostorTexture(i)->getWidth(), 768);
		EXPECT_EQ(render->getImpostorTextureRender(i)->getWidth(), sizes[i]);
	}
	// a device limit halves the tile count
	render->max_size = 512;
	render_impostor.set(2);
	render->render_restart();
	render->beginFrame();
	EXPECT_EQ(render->getImpostorTextureTile(0), 4);
	EXPECT_EQ(render->getImpostorTexture(0)->getWidth(), 384);
	// switched off: none
	render_impostor.set(0);
	render->render_restart();
	render->beginFrame();
	EXPECT_EQ(render->getNumImpostorTextures(), 0);
	ObjectImpostor *impostor = make();
	render->setImpostorTexture(impostor, 50);
	EXPECT_EQ(impostor->getTexture(), -1);
}

TEST_F(RenderImpostorTest, SizesChooseTheNearestTiles) {
	const struct { int size; int atlas; } cases[] = { { 72, 0 }, { 10, 2 }, { 1000, 0 }, { 48, 1 }, { 36, 1 }, { 35, 2 } };
	for(const auto &c : cases) {
		ObjectImpostor *impostor = make();
		render->setImpostorTexture(impostor, c.size);
		EXPECT_EQ(impostor->getTexture(), c.atlas) << c.size;
	}
	
	ObjectImpostor *impostor = make();
	render->setImpostorTexture(impostor, 96);
	int position = impostor->getPosition();
	EXPECT_GE(position, 0);
	render->setImpostorTexture(impostor, 90);
	EXPECT_EQ(impostor->getPosition(), position);
	// moving returns the old tile first
	render->setImpostorTexture(impostor, 24);
	EXPECT_EQ(impostor->getTexture(), 2);
	ObjectImpostor *next = make();
	render->setImpostorTexture(next, 96);
	EXPECT_EQ(next->getPosition(), position);
	
	// the destructor gives the tile back
	impostors.pop_back();
	ObjectImpostor *again = make();
	render->setImpostorTexture(again, 96);
	EXPECT_EQ(again->getPosition(), position);
	render->releaseImpostorTexture(again);
	EXPECT_EQ(again->getTexture(), -1);
	render->releaseImpostorTexture(again);
	
	// emptied pools take every tile away
	render->render_reload();
	EXPECT_EQ(impostor->getTexture(), -1);
	EXPECT_EQ(impostor->getPosition(), -1);
}

TEST_F(RenderImpostorTest, FullAtlasTakesOnlyTilesIdleForSixteenFrames) {
	const int starts[] = { 1000, 5 };
	for(int start : starts) {
		engine.frame = start;
		impostors.clear();
		render->render_reload();
		render->beginFrame();
		std::vector<ObjectImpostor*> holders;
		for(int i = 0; i < 64; i++) {
			ObjectImpostor *impostor = make();
			// seen just before the counter wrapped, for the second start
			impostor->frame = (start == 5) ? 0x40000000 - 1 : start;
			render->setImpostorTexture(impostor, 96);
			ASSERT_EQ(impostor->getTexture(), 0);
			holders.push_back(impostor);
		}
		ObjectImpostor *late = make();
		render->setImpostorTexture(late, 96);
		EXPECT_EQ(late->getTexture(), -1) << start;
		
		// idle for more than 16 frames: its tile goes
		engine.frame = (start == 5) ? 17 : start + 17;
		for(int i = 0; i < 64; i++) holders[i]->frame = engine.frame;
		holders[10]->frame = (start == 5) ? 0x40000000 - 1 : start;
		render->setImpostorTexture(late, 96);
		EXPECT_EQ(late->getTexture(), 0) << start;
		EXPECT_EQ(holders[10]->getTexture(), -1);
		EXPECT_EQ(late->getPosition(), 63 - 10);
	}
}
