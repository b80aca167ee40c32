// The immediate-mode drawing interface: the shared queues, the builders, the
// batch calls and the refusals that keep a back end from reading past them.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/Ffp.h"

namespace {

// A back end that records what reaches it.
class FfpRecordingFfp : public Ffp {
	public:
		struct Batch {
			bool lines;
			std::vector<Vertex> vertex;
			std::vector<unsigned short> indices;
		};
		
		int isEnabled() const override { return enabled; }
		void enable(int) override { enabled = 1; }
		void disable() override { enabled = 0; }
		void setOrtho(int, int) override { }
		void setTransform(const float *m) override { memcpy(transform, m, sizeof(transform)); }
		void getTransform(float *m) override { memcpy(m, transform, sizeof(transform)); }
		
		static int vertexCapacity() { return getVertexCapacity(); }
		static int indicesCapacity() { return getIndicesCapacity(); }
		
		std::vector<Batch> batches;
		int screens = 0;
		
	protected:
		void render_lines(Vertex *v, int nv, unsigned short *i, int ni) override { record(true, v, nv, i, ni); }
		void render_triangles(Vertex *v, int nv, unsigned short *i, int ni) override { record(false, v, nv, i, ni); }
		void render_screen() override { screens++; }
		
	private:
		void record(bool lines, Vertex *v, int nv, unsigned short *i, int ni) {
			batches.push_back({ lines, std::vector<Vertex>(v, v + nv), std::vector<unsigned short>(i, i + ni) });
		}
		
		int enabled = 0;
		float transform[16] = {};
};

class FfpTest : public ::testing::Test {
	protected:
		void SetUp() override {
			ASSERT_EQ(Ffp::get(), nullptr) << "an instance was left over";
			ffp = new FfpRecordingFfp();
		}
		void TearDown() override {
			delete ffp;
			EXPECT_EQ(Ffp::get(), nullptr);
		}
		
		// the last vertex as the back end would read it
		Ffp::Vertex lastVertex() {
			ffp->addIndex(0);
			ffp->endTriangles();
			EXPECT_FALSE(ffp->batches.empty());
			if(ffp->batches.empty()) return Ffp::Vertex();
			return ffp->batches.back().vertex.back();
		}
		
		std::vector<unsigned short> drawnIndices() {
			size_t before = ffp->batches.size();
			ffp->endTriangles();
			EXPECT_EQ(ffp->batches.size(), before + 1);
			if(ffp->batches.size() == before) return {};
			return ffp->batches.back().indices;
		}
		
		FfpRecordingFfp *ffp = nullptr;
};

struct Color { int r, g, b, a; };

void expect_color(const Ffp::Vertex &v, Color c) {
	EXPECT_EQ(v.color[0], c.r);
	EXPECT_EQ(v.color[1], c.g);
	EXPECT_EQ(v.color[2], c.b);
	EXPECT_EQ(v.color[3], c.a);
}

void expect_texcoord(const Ffp::Vertex &v, float s, float t, float p, float q) {
	EXPECT_EQ(v.texcoord[0], s);
	EXPECT_EQ(v.texcoord[1], t);
	EXPECT_EQ(v.texcoord[2], p);
	EXPECT_EQ(v.texcoord[3], q);
}

Ffp::Vertex make_vertex(float x) {
	Ffp::Vertex v;
	for(int i = 0; i < 3; i++) v.xyz[i] = x + i;
	for(int i = 0; i < 4; i++) v.texcoord[i] = x + 10 + i;
	for(int i = 0; i < 4; i++) v.color[i] = (unsigned char)((int)x + 20 + i);
	return v;
}

} // namespace

/******************************************************************************\
*
* Instance and layout
*
\******************************************************************************/

