// Water planes on the do-nothing back end: the shared grids, the wave
// height and its signs, the waves and the shaders' phases across midnight,
// the sort order above and under the water, the volume polygons where the
// frustum meets the water, drawing that restores the cull mode and skips
// water out of view, and persistence.

#include <math.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "game/Game.h"
#include "mesh/MeshDynamic.h"
#include "objects/water/ObjectWater.h"
#include "objects/water/ObjectWaterMesh.h"
#include "render/RenderState.h"
#include "render/renderer/RenderRenderer.h"
#include "math/Transform.h"
#include "common/LogCapture.h"
#include "objects/ObjectMeshFixture.h"
#include "objects/ParameterShader.h"

using namespace objects_test;

namespace {

// the midnights the water tests cross: the first day's, the tenth and the eleventh
const double water_midnights[] = { 86400.0, 864000.0, 950400.0 };

// waves of all kinds: time alone, along x and y, fast and slow
const vec4 water_midnight_waves[4] = {
	vec4(0.0f,0.0f,1.3f,0.5f), vec4(0.2f,0.1f,1.2f,0.05f), vec4(-0.15f,0.3f,0.9f,0.03f), vec4(1.0f,0.0f,4.0f,0.1f),
};

class ObjectWaterTest : public ObjectMeshFixture {
	protected:
		void view(const vec3 &eye,const vec3 &target,const vec3 &up) {
			render->getRenderer()->setProjection(perspective(90.0f,1.0f,0.1f,100.0f));
			render->getRenderer()->setModelview(lookAt(eye,target,up));
		}
		MeshDynamic *mesh(int mode,const char *name,int attribute_size) {
			keep = manager->createMeshDynamic(mode,name);
			MeshDynamic *m = keep.get();
			const MeshDynamic::Attribute a[] = { { 0, MeshDynamic::TYPE_FLOAT, attribute_size, 4 } };
			if(m && m->getNumVertexAttributes() != 1) m->setVertexFormat(a,1);
			return m;
		}
		void TearDown() override {
			keep = RenderManagedPtr<MeshDynamic>();
			ObjectMeshFixture::TearDown();
		}
		RenderManagedPtr<MeshDynamic> keep;
};

// a plane and a mesh in place on the midnight waves, and a game clock
class ObjectWaterMidnightTest : public ObjectWaterTest {
	protected:
		void SetUp() override {
			ObjectWaterTest::SetUp();
			engine.game = &game;
			plane.reset(new ObjectWater());
			mesh.reset(new ObjectWaterMesh());
			plane->setWorldTransform(mat4_identity);
			mesh->setWorldTransform(mat4_identity);
			for(int i = 0; i < 4; i++) {
				plane->setWave(i,water_midnight_waves[i]);
				mesh->setWave(i,water_midnight_waves[i]);
			}
		}
		void TearDown() override {
			// a test's own program goes with it
			render->getState()->setShader(nullptr);
			plane.reset();
			mesh.reset();
			ObjectWaterTest::TearDown();
		}
		Game game;
		std::unique_ptr<ObjectWater> plane;
		std::unique_ptr<ObjectWaterMesh> mesh;
};

int bits(int mask) {
	int n = 0;
	for(; mask; mask &= mask - 1) n++;
	return n;
}

TEST_F(ObjectWaterTest,Grids) {
	struct Case { int n, vertices, indices; float last; } cases[] = {
		{ 128, 16641, 98304, 128.0f / 127.0f },
		{ 32, 1089, 6144, 32.0f / 31.0f },
	};
	for(const Case &c : cases) {
		MeshDynamic *m = mesh(0,"grid",2);
		ObjectWater::create_grid(m,c.n);
		EXPECT_EQ(m->getNumVertex(),c.vertices);
		EXPECT_EQ(m->getNumIndices(),c.indices);
		const float *v = (const float*)m->getVertex();
		EXPECT_FLOAT_EQ(v[c.n * 2],c.last);
		EXPECT_FLOAT_EQ(v[c.n * 2 + 1],0.0f);
		EXPECT_EQ(m->getIndices()[2],c.n + 1);
		keep = RenderManagedPtr<MeshDynamic>();
	}
}

TEST_F(ObjectWaterTest,HeightAndBounds) {
	Game game;
	engine.game = &game;
	ObjectWater water;
	water.setWorldTransform(mat4_identity);
	EXPECT_FLOAT_EQ(water.getHeight(vec3(3.0f,4.0f,2.5f)),2.5f);
	EXPECT_FLOAT_EQ(water.getBoundBox().getMax().z,0.0f);
	water.setWave0(vec4(0.0f,1.0f,1.0f,1.0f));
	water.setWave2(vec4(1.0f,0.0f,2.0f,-0.5f));
	EXPECT_FLOAT_EQ(water.getBoundBox().getMax().z,1.5f);
	water.setWave2(vec4(0.0f,0.0f,0.0f,0.0f));
	struct Case { float y, t; } cases[] = { { 0.5f, 0.0f }, { 0.0f, 0.25f }, { 1.5f, 2.0f } };
	for(const Case &c : cases) {
		game.setTime(c.t);
		// the y term carries a minus sign
		EXPECT_NEAR(water.getHeight(vec3(0.0f,c.y,0.0f)),-sinf(-c.y + c.t),1e-5f) << c.y << " " << c.t;
	}
	// a point on the waved surface
	game.setTime(0.3f);
	float z = sinf(-0.7f + 0.3f);
	EXPECT_NEAR(water.getHeight(vec3(0.0f,0.7f,z)),0.0f,1e-5f);
	engine.game = nullptr;
	EXPECT_EQ(water.getSurfaceName(2),nullptr);
	EXPECT_EQ(water.getNumTriangles(2),0);
}

/* After long uptimes the waves still move with the frames: 2.5 s later the
 * surface at y stands where it stood at y - 2.5 (a wave (0, 1, 1, 1) lifts
 * by -sin(t - y)), for the plane and the mesh alike.
 */
TEST_F(ObjectWaterTest,WavesMoveAfterLongUptimes) {
	Game game;
	engine.game = &game;
	ObjectWater plane;
	ObjectWaterMesh mesh;
	Object *waters[] = { &plane, &mesh };
	plane.setWave0(vec4(0.0f,1.0f,1.0f,1.0f));
	mesh.setWave0(vec4(0.0f,1.0f,1.0f,1.0f));
	auto height = [&](int i,float y) {
		return (i == 0) ? plane.getHeight(vec3(0.0f,y,0.0f)) : mesh.getHeight(vec3(0.0f,y,0.0f));
	};
	const double uptimes[] = { 36000.0, 131072.0, 864000.0 };
	for(double uptime : uptimes) {
		for(int i = 0; i < 2; i++) {
			waters[i]->setWorldTransform(mat4_identity);
			game.setTime(uptime + 0.1);
			game.setIFps(1.0f / 144.0f);
			float before = height(i,-2.5f);
			for(int f = 0; f < 360; f++) game.update();
			EXPECT_NEAR(height(i,0.0f),before,2.5e-3f) << uptime << " s, water " << i;
		}
	}
	engine.game = nullptr;
}

/* Across midnight, on the first day and after ten, the surface at a point
 * moves on each frame of 1/240 s by no more than the waves' top speed allows
 * and stays on the waves of the whole game time, for the plane and the mesh.
 * The time within the day jumped each wave's phase there by 86400 f: the
 * wave (0, 0, 1.3, 0.5) by 1.78 rad, the height by up to 0.49.
 */
TEST_F(ObjectWaterMidnightTest,WavesRunOnAcrossMidnight) {
	double speed = 0.0;
	for(const vec4 &w : water_midnight_waves) speed += fabs((double)w.w * w.z);
	const vec3 point(1.5f,-2.0f,0.25f);
	auto analytic = [&](double t) {
		double h = 0.0;
		for(const vec4 &w : water_midnight_waves) h += w.w * sin(((double)w.x * point.x - (double)w.y * point.y + t) * w.z);
		return point.z - h;
	};
	const float ifps = 1.0f / 240.0f;
	for(double midnight : water_midnights) {
		for(int i = 0; i < 2; i++) {
			SCOPED_TRACE(std::to_string(midnight) + " s, " + (i ? "mesh" : "plane"));
			auto height = [&]() { return (i == 0) ? plane->getHeight(point) : mesh->getHeight(point); };
			game.setTime(midnight - 1.0);
			game.setIFps(ifps);
			float last = height();
			double worst_step = 0.0, worst_off = 0.0;
			for(int f = 0; f < 480; f++) {
				game.update();
				float h = height();
				worst_step = std::max(worst_step,fabs((double)h - last));
				worst_off = std::max(worst_off,fabs(h - analytic(game.getTime())));
				last = h;
			}
			EXPECT_GT(game.getTime(),midnight + 0.99);
			EXPECT_LE(worst_step,speed * ifps + 1e-5);
			EXPECT_LT(worst_off,1e-5);
		}
	}
}

/* The shaders get each wave's time term f t wrapped to one turn, from the
 * whole game time: just before, at and after midnight, on the first day and
 * after ten, the plane and the mesh hand on fmod(f t, 2 pi).
 */
TEST_F(ObjectWaterMidnightTest,ShadersGetPhasesOfTheWholeTime) {
	Chain chain;
	chain.add(plane.get(),0);
	chain.add(mesh.get(),0);
	view(vec3(0.0f,0.0f,2.0f),vec3(10.0f,0.0f,0.0f),vec3(0.0f,0.0f,1.0f));
	ParameterShader shader({ "s_water_waves", "s_water_time", "s_water_phases" });
	render->getState()->setShader(&shader);
	const double offsets[] = { -0.5, -1.0 / 240.0, 0.0, 1.0 / 240.0, 0.5 };
	for(double midnight : water_midnights) {
		for(double offset : offsets) {
			double t = midnight + offset;
			game.setTime(t);
			for(int k = 0; k < 2; k++) {
				SCOPED_TRACE(std::to_string(t) + " s, " + (k ? "mesh" : "plane"));
				shader.values.clear();
				EXPECT_EQ(k ? mesh->render(4,chain.records[1]) : plane->render(4,chain.records[0]),1);
				const std::vector<float> &phases = shader.values["s_water_phases"];
				ASSERT_EQ(phases.size(),4u);
				// past each one's own parameters, clear of the plane's volume
				EXPECT_EQ(shader.slots["s_water_phases"],k ? 178 : 179);
				for(int i = 0; i < 4; i++) {
					double expected = fmod(t * water_midnight_waves[i].z,2.0 * M_PI);
					EXPECT_NEAR(remainder(phases[i] - expected,2.0 * M_PI),0.0,1e-5) << "wave " << i;
				}
			}
		}
	}
}

TEST_F(ObjectWaterTest,OrderAboveAndUnder) {
	ObjectWater water;
	water.setWorldTransform(mat4_identity);
	struct Case { float z; int surface0, surface1; } cases[] = {
		{ 5.0f, 0, -1 },
		{ 0.0f, 0, -1 },
		{ -5.0f, 1000000, 1000001 },
	};
	for(const Case &c : cases) {
		view(vec3(0.0f,0.0f,c.z),vec3(10.0f,0.0f,c.z),vec3(0.0f,0.0f,1.0f));
		EXPECT_EQ(water.getOrder(vec3(0.0f),0),c.surface0) << c.z;
		EXPECT_EQ(water.getOrder(vec3(0.0f),1),c.surface1) << c.z;
		EXPECT_EQ(water.getOrder(vec3(0.0f),2),0) << c.z;
	}
}

TEST_F(ObjectWaterTest,VolumePolygons) {
	ObjectWater water;
	water.setWorldTransform(mat4_identity);
	struct Case { const char *name; float z; int polygons; } cases[] = {
		{ "near plane half under, camera above", 0.05f, 2 },
		{ "near plane half under, camera under", -0.05f, 1 },
		{ "camera deep under", -5.0f, 1 },
		{ "camera high above, looking level", 5.0f, 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		view(vec3(0.0f,0.0f,c.z),vec3(10.0f,0.0f,c.z),vec3(0.0f,0.0f,1.0f));
		ObjectWater::Frame f;
		ASSERT_EQ(water.get_frame(f),1);
		EXPECT_FLOAT_EQ(f.d,c.z);
		MeshDynamic *m = mesh(1,"volume",4);
		m->clearVertex();
		m->clearIndices();
		ObjectWater::create_volume(m,f.iviewprojection,f.plane);
		int mask = ObjectWater::create_points(f.iviewprojection,f.plane,nullptr,nullptr);
		int vertices = m->getNumVertex();
		if(c.polygons == 2) {
			// the under-water part of the near rectangle, then the water in view
			EXPECT_EQ(vertices,4 + bits(mask));
			EXPECT_EQ(m->getNumIndices(),3 * (2 + bits(mask) - 2));
		} else {
			EXPECT_GE(vertices,3);
			EXPECT_EQ(m->getNumIndices(),3 * (vertices - 2));
		}
		// every point lies on the water or under it
		const float *v = (const float*)m->getVertex();
		for(int i = 0; i < vertices; i++) EXPECT_LE(v[i * 4 + 2] + c.z,1e-3f) << i;
	}
}

TEST_F(ObjectWaterTest,DrawingKeepsTheCullMode) {
	ObjectWater water;
	water.setWorldTransform(mat4_identity);
	Chain chain;
	chain.add(&water,0);
	chain.add(&water,1);
	RenderState *state = render->getState();
	struct Case { const char *name; vec3 eye, target, up; int dips; } cases[] = {
		{ "looking at the water", vec3(0.0f,0.0f,2.0f), vec3(10.0f,0.0f,0.0f), vec3(0.0f,0.0f,1.0f), 2 },
		{ "looking up far above", vec3(0.0f,0.0f,10.0f), vec3(0.0f,0.0f,20.0f), vec3(0.0f,1.0f,0.0f), 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		view(c.eye,c.target,c.up);
		state->setPolygonCull(2);
		int dips = render->getNumDips();
		EXPECT_EQ(water.render(4,chain.records[0]),1);
		EXPECT_EQ(water.render(4,chain.records[1]),1);
		EXPECT_EQ(render->getNumDips() - dips,c.dips);
		EXPECT_EQ(state->getPolygonCull(),2);
	}
	RenderManagedPtr<MeshDynamic> high = manager->createMeshDynamic(0,"object_water_surface_high");
	EXPECT_EQ(high.get()->getNumVertex(),16641);
	// the deferred pass draws the low grid
	view(vec3(0.0f,0.0f,2.0f),vec3(10.0f,0.0f,0.0f),vec3(0.0f,0.0f,1.0f));
	water.render(1,chain.records[0]);
	RenderManagedPtr<MeshDynamic> low = manager->createMeshDynamic(0,"object_water_surface_low");
	EXPECT_EQ(low.get()->getNumVertex(),1089);
}

TEST_F(ObjectWaterTest,Persistence) {
	ObjectWater water;
	water.setWave1(vec4(1.0f,2.0f,3.0f,4.0f));
	Xml xml("node");
	ASSERT_EQ(water.saveWorld(&xml),1);
	for(const char *k : { "wave_0", "wave_1", "wave_2", "wave_3" }) EXPECT_NE(xml.isChild(k),0) << k;
	ObjectWater loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	EXPECT_EQ(loaded.getWave1().w,4.0f);
	EXPECT_FLOAT_EQ(loaded.getBoundBox().getMax().z,4.0f);
	// no wave children: the waves stay
	Xml empty("node");
	ASSERT_EQ(loaded.loadWorld(&empty),1);
	EXPECT_EQ(loaded.getWave1().z,3.0f);
	Buffer buffer;
	ASSERT_EQ(loaded.saveState(buffer),1);
	buffer.seekSet(0);
	ObjectWater restored;
	ASSERT_EQ(restored.restoreState(buffer),1);
	std::unique_ptr<Node> copy(restored.clone());
	EXPECT_EQ(static_cast<ObjectWater*>(copy.get())->getWave1().y,2.0f);
	std::unique_ptr<Node> made(Node::createNode("ObjectWater"));
	ASSERT_NE(made,nullptr);
	Buffer cut;
	cut.write(buffer.getData(),1,30);
	cut.seekSet(0);
	int ret = -1;
	test_common::logOf([&] { ret = restored.restoreState(cut); });
	EXPECT_EQ(ret,0);
}

} // namespace
