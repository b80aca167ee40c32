// Levels of detail through the recording back end: what is drawn, that the
// strips cover each drawn cell once counter-clockwise without cracks,
// holes, the two LOD slots, vertex buffers and ageing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TerrainTestUtil.h"

using namespace terrain_test;

namespace {

// every covered cell is covered by exactly one triangle in each half, every
// triangle is counter-clockwise, and no point sits inside another's edge
void expectSound(const RecordingTerrain &terrain,const std::string &what) {
	SCOPED_TRACE(what);
	int clockwise = 0;
	for(const Triangle &t : terrain.triangles) clockwise += (t.area2() <= 0);
	EXPECT_EQ(clockwise,0);
	EXPECT_EQ(coverage(terrain.triangles).wrong(),0);
	EXPECT_EQ(tJunctions(terrain.triangles),0);
}

int coveredCells(const RecordingTerrain &terrain,int x0 = -1000000) {
	return coverage(terrain.triangles).covered(x0);
}

// the triangles of a draw, in an order of their own
std::vector<std::vector<int>> sorted(const std::vector<Triangle> &triangles) {
	std::vector<std::vector<int>> ret;
	for(const Triangle &t : triangles) {
		std::vector<std::pair<int,int>> p = { { t.x[0], t.y[0] }, { t.x[1], t.y[1] }, { t.x[2], t.y[2] } };
		std::rotate(p.begin(),std::min_element(p.begin(),p.end()),p.end());
		ret.push_back({ p[0].first, p[0].second, p[1].first, p[1].second, p[2].first, p[2].second });
	}
	std::sort(ret.begin(),ret.end());
	return ret;
}

} // namespace

TEST(TerrainLod, FlatGroundIsCoarsestEverywhere) {
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(257,257,1.0f,10.0f));
	Camera camera(vec3(128.0f,128.0f,400.0f),vec3(128.0f,129.0f,0.0f));
	camera.clip(terrain);
	EXPECT_EQ(terrain.get_surface(0,0)->lods[0],0);
	for(int i = 0; i < 256; i++) {
		EXPECT_EQ(terrain.get_surface(0,0)->patches[i].flat_levels,4);
		EXPECT_EQ(terrain.get_surface(0,0)->patches[i].lods[0],4) << i;
	}
	terrain.render();
	EXPECT_EQ(terrain.created,std::vector<int>{ 66049 });
	EXPECT_EQ(terrain.triangles.size(),512u);
	EXPECT_EQ(coveredCells(terrain),256 * 256);
	expectSound(terrain,"flat");
	EXPECT_EQ(terrain.getNumDips(),1);
	EXPECT_EQ(terrain.getNumTriangles(),terrain.ends[0] - 2);
	EXPECT_EQ(terrain.material.enabled,1);
	EXPECT_EQ(terrain.material.disabled,1);
	EXPECT_EQ(terrain.enables,1);
	// the surface's placement as the material sees it
	EXPECT_EQ(terrain.material.position.x,65536.0f);
	EXPECT_EQ(terrain.material.position.y,10.0f);
	EXPECT_FLOAT_EQ(terrain.material.texcoord.x,65536.0f / 257.0f);
}

/* A fractal landscape seen from a table of cameras and LOD distances: near
 * patches, far leaves and the borders between them.
 */
TEST(TerrainLod, StripsCoverOnceWithoutCracks) {
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(1025,1025,1.0f,120.0f));
	fractal(terrain,7);
	terrain.update();
	struct Case {
		vec3 eye,target;
		float lod_distance,threshold;
	} cases[] = {
		{ vec3(512.0f,512.0f,600.0f), vec3(512.0f,513.0f,0.0f), 1e8f, 1.0f },
		{ vec3(100.0f,100.0f,60.0f), vec3(600.0f,600.0f,0.0f), 1e8f, 4.0f },
		{ vec3(100.0f,100.0f,60.0f), vec3(600.0f,600.0f,0.0f), 30.0f, 1.0f },
		{ vec3(-200.0f,300.0f,150.0f), vec3(512.0f,512.0f,0.0f), 20.0f, 0.5f },
		{ vec3(900.0f,50.0f,40.0f), vec3(100.0f,900.0f,0.0f), 60.0f, 2.0f },
		{ vec3(512.0f,512.0f,2000.0f), vec3(512.0f,513.0f,0.0f), 5.0f, 1.0f },
	};
	int i = 0;
	for(const Case &c : cases) {
		terrain.setLodDistance(c.lod_distance);
		terrain.setThreshold(c.threshold);
		Camera camera(c.eye,c.target);
		camera.clip(terrain);
		terrain.resetDraw();
		terrain.render();
		EXPECT_GT(terrain.triangles.size(),0u);
		expectSound(terrain,"camera " + std::to_string(i++));
	}
}