TEST(FfpInstanceTest, GetFollowsTheInstance) {
	EXPECT_EQ(Ffp::get(), nullptr);
	FfpRecordingFfp *ffp = new FfpRecordingFfp();
	EXPECT_EQ(Ffp::get(), ffp);
	// both queues start empty
	EXPECT_EQ(ffp->getNumVertex(), 0);
	EXPECT_EQ(ffp->getNumIndices(), 0);
	EXPECT_EQ(FfpRecordingFfp::vertexCapacity(), 0);
	EXPECT_EQ(FfpRecordingFfp::indicesCapacity(), 0);
	ffp->addVertex(1.0f, 2.0f, 3.0f);
	delete ffp;
	EXPECT_EQ(Ffp::get(), nullptr);
	
	// a new instance starts from empty queues again
	ffp = new FfpRecordingFfp();
	EXPECT_EQ(ffp->getNumVertex(), 0);
	EXPECT_EQ(FfpRecordingFfp::vertexCapacity(), 0);
	delete ffp;
}

TEST(FfpInstanceTest, ASecondInstanceTakesOverWithoutFreeingTheQueues) {
	// either deletion order must leave no dangling queue and no leak
	for(bool newest_first : { false, true }) {
		SCOPED_TRACE(newest_first ? "newest deleted first" : "oldest deleted first");
		FfpRecordingFfp *first = new FfpRecordingFfp();
		testing::internal::CaptureStderr();
		FfpRecordingFfp *second = new FfpRecordingFfp();
		std::string log = testing::internal::GetCapturedStderr();
		EXPECT_NE(log.find("Ffp::Ffp(): another instance exists"), std::string::npos) << log;
		EXPECT_EQ(Ffp::get(), second);
		
		// the queues are shared
		first->beginTriangles();
		first->addTriangles(1);
		for(int i = 0; i < 3; i++) first->addVertex((float)i, 0.0f, 0.0f);
		EXPECT_EQ(second->getNumVertex(), 3);
		
		FfpRecordingFfp *survivor = newest_first ? first : second;
		delete (newest_first ? second : first);
		EXPECT_EQ(Ffp::get(), newest_first ? nullptr : second);
		survivor->endTriangles();
		ASSERT_EQ(survivor->batches.size(), 1u);
		EXPECT_EQ(survivor->batches[0].vertex.size(), 3u);
		delete survivor;
		EXPECT_EQ(Ffp::get(), nullptr);
	}
}

TEST_F(FfpTest, VerticesReachTheBackEndInTheirByteLayout) {
	ffp->beginTriangles();
	ffp->addTriangles(1);
	ffp->addVertex(1.5f, -2.0f, 3.25f);
	ffp->setTexCoord(0.125f, 0.25f, 0.5f, 1.0f);
	ffp->setColor(0x44332211);
	ffp->addVertex(0.0f, 0.0f, 0.0f);
	ffp->addVertex(0.0f, 0.0f, 0.0f);
	ffp->endTriangles();
	ASSERT_EQ(ffp->batches.size(), 1u);
	
	const unsigned char *bytes = reinterpret_cast<const unsigned char*>(ffp->batches[0].vertex.data());
	auto float_at = [&](int offset) { float f; memcpy(&f, bytes + offset, 4); return f; };
	const float expected[7] = { 1.5f, -2.0f, 3.25f, 0.125f, 0.25f, 0.5f, 1.0f };
	for(int i = 0; i < 7; i++) EXPECT_EQ(float_at(i * 4), expected[i]) << "float " << i;
	// colour bytes r, g, b, a at 28; r is the least significant byte of the word
	EXPECT_EQ(bytes[28], 0x11);
	EXPECT_EQ(bytes[29], 0x22);
	EXPECT_EQ(bytes[30], 0x33);
	EXPECT_EQ(bytes[31], 0x44);
	// the next vertex starts 32 bytes on
	EXPECT_EQ(float_at(32), 0.0f);
	EXPECT_EQ(bytes[32 + 28], 255);
}

/******************************************************************************\
*
* Batches
*
\******************************************************************************/

