// Grass field on the processor: the cell grid, deterministic cells, the
// distance fade, eviction and bounded generation, on a recording back end.

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "render/null/NULLGrass.h"

namespace {

// keeps every buffer it is handed, by handle
class RecordingGrass : public Grass {
	public:
		std::vector<std::vector<unsigned char>> buffers;
		std::vector<int> removed;
		int enables = 0;
		int disables = 0;
		~RecordingGrass() override { destroy(); }
	protected:
		int create_vertex_buffer(RenderVertex *v,int n) override {
			const unsigned char *b = (const unsigned char*)v;
			buffers.emplace_back(b,b + n * sizeof(RenderVertex));
			return (int)buffers.size() - 1;
		}
		void remove_vertex_buffer(int handle) override { removed.push_back(handle); }
		void render_enable() override { enables++; }
		void render_disable() override { disables++; }
		int render_cell(const Cell&,const vec3&) override { return 0; }
};

}

TEST(Grass, CellGrid) {
	struct Case { float size; float step; int n; };
	const Case cases[] = { { 0.5f, 1.0f, 1 }, { 5000.0f, 1.0f, 1024 }, { 10.0f, 2.5f, 4 } };
	for(const Case &c : cases) {
		NULLGrass g;
		g.setSizeX(c.size);
		g.setSizeY(c.size);
		g.setStep(c.step);
		EXPECT_EQ(g.getNumCellsX(),c.n) << c.size;
		EXPECT_EQ(g.getNumCellsY(),c.n) << c.size;
	}
	NULLGrass g;
	g.setSizeX(5000.0f);
	g.setSizeY(5000.0f);
	EXPECT_FLOAT_EQ(g.getSizeX() / g.getNumCellsX(),4.8828125f);
	g.setOffset(vec4(-1.0f,2.0f,0.0f,0.0f),vec4(0.0f));
	EXPECT_EQ(g.getOffsetMean().x,1e-6f);
	EXPECT_EQ(g.getOffsetMean().y,2.0f);
}

TEST(Grass, RegeneratedCellsAreByteIdentical) {
	RecordingGrass g;
	g.setSizeX(8.0f);
	g.setSizeY(8.0f);
	g.setStep(4.0f);
	g.setDensity(20.0f);
	g.setVariation(1);
	g.update();
	g.update_cells(vec3(1.0f,1.0f,0.0f));
	ASSERT_EQ(g.buffers.size(),1u);
	EXPECT_EQ(g.buffers[0].size() % (4 * sizeof(Grass::RenderVertex)),0u);
	EXPECT_GT(g.buffers[0].size(),0u);
	g.clear();
	ASSERT_EQ(g.removed.size(),1u);
	g.update();
	g.update_cells(vec3(1.0f,1.0f,0.0f));
	ASSERT_EQ(g.buffers.size(),2u);
	EXPECT_EQ(g.buffers[0],g.buffers[1]);
	// the next cell differs
	g.update();
	g.update_cells(vec3(1.0f,1.0f,0.0f));
	ASSERT_EQ(g.buffers.size(),3u);
	EXPECT_NE(g.buffers[0],g.buffers[2]);
}

TEST(Grass, NearestMissingCellFirstAndEvictionAtThe65thUpdate) {
	RecordingGrass g;
	g.setSizeX(4.0f);
	g.setSizeY(4.0f);
	g.setVisibleDistance(0.5f);
	g.setFadeDistance(0.5f);
	g.update();
	g.update_cells(vec3(2.5f,2.5f,0.0f));
	ASSERT_NE(g.getCell(2 * 4 + 2),nullptr);
	// one cell an update, however many renders
	g.update_cells(vec3(2.5f,2.5f,0.0f));
	EXPECT_EQ(g.getNumCells(),1);
	g.update();
	g.update_cells(vec3(2.5f,2.5f,0.0f));
	// of the four next to it, the one with the smaller y comes first
	EXPECT_NE(g.getCell(1 * 4 + 2),nullptr);
	for(int i = 0; i < 64; i++) g.update();
	EXPECT_EQ(g.getNumCells(),2);
	g.update();
	EXPECT_EQ(g.getNumCells(),0);
}

TEST(Grass, DistanceFadeKeepsWholeBlades) {
	NULLGrass g;
	g.setVisibleDistance(50.0f);
	g.setFadeDistance(100.0f);
	g.setFadeAttenuation(2.0f);
	Grass::Cell c;
	c.num_vertex = 400;
	c.bound_sphere.set(vec3(0.0f,0.0f,0.0f),1.0f);
	EXPECT_EQ(g.get_num_vertex(c,vec3(101.0f,0.0f,0.0f)),100);
	EXPECT_EQ(g.get_num_vertex(c,vec3(10.0f,0.0f,0.0f)),400);
	EXPECT_EQ(g.get_num_vertex(c,vec3(1000.0f,0.0f,0.0f)),0);
}

TEST(Grass, DensitiesThatGrowNothingOrTooMuch) {
	struct Case { float size; float density; int none; };
	// half a blade a slot: one pass each and nothing kept; a huge density
	// stays bounded at 4096 a slot
	const Case cases[] = { { 1.0f, 0.5f, 1 }, { 1.0f, 0.0f, 1 }, { 1.0f, 1e30f, 0 } };
	for(const Case &c : cases) {
		RecordingGrass g;
		g.setDensity(c.density);
		g.update();
		g.update_cells(vec3(0.5f,0.5f,0.0f));
		ASSERT_EQ(g.getNumCells(),1);
		if(c.none) {
			EXPECT_TRUE(g.buffers.empty()) << c.density;
			EXPECT_EQ(g.getCell(0)->vertex_buffer,-1);
		} else {
			ASSERT_EQ(g.buffers.size(),1u);
			EXPECT_EQ(g.buffers[0].size(),16384u * 4u * sizeof(Grass::RenderVertex));
		}
	}
}

TEST(Grass, CellsStayWithTheCameraFarOffTheField) {
	// 1024 x 1024 cells at the default distances: a camera thousands of
	// cells away still holds them in its window
	RecordingGrass g;
	g.setSizeX(1024.0f);
	g.setSizeY(1024.0f);
	g.setDensity(0.0f);
	g.update();
	g.update_cells(vec3(0.5f,0.5f,0.0f));
	ASSERT_EQ(g.getNumCells(),1);
	const vec3 far[] = { vec3(100000.5f,0.5f,0.0f), vec3(-50000.0f,-70000.0f,0.0f), vec3(1.5e8f,0.5f,0.0f) };
	for(const vec3 &camera : far) {
		for(int i = 0; i < 70; i++) {
			g.update();
			g.update_cells(camera);
		}
		// too far for a new cell, near enough to keep the old one
		EXPECT_EQ(g.getNumCells(),1) << camera.x;
		EXPECT_NE(g.getCell(0),nullptr) << camera.x;
	}
	// a camera that is not a number makes nothing
	g.update();
	g.update_cells(vec3(NAN,NAN,NAN));
	EXPECT_EQ(g.getNumCells(),1);
	// a window that really misses the field still lets the cell go
	g.setVisibleDistance(10.0f);
	g.setFadeDistance(10.0f);
	g.update();
	g.update_cells(vec3(0.5f,0.5f,0.0f));
	for(int i = 0; i < 70; i++) {
		g.update();
		g.update_cells(vec3(100000.5f,0.5f,0.0f));
	}
	EXPECT_EQ(g.getNumCells(),0);
}