TEST(TerrainLod, FarLeavesAndTheirBorders) {
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(4097,257,1.0f,10.0f));
	terrain.setLodDistance(20.0f);
	Camera camera(vec3(-10.0f,128.0f,50.0f),vec3(2000.0f,128.0f,0.0f),120.0f);
	camera.clip(terrain);
	// levels grow with distance; far leaves hold no patches and a small buffer
	int last = 0;
	for(int col = 0; col < 16; col++) {
		TerrainSurface *s = terrain.get_surface(col,0);
		EXPECT_GE(s->lods[0],last) << col;
		last = s->lods[0];
		if(s->lods[0] >= 4) {
			EXPECT_EQ(s->patches,nullptr);
			EXPECT_EQ(terrain.buffers.at(s->vertex_buffer).size(),289u);
		}
	}
	EXPECT_EQ(last,8);
	terrain.render();
	expectSound(terrain,"row of leaves");
	// the leaves ahead cover all of their cells
	EXPECT_EQ(coveredCells(terrain,512),14 * 256 * 256);
	// rough ground: patches of every level beside far leaves
	fractal(terrain,11);
	terrain.update();
	terrain.setThreshold(0.05f);
	camera.clip(terrain);
	terrain.resetDraw();
	terrain.render();
	expectSound(terrain,"rough row of leaves");
}

TEST(TerrainLod, CoarsestLeafBesideFinerOnes) {
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(1025,257,1.0f,10.0f));
	terrain.setLodDistance(1.0f);
	Camera camera(vec3(512.0f,128.0f,4000.0f),vec3(512.0f,129.0f,0.0f));
	camera.clip(terrain);
	for(int col = 0; col < 4; col++) EXPECT_EQ(terrain.get_surface(col,0)->lods[0],8);
	terrain.render();
	EXPECT_EQ(terrain.triangles.size(),8u);
	// the middle leaf next to a neighbour of LOD 6 passes through five points
	terrain.get_surface(0,0)->lods[0] = 6;
	terrain.resetDraw();
	terrain.render();
	expectSound(terrain,"8 beside 6");
	std::set<int> west;
	for(const Triangle &t : terrain.triangles) {
		for(int k = 0; k < 3; k++) if(t.x[k] == 256) west.insert(t.y[k]);
	}
	EXPECT_EQ(west,(std::set<int>{ 0, 64, 128, 192, 256 }));
}

TEST(TerrainLod, HolesDropTheirFourCells) {
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(257,257,1.0f,10.0f));
	terrain.setHole(100,100,1);
	terrain.update();
	Camera camera(vec3(128.0f,128.0f,400.0f),vec3(128.0f,129.0f,0.0f));
	camera.clip(terrain);
	EXPECT_EQ(terrain.get_surface(0,0)->patches[6 * 16 + 6].lods[0],0);
	terrain.render();
	Coverage cover = coverage(terrain.triangles);
	EXPECT_EQ(cover.covered(),256 * 256 - 4);
	for(int y = 99; y <= 100; y++) for(int x = 99; x <= 100; x++) EXPECT_EQ(cover.at(x,y),0);
	expectSound(terrain,"hole");
}

TEST(TerrainLod, ShadowSlotLeavesTheMainSlot) {
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(513,513,1.0f,60.0f));
	fractal(terrain,3);
	terrain.update();
	Camera main(vec3(50.0f,50.0f,40.0f),vec3(300.0f,300.0f,0.0f));
	main.clip(terrain);
	terrain.render();
	std::vector<std::vector<int>> drawn = sorted(terrain.triangles);
	terrain.setLodIndex(1);
	Camera shadow(vec3(256.0f,256.0f,900.0f),vec3(256.0f,257.0f,0.0f));
	shadow.clip(terrain);
	terrain.resetDraw();
	terrain.render();
	EXPECT_NE(sorted(terrain.triangles),drawn);
	terrain.setLodIndex(0);
	terrain.resetDraw();
	terrain.render();
	EXPECT_EQ(sorted(terrain.triangles),drawn);
}