TEST_F(FfpTest, EndDrawsOnlyBatchesWithVerticesAndIndices) {
	struct Case { const char *name; int vertices; int indices; bool drawn; };
	const Case cases[] = {
		{ "empty", 0, 0, false },
		{ "vertices without indices", 3, 0, false },
		{ "indices without vertices", 0, 3, false },
		{ "both", 3, 3, true },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		for(bool lines : { false, true }) {
			ffp->batches.clear();
			testing::internal::CaptureStderr();
			if(lines) ffp->beginLines(); else ffp->beginTriangles();
			for(int i = 0; i < c.indices; i++) ffp->addIndex(0);
			for(int i = 0; i < c.vertices; i++) ffp->addVertex((float)i, 0.0f, 0.0f);
			if(lines) ffp->endLines(); else ffp->endTriangles();
			testing::internal::GetCapturedStderr();
			ASSERT_EQ(ffp->batches.size(), c.drawn ? 1u : 0u);
			if(c.drawn) {
				EXPECT_EQ(ffp->batches[0].lines, lines);
				EXPECT_EQ(ffp->batches[0].vertex.size(), (size_t)c.vertices);
				EXPECT_EQ(ffp->batches[0].indices.size(), (size_t)c.indices);
			}
		}
	}
}

TEST_F(FfpTest, EndCanBeRepeatedAndBeginEmptiesTheQueues) {
	ffp->beginLines();
	ffp->addLines(2);
	for(int i = 0; i < 4; i++) ffp->addVertex((float)i, 0.0f, 0.0f);
	ffp->endLines();
	ffp->endLines();
	ASSERT_EQ(ffp->batches.size(), 2u);
	EXPECT_EQ(ffp->batches[0].indices, ffp->batches[1].indices);
	EXPECT_EQ(ffp->batches[1].vertex.size(), 4u);
	// end leaves the counts alone
	EXPECT_EQ(ffp->getNumVertex(), 4);
	EXPECT_EQ(ffp->getNumIndices(), 4);
	
	ffp->beginTriangles();
	EXPECT_EQ(ffp->getNumVertex(), 0);
	EXPECT_EQ(ffp->getNumIndices(), 0);
	// the storage stays for the next batch
	EXPECT_EQ(FfpRecordingFfp::vertexCapacity(), 1024);
	EXPECT_EQ(FfpRecordingFfp::indicesCapacity(), 1024);
	ffp->endTriangles();
	EXPECT_EQ(ffp->batches.size(), 2u);
	
	// the next batch's indices count from its own start
	ffp->addTriangles(1);
	ffp->endTriangles();
	EXPECT_EQ(ffp->batches.size(), 2u);
	for(int i = 0; i < 3; i++) ffp->addVertex((float)i, 0.0f, 0.0f);
	EXPECT_EQ(drawnIndices(), (std::vector<unsigned short>{ 0, 1, 2 }));
}

TEST_F(FfpTest, RenderScreenReachesTheBackEnd) {
	ffp->renderScreen();
	ffp->renderScreen();
	EXPECT_EQ(ffp->screens, 2);
	EXPECT_TRUE(ffp->batches.empty());
}

/******************************************************************************\
*
* Vertices and their attributes
*
\******************************************************************************/

TEST_F(FfpTest, AddVertexFormsFillTheRestWithDefaults) {
	const float v[4] = { 7.0f, 8.0f, 9.0f, 10.0f };
	struct Case { int n; float x, y, z; };
	// only the first three coordinates are taken; a count below 0 takes none
	const Case cases[] = {
		{ -1, 0, 0, 0 }, { 0, 0, 0, 0 }, { 1, 7, 0, 0 }, { 2, 7, 8, 0 }, { 3, 7, 8, 9 }, { 4, 7, 8, 9 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.n);
		ffp->beginTriangles();
		ffp->addVertex(v, c.n);
		Ffp::Vertex got = lastVertex();
		EXPECT_EQ(got.xyz[0], c.x);
		EXPECT_EQ(got.xyz[1], c.y);
		EXPECT_EQ(got.xyz[2], c.z);
		expect_texcoord(got, 0, 0, 0, 0);
		expect_color(got, { 255, 255, 255, 255 });
	}
	
	ffp->beginTriangles();
	ffp->addVertex(4.0f, 5.0f, 6.0f);
	Ffp::Vertex got = lastVertex();
	EXPECT_EQ(got.xyz[0], 4.0f);
	EXPECT_EQ(got.xyz[2], 6.0f);
	expect_texcoord(got, 0, 0, 0, 0);
	expect_color(got, { 255, 255, 255, 255 });
}

TEST_F(FfpTest, ReadyVerticesAreCopiedAsTheyAre) {
	std::vector<Ffp::Vertex> source;
	for(int i = 0; i < 5; i++) source.push_back(make_vertex((float)i * 30));
	ffp->beginTriangles();
	ffp->addTriangles(1);
	ffp->addVertex(source[0]);
	ffp->addVertex(source.data() + 1, 4);
	ffp->addVertex(source.data(), 0);
	ffp->addVertex(source.data(), -3);
	ffp->endTriangles();
	ASSERT_EQ(ffp->batches.size(), 1u);
	ASSERT_EQ(ffp->batches[0].vertex.size(), 5u);
	for(int i = 0; i < 5; i++) EXPECT_EQ(memcmp(&ffp->batches[0].vertex[i], &source[i], sizeof(Ffp::Vertex)), 0) << i;
}

TEST_F(FfpTest, TexCoordFormsSetTheLastVertex) {
	const float v[4] = { 0.1f, 0.2f, 0.3f, 0.4f };
	ffp->beginTriangles();
	ffp->addTriangles(1);
	ffp->addVertex(0.0f, 0.0f, 0.0f);
	ffp->addVertex(0.0f, 0.0f, 0.0f);
	ffp->setTexCoord(1.0f, 2.0f, 3.0f, 4.0f);
	ffp->addVertex(0.0f, 0.0f, 0.0f);
	ffp->endTriangles();
	ASSERT_EQ(ffp->batches.size(), 1u);
	expect_texcoord(ffp->batches[0].vertex[0], 0, 0, 0, 0);
	expect_texcoord(ffp->batches[0].vertex[1], 1, 2, 3, 4);
	
	struct Case { int n; float s, t, p, q; };
	const Case cases[] = {
		{ 0, 0, 0, 0, 0 }, { 2, 0.1f, 0.2f, 0, 0 }, { 4, 0.1f, 0.2f, 0.3f, 0.4f }, { 9, 0.1f, 0.2f, 0.3f, 0.4f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.n);
		ffp->beginTriangles();
		ffp->addVertex(0.0f, 0.0f, 0.0f);
		ffp->setTexCoord(5.0f, 5.0f, 5.0f, 5.0f);
		ffp->setTexCoord(v, c.n);
		expect_texcoord(lastVertex(), c.s, c.t, c.p, c.q);
	}
}