TEST(TerrainLod, LimitedDrawsAndRefusedArrays) {
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(513,513,1.0f,10.0f));
	Camera camera(vec3(256.0f,256.0f,900.0f),vec3(256.0f,257.0f,0.0f));
	camera.clip(terrain);
	terrain.render(BoundSphere(vec3(10.0f,10.0f,0.0f),5.0f));
	EXPECT_EQ(terrain.getNumDips(),1);
	terrain.resetDraw();
	terrain.render(BoundBox(vec3(300.0f,10.0f,-1.0f),vec3(400.0f,400.0f,1.0f)));
	EXPECT_EQ(terrain.getNumDips(),2);
	terrain.refuse = true;
	terrain.resetDraw();
	EXPECT_EQ(terrain.render(),0);
	EXPECT_EQ(terrain.ends,(std::vector<int>{ 0, 0, 0, 0 }));
}

TEST(TerrainLod, BuffersAndHeightsAge) {
	Folder folder;
	std::string name = folder.file("t");
	{
		RecordingTerrain source;
		ASSERT_TRUE(source.create(257,257,1.0f,10.0f));
		source.setHeight(1,1,1.0f);
		ASSERT_EQ(source.save(name.c_str()),1);
	}
	RecordingTerrain terrain;
	ASSERT_EQ(terrain.load(name.c_str()),1);
	Camera camera(vec3(128.0f,128.0f,400.0f),vec3(128.0f,129.0f,0.0f));
	camera.clip(terrain);
	TerrainSurface *leaf = terrain.get_surface(0,0);
	ASSERT_NE(leaf->vertex_buffer,-1);
	for(int i = 0; i < 128; i++) terrain.update();
	EXPECT_NE(leaf->vertex_buffer,-1);
	terrain.update();
	EXPECT_EQ(leaf->vertex_buffer,-1);
	EXPECT_EQ(terrain.removed.size(),1u);
	// heights read at some frame go 513 updates later, unless edited
	terrain.getHeight(0,0);
	ASSERT_NE(leaf->heights,nullptr);
	for(int i = 0; i < 512; i++) terrain.update();
	EXPECT_NE(leaf->heights,nullptr);
	terrain.update();
	EXPECT_EQ(leaf->heights,nullptr);
	terrain.setHeight(2,2,1.0f);
	for(int i = 0; i < 600; i++) terrain.update();
	EXPECT_NE(leaf->heights,nullptr);
	// an edit makes the buffer stale: removed by update, made by clip
	camera.clip(terrain);
	int before = (int)terrain.created.size();
	terrain.setHeight(3,3,2.0f);
	terrain.update();
	EXPECT_EQ(leaf->vertex_buffer,-1);
	camera.clip(terrain);
	EXPECT_EQ((int)terrain.created.size(),before + 1);
	// a lost device forgets the buffers and tells the material
	terrain.destroy();
	EXPECT_EQ(leaf->vertex_buffer,-1);
	EXPECT_EQ(terrain.material.destroyed,1);
}

TEST(TerrainLod, MorphHeights) {
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(257,257,1.0f,65535.0f));
	// a ramp in x: every coarser mesh keeps the ramp
	for(int x = 0; x < 257; x++) for(int y = 0; y < 3; y++) terrain.setHeight(x,y,(float)(x * 100));
	terrain.setHeight(1,1,1000.0f);
	Camera camera(vec3(128.0f,128.0f,400.0f),vec3(128.0f,129.0f,0.0f));
	camera.clip(terrain);
	const std::vector<Terrain::RenderVertex> &v = terrain.buffers.at(terrain.get_surface(0,0)->vertex_buffer);
	EXPECT_EQ(v[0 * 257 + 3].h0,300);
	EXPECT_EQ(v[0 * 257 + 3].h1,300);
	EXPECT_EQ(v[0 * 257 + 3].w,4096);
	// (1, 1) lies off the step-2 grid in both: the diagonal's mean of (0, 0) and (2, 2)
	EXPECT_EQ(v[1 * 257 + 1].h0,1000);
	EXPECT_EQ(v[1 * 257 + 1].h1,(0 + 200) >> 1);
	// (2, 0) is on the step-2 grid: its step-4 height is the mean of (0, 0) and (4, 0)
	EXPECT_EQ(v[2].h1,200);
	EXPECT_EQ(v[2].h2,200);
	// the error of the patch at level 0 is the point that moves most
	const TerrainPatch &patch = terrain.get_surface(0,0)->patches[0];
	EXPECT_FLOAT_EQ(patch.errors[0].x,1.0f);
	EXPECT_FLOAT_EQ(patch.errors[0].y,1.0f);
	EXPECT_LT(patch.flat_levels,4);
}