TEST_F(FfpTest, ColorFormsStoreBytes) {
	const float half[4] = { 0.5f, 1.0f, 0.0f, 0.25f };
	const unsigned char bytes[4] = { 1, 2, 3, 4 };
	struct Case { const char *name; std::function<void()> set; Color expected; };
	const Case cases[] = {
		{ "floats truncate", [&] { ffp->setColor(0.5f, 1.0f, 0.0f, 1.0f); }, { 127, 255, 0, 255 } },
		{ "floats out of range clamp", [&] { ffp->setColor(-0.5f, 2.0f, NAN, 1.0e30f); }, { 0, 255, 0, 255 } },
		{ "float array of 3 keeps alpha 255", [&] { ffp->setColor(half, 3); }, { 127, 255, 0, 255 } },
		{ "float array of 4", [&] { ffp->setColor(half, 4); }, { 127, 255, 0, 63 } },
		{ "float array of 0", [&] { ffp->setColor(half, 0); }, { 255, 255, 255, 255 } },
		{ "byte array of 2", [&] { ffp->setColor(bytes, 2); }, { 1, 2, 255, 255 } },
		{ "byte array of 4", [&] { ffp->setColor(bytes, 4); }, { 1, 2, 3, 4 } },
		{ "ints keep their low 8 bits", [&] { ffp->setColor(0x1ff, 256, -1, 0x80); }, { 255, 0, 255, 128 } },
		{ "word, r lowest", [&] { ffp->setColor(0x04030201); }, { 1, 2, 3, 4 } },
		{ "word with the top bit", [&] { ffp->setColor((int)0xff000080u); }, { 128, 0, 0, 255 } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ffp->beginTriangles();
		ffp->addVertex(0.0f, 0.0f, 0.0f);
		ffp->setColor(9, 9, 9, 9);
		c.set();
		expect_color(lastVertex(), c.expected);
	}
}

TEST_F(FfpTest, AttributesWithNoVertexQueuedChangeNothing) {
	const float f[4] = { 1, 1, 1, 1 };
	const unsigned char b[4] = { 1, 1, 1, 1 };
	// with an empty queue and with storage left from an earlier batch
	for(int round = 0; round < 2; round++) {
		ffp->beginTriangles();
		testing::internal::CaptureStderr();
		ffp->setTexCoord(1.0f, 2.0f, 3.0f, 4.0f);
		ffp->setTexCoord(f, 4);
		ffp->setColor(0.0f, 0.0f, 0.0f, 0.0f);
		ffp->setColor(f, 4);
		ffp->setColor(b, 4);
		ffp->setColor(1, 2, 3, 4);
		ffp->setColor(0);
		std::string log = testing::internal::GetCapturedStderr();
		EXPECT_NE(log.find("Ffp::setTexCoord(): no vertex is queued"), std::string::npos) << log;
		EXPECT_NE(log.find("Ffp::setColor(): no vertex is queued"), std::string::npos) << log;
		EXPECT_EQ(ffp->getNumVertex(), 0);
		
		// the batch itself is still fine
		ffp->addVertex(0.0f, 0.0f, 0.0f);
		Ffp::Vertex got = lastVertex();
		expect_texcoord(got, 0, 0, 0, 0);
		expect_color(got, { 255, 255, 255, 255 });
	}
}

/******************************************************************************\
*
* Indices
*
\******************************************************************************/

TEST_F(FfpTest, GroupIndicesCountFromTheCurrentVertex) {
	using Indices = std::vector<unsigned short>;
	auto add = [&](int n) { for(int i = 0; i < n; i++) ffp->addVertex((float)i, 0.0f, 0.0f); };
	
	ffp->beginTriangles();
	ffp->addQuads(2);
	add(8);
	EXPECT_EQ(drawnIndices(), (Indices{ 0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4 }));
	
	// groups appended to a batch continue after the vertices already queued
	ffp->beginTriangles();
	ffp->addLines(1);
	add(2);
	ffp->addTriangles(1);
	add(3);
	ffp->addQuads(1);
	add(4);
	EXPECT_EQ(drawnIndices(), (Indices{ 0, 1, 2, 3, 4, 5, 6, 7, 7, 8, 5 }));
	
	ffp->beginTriangles();
	add(4);
	ffp->addTriangles(2);
	add(6);
	EXPECT_EQ(drawnIndices(), (Indices{ 4, 5, 6, 7, 8, 9 }));
	
	// explicit indices in argument order; counts of 0 or less add nothing
	ffp->beginTriangles();
	add(4);
	ffp->addIndices(3, 1);
	ffp->addIndices(2, 0, 1);
	ffp->addIndices(0, 1, 2, 3);
	ffp->addLines(0);
	ffp->addTriangles(-1);
	ffp->addQuads(INT_MIN);
	EXPECT_EQ(drawnIndices(), (Indices{ 3, 1, 2, 0, 1, 0, 1, 2, 3 }));
}

/******************************************************************************\
*
* Growth
*
\******************************************************************************/

TEST_F(FfpTest, QueuesGrowAndKeepWhatWasQueued) {
	ffp->beginTriangles();
	for(int i = 0; i < 1024; i++) ffp->addIndex(i % 7);
	EXPECT_EQ(FfpRecordingFfp::indicesCapacity(), 1024);
	ffp->addIndex(6);
	EXPECT_EQ(FfpRecordingFfp::indicesCapacity(), 2048);
	
	for(int i = 0; i < 1024; i++) ffp->addVertex((float)i, 0.0f, 0.0f);
	EXPECT_EQ(FfpRecordingFfp::vertexCapacity(), 1024);
	ffp->addVertex(1024.0f, 0.0f, 0.0f);
	ffp->setColor(1, 2, 3, 4);
	EXPECT_EQ(FfpRecordingFfp::vertexCapacity(), 2048);
	
	ffp->endTriangles();
	ASSERT_EQ(ffp->batches.size(), 1u);
	const FfpRecordingFfp::Batch &batch = ffp->batches[0];
	ASSERT_EQ(batch.indices.size(), 1025u);
	for(int i = 0; i < 1025; i++) ASSERT_EQ(batch.indices[i], i < 1024 ? i % 7 : 6) << i;
	ASSERT_EQ(batch.vertex.size(), 1025u);
	for(int i = 0; i < 1025; i++) ASSERT_EQ(batch.vertex[i].xyz[0], (float)i) << i;
	expect_color(batch.vertex[1024], { 1, 2, 3, 4 });
}

TEST(FfpGrowthTest, ManyVerticesAtOnceGrowToTwiceCapacityPlusCount) {
	struct Case { int first; int then; int capacity_after_first; int capacity_after_then; };
	const Case cases[] = {
		{ 3000, 0, 6000, 6000 },
		{ 10, 0, 1024, 1024 },
		{ 1024, 1, 2048, 2048 },
		{ 1000, 1000, 2000, 2000 },
		{ 1000, 1001, 2000, 2 * (2000 + 1001) },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.first);
		FfpRecordingFfp ffp;
		std::vector<Ffp::Vertex> source(c.first + c.then);
		for(size_t i = 0; i < source.size(); i++) source[i] = make_vertex((float)i);
		ffp.addVertex(source.data(), c.first);
		EXPECT_EQ(FfpRecordingFfp::vertexCapacity(), c.capacity_after_first);
		ffp.addVertex(source.data() + c.first, c.then);
		EXPECT_EQ(FfpRecordingFfp::vertexCapacity(), c.capacity_after_then);
		ASSERT_EQ(ffp.getNumVertex(), c.first + c.then);
		ffp.addIndex(0);
		ffp.endTriangles();
		ASSERT_EQ(ffp.batches.size(), 1u);
		EXPECT_EQ(memcmp(ffp.batches[0].vertex.data(), source.data(), source.size() * sizeof(Ffp::Vertex)), 0);
	}
}

/******************************************************************************\
*
* Refused batches
*
\******************************************************************************/

// Every case spoils the batch; the end then logs and draws nothing, and the
// next begin gives a clean batch again.
TEST_F(FfpTest, BatchesThatWouldReadPastTheirVerticesAreNotDrawn) {
	static Ffp::Vertex one = make_vertex(1.0f);
	struct Case { const char *name; std::function<void(Ffp*)> build; const char *error; };
	const Case cases[] = {
		{ "quad without its fourth vertex",
			[](Ffp *f) { f->addQuads(1); for(int i = 0; i < 3; i++) f->addVertex(0.0f, 0.0f, 0.0f); },
			"index 3 names no vertex of the 3 queued" },
		{ "explicit index past the vertices",
			[](Ffp *f) { f->addVertex(0.0f, 0.0f, 0.0f); f->addIndices(0, 0, 1); },
			"index 1 names no vertex of the 1 queued" },
		{ "negative index",
			[](Ffp *f) { f->addVertex(0.0f, 0.0f, 0.0f); f->addIndices(0, 0, -1); },
			"Ffp::addIndex(): index -1 does not fit 16 bits" },
		{ "index above 16 bits",
			[](Ffp *f) { for(int i = 0; i < 3; i++) f->addVertex(0.0f, 0.0f, 0.0f); f->addIndices(0, 1, 65536 + 2); },
			"Ffp::addIndex(): index 65538 does not fit 16 bits" },
		{ "quads past the 65536th vertex",
			[](Ffp *f) {
				std::vector<Ffp::Vertex> v(65532);
				f->addVertex(v.data(), (int)v.size());
				f->addQuads(2);
				for(int i = 0; i < 8; i++) f->addVertex(0.0f, 0.0f, 0.0f);
			},
			"Ffp::addIndex(): index 65536 does not fit 16 bits" },
		{ "more ready vertices than the queue holds",
			[](Ffp *f) { f->addVertex(&one, 1); f->addVertex(&one, INT_MAX); f->addIndex(0); },
			"Ffp::addVertex(): the vertex queue is full" },
		{ "ready vertices one past the limit",
			[](Ffp *f) { f->addVertex(&one, 1); f->addVertex(&one, Ffp::MAX_VERTEX); f->addIndex(0); },
			"Ffp::addVertex(): the vertex queue is full" },
		{ "line indices past the limit",
			[](Ffp *f) { f->addVertex(0.0f, 0.0f, 0.0f); f->addIndex(0); f->addLines(INT_MAX); },
			"Ffp::addLines(): the index queue is full" },
		{ "triangle indices past the limit",
			[](Ffp *f) { f->addVertex(0.0f, 0.0f, 0.0f); f->addIndex(0); f->addTriangles(Ffp::MAX_INDICES / 3 + 1); },
			"Ffp::addTriangles(): the index queue is full" },
		{ "quad indices past the limit",
			[](Ffp *f) { f->addVertex(0.0f, 0.0f, 0.0f); f->addIndex(0); f->addQuads(INT_MAX / 4); },
			"Ffp::addQuads(): the index queue is full" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		for(bool lines : { false, true }) {
			ffp->batches.clear();
			testing::internal::CaptureStderr();
			if(lines) ffp->beginLines(); else ffp->beginTriangles();
			c.build(ffp);
			if(lines) ffp->endLines(); else ffp->endTriangles();
			std::string log = testing::internal::GetCapturedStderr();
			EXPECT_TRUE(ffp->batches.empty());
			EXPECT_NE(log.find(c.error), std::string::npos) << log;
			EXPECT_NE(log.find(lines ? "Ffp::endLines(): " : "Ffp::endTriangles(): "), std::string::npos) << log;
			EXPECT_NE(log.find("not drawn"), std::string::npos) << log;
			
			ffp->beginTriangles();
			ffp->addTriangles(1);
			for(int i = 0; i < 3; i++) ffp->addVertex(0.0f, 0.0f, 0.0f);
			ffp->endTriangles();
			EXPECT_EQ(ffp->batches.size(), 1u) << "the next batch draws again";
		}
	}
}

TEST_F(FfpTest, TheIndexQueueStopsAtItsLimit) {
	ffp->beginTriangles();
	ffp->addVertex(0.0f, 0.0f, 0.0f);
	for(int i = 0; i < Ffp::MAX_INDICES; i++) ffp->addIndex(0);
	EXPECT_EQ(ffp->getNumIndices(), Ffp::MAX_INDICES);
	EXPECT_EQ(FfpRecordingFfp::indicesCapacity(), Ffp::MAX_INDICES);
	
	// a full queue still draws; one more index spoils it, and only once is it said
	ffp->endTriangles();
	ASSERT_EQ(ffp->batches.size(), 1u);
	ffp->batches.clear();
	testing::internal::CaptureStderr();
	ffp->addIndex(0);
	ffp->addIndex(0);
	ffp->addIndices(0, 0, 0);
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(ffp->getNumIndices(), Ffp::MAX_INDICES);
	size_t first = log.find("the index queue is full");
	ASSERT_NE(first, std::string::npos) << log;
	EXPECT_EQ(log.find("the index queue is full", first + 1), std::string::npos) << log;
	
	testing::internal::CaptureStderr();
	ffp->endTriangles();
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(ffp->batches.empty());
}
