// Sky objects on the do-nothing back end: the shared clouds, the sun from
// the first scattering world light, the surface materials forced each
// frame, the density scroll, persistence, the dome, the cloud slices and
// their clipping, the shadow quad and the scattering inputs.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "game/Game.h"
#include "game/PropertyManager.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "mesh/MeshDynamic.h"
#include "objects/sky/Clouds.h"
#include "objects/sky/ObjectSky.h"
#include "objects/sky/SkyScattering.h"
#include "physics/Physics.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/renderer/RenderRenderer.h"
#include "world/lights/LightWorld.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"
#include "common/LogCapture.h"
#include "common/PassFlags.h"
#include "objects/ObjectMeshFixture.h"
#include "objects/ParameterShader.h"

using namespace objects_test;

namespace {

// a root whose scattering a test switches
class SkyRender : public TestRender {
	public:
		int getScattering() const override { return scattering; }
		int scattering = 1;
};

using test_common::PassFlags;

// Replaces the base fixture's render with one whose scattering can be switched, adds the engine
// parts a sky uses and loads a small material library. Each test gets its own world and its own
// managers.
class ObjectSkyTest : public ObjectMeshFixture {
	protected:
		void SetUp() override {
			ObjectMeshFixture::SetUp();
			// The base SetUp has already made a render, which has to go before the new one takes
			// its place. The fixture's pointer and the engine's must then name the same object.
			delete render;
			sky_render = new SkyRender();
			render = sky_render;
			engine.render = render;
			engine.physics = new Physics();
			engine.property_manager = new PropertyManager();
			engine.material_manager = new MaterialManager();
			engine.world = new World();
			engine.game = &game;
			for(const char *name : { "sky.vert", "sky.frag" }) {
				FILE *f = fopen(path(name).c_str(),"wb");
				ASSERT_NE(f,nullptr);
				fputs("void main() { }\n",f);
				fclose(f);
			}
			// the material's own image, which the clouds' volume replaces
			Image volume;
			ASSERT_EQ(volume.create2D(1,1),1);
			ASSERT_EQ(volume.save(path("sky_volume.tga").c_str()),1);
			std::string lib = path("sky.mat");
			FILE *file = fopen(lib.c_str(),"wb");
			ASSERT_NE(file,nullptr);
			// "sky" carries the states and the volume texture that the sky object drives. "bare"
			// has none of them, and the tests use it to keep the simulation from being made.
			std::string text = std::string("<materials version=\"1.05\">\n"
				"<material name=\"sky\">\n"
				" <state name=\"surface\">0</state>\n"
				" <state name=\"inscattering\">0</state>\n"
				" <state name=\"reflection\">0</state>\n"
				" <texture name=\"volume\" unit=\"0\">" + path("sky_volume.tga") + "</texture>\n"
				" <shader pass=\"ambient\" object=\"sky\" reflection_defines=\"NO_REFLECTION,REFLECTION\" vertex=\"" + path("sky.vert") + "\" fragment=\"" + path("sky.frag") + "\"/>\n"
				"</material>\n"
				"<material name=\"bare\"/>\n"
				"</materials>\n");
			fputs(text.c_str(),file);
			fclose(file);
			ASSERT_EQ(engine.material_manager->load(lib.c_str()),1);
		}
		// The world goes before the managers, so its nodes are gone by the time the materials they
		// use are deleted. The game is a member of the fixture and is only unlinked.
		void TearDown() override {
			PassFlags::set(render->getRenderer(),0,0);
			render->getState()->setShader(nullptr);
			delete engine.world;
			engine.world = nullptr;
			delete engine.material_manager;
			engine.material_manager = nullptr;
			delete engine.property_manager;
			delete engine.physics;
			engine.game = nullptr;
			ObjectMeshFixture::TearDown();
		}
		void view(const vec3 &eye,const vec3 &target,const vec3 &up,float zfar = 1000.0f) {
			render->getRenderer()->setProjection(perspective(90.0f,1.0f,0.5f,zfar));
			render->getRenderer()->setModelview(lookAt(eye,target,up));
		}
		// Tests call this after adding or deleting a light, so that the world's spatial structure
		// knows of the change when the sky next looks for one.
		static void settle() { engine.world->getSpatial()->update(); }
		static int state(Material *m,const char *name) { return m->getState(m->findState(name)); }
		Game game;
		SkyRender *sky_render = nullptr;
};

TEST_F(ObjectSkyTest,SurfacesOrdersAndSettings) {
	ObjectSky sky;
	// The fourth entry is past the last surface: its name is null and its order 0. The dome sorts
	// one place before the clouds, and the shadow far after both.
	const char *names[] = { "sphere", "clouds", "shadow", nullptr };
	const int orders[] = { -1000001, -1000000, 1000000, 0 };
	for(int i = 0; i < 4; i++) {
		EXPECT_EQ(sky.getSurfaceName(i) ? std::string(sky.getSurfaceName(i)) : std::string("null"),names[i] ? names[i] : "null") << i;
		EXPECT_EQ(sky.getOrder(vec3(1.0f,2.0f,3.0f),i),orders[i]) << i;
		EXPECT_EQ(sky.getNumTriangles(i),0);
	}
	EXPECT_EQ(sky.getNumSurfaces(),3);
	EXPECT_EQ(sky.isWorldRender(),1);
	EXPECT_EQ(sky.getBoundBox(2).getMax().x,1e8f);
	EXPECT_EQ(sky.getSize(),vec3(8000.0f,8000.0f,1000.0f));
	// NaN compares false with both bounds, so a plain clamp could let it through; it has to end as
	// 0.
	struct Case { float in, out; } clamps[] = { { -1.0f, 0.0f }, { 0.25f, 0.25f }, { 3.0f, 1.0f }, { NAN, 0.0f } };
	for(const Case &c : clamps) {
		sky.setHumidity(c.in);
		sky.setTransition(c.in);
		sky.setExtinction(c.in);
		EXPECT_EQ(sky.getHumidity(),c.out);
		EXPECT_EQ(sky.getTransition(),c.out);
		EXPECT_EQ(sky.getExtinction(),c.out);
	}
	sky.setSize(vec3(-5.0f,10.0f,0.0f));
	EXPECT_EQ(sky.getSize(),vec3(0.0f,10.0f,0.0f));
	std::unique_ptr<Node> made(Node::createNode("ObjectSky"));
	ASSERT_NE(made,nullptr);
	EXPECT_EQ(made->getType(),Node::OBJECT_SKY);
}

// The clouds are made with the first sky and go with the last one, so the end of b leaves them
// alone while a lives. The pointer exists before the simulation does: isCreated stays false until
// create_clouds gives the clouds their fixed size.
TEST_F(ObjectSkyTest,SharedCloudsLiveWithTheSkies) {
	EXPECT_EQ(ObjectSky::getClouds(),nullptr);
	{
		ObjectSky a;
		Clouds *clouds = ObjectSky::getClouds();
		ASSERT_NE(clouds,nullptr);
		EXPECT_FALSE(clouds->isCreated());
		{
			ObjectSky b;
			EXPECT_EQ(ObjectSky::getClouds(),clouds);
		}
		EXPECT_EQ(ObjectSky::getClouds(),clouds);
		ObjectSky::create_clouds();
		EXPECT_EQ(clouds->getWidth(),128);
		EXPECT_EQ(clouds->getDepth(),16);
		EXPECT_EQ(clouds->getNumLayers(),64);
	}
	EXPECT_EQ(ObjectSky::getClouds(),nullptr);
}

TEST_F(ObjectSkyTest,SunAndSurfaceMaterials) {
	ObjectSky *sky = new ObjectSky();
	// One material goes on all three surfaces; getMaterialInherit then gives each surface its own
	// version, which is why their states can differ below.
	for(int i = 0; i < 3; i++) sky->setMaterial("sky",i);
	settle();
	struct Case { const char *name; int light, scatters, render_scattering, skip; int flag; vec3 sun; };
	const mat4 tilted = rotateX(-60.0f);
	// The sun is the light's z axis, the third column of its transform; tilted by 60 degrees its z
	// part is 0.5. Without a scattering light the sky falls back to straight up.
	const vec3 tilted_z = normalize(tilted.getColumn3(2));
	// In the last two rows the flag drops to 0 but the sun still follows the light: the render's
	// switch and the skip variable turn off the scattering, not the direction.
	const Case cases[] = {
		{ "no light", 0, 0, 1, 0, 0, vec3(0.0f,0.0f,1.0f) },
		{ "a light without scattering", 1, 0, 1, 0, 0, vec3(0.0f,0.0f,1.0f) },
		{ "a scattering light", 1, 1, 1, 0, 1, tilted_z },
		{ "render without scattering", 1, 1, 0, 0, 0, tilted_z },
		{ "skipped scattering", 1, 1, 1, 1, 0, tilted_z },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LightWorld *light = nullptr;
		if(c.light) {
			light = new LightWorld();
			light->setScattering(c.scatters);
			light->setWorldTransform(tilted);
			settle();
		}
		sky_render->scattering = c.render_scattering;
		render_skip_scattering.set(c.skip);
		engine.frame++;
		sky->update(0.1f);
		// Put back right after the update, so the variable can't leak into the next case or
		// another test.
		render_skip_scattering.set(0);
		EXPECT_EQ(sky->getScattering(),c.flag);
		EXPECT_NEAR(length(sky->getSunDirection() - c.sun),0.0f,1e-5f);
		Material *m0 = sky->getMaterialInherit(0);
		Material *m1 = sky->getMaterialInherit(1);
		Material *m2 = sky->getMaterialInherit(2);
		// The update writes these states itself, so the zeros in the library don't last: each
		// surface gets its own index, and the shadow gets no inscattering even when the flag is 1.
		EXPECT_EQ(state(m0,"surface"),0);
		EXPECT_EQ(state(m1,"surface"),1);
		EXPECT_EQ(state(m2,"surface"),2);
		EXPECT_EQ(state(m0,"inscattering"),c.flag);
		EXPECT_EQ(state(m1,"inscattering"),c.flag);
		EXPECT_EQ(state(m2,"inscattering"),0);
		EXPECT_EQ(m0->getUpSample(),0);
		EXPECT_EQ(m0->getPostScattering(),1);
		EXPECT_EQ(m1->getTwoSided(),1);
		EXPECT_EQ(m1->getPostScattering(),1);
		EXPECT_EQ(m2->getPostScattering(),0);
		EXPECT_EQ(m0->getBlendSrcFunc(),RENDER_BLEND_SRC_ALPHA);
		EXPECT_EQ(m1->getBlendDestFunc(),RENDER_BLEND_ONE_MINUS_SRC_ALPHA);
		// Source zero and destination source alpha multiply what is already drawn by the shadow's
		// alpha: 0.7 leaves 70 percent of the colour and adds nothing.
		EXPECT_EQ(m2->getBlendSrcFunc(),RENDER_BLEND_ZERO);
		EXPECT_EQ(m2->getBlendDestFunc(),RENDER_BLEND_SRC_ALPHA);
		delete light;
		settle();
	}
	delete sky;
}

TEST_F(ObjectSkyTest,CloudsAdvanceScrollAndFreeze) {
	ObjectSky *sky = new ObjectSky();
	sky->setMaterial("bare",1);
	// The scroll is velocity * time / size: three seconds give 10 * 3 / 100 = 0.3 in x and 10 * 3
	// / 50 = 0.6 in y. It runs even while the simulation is not made.
	sky->setSize(vec3(100.0f,50.0f,0.0f));
	sky->setDensityVelocity(vec3(10.0f,10.0f,10.0f));
	// no "volume" texture: the simulation is never made
	for(int i = 0; i < 3; i++) {
		engine.frame++;
		sky->update(1.0f);
	}
	EXPECT_FALSE(ObjectSky::getClouds()->isCreated());
	// a size of 0 scrolls nothing along its axis
	EXPECT_FLOAT_EQ(sky->getDensityOffset().x,0.3f);
	EXPECT_FLOAT_EQ(sky->getDensityOffset().y,0.6f);
	EXPECT_EQ(sky->getDensityOffset().z,0.0f);
	
	sky->setMaterial("sky",1);
	for(int i = 0; i < 7; i++) {
		engine.frame++;
		sky->update(0.5f);
	}
	Clouds *clouds = ObjectSky::getClouds();
	ASSERT_TRUE(clouds->isCreated());
	EXPECT_EQ(clouds->getStep(),1);
	EXPECT_EQ(clouds->getHumidity(),sky->getHumidity());
	// a disabled clouds surface freezes the scroll and the simulation
	sky->setEnabled(0,1);
	vec3 offset = sky->getDensityOffset();
	for(int i = 0; i < 7; i++) {
		engine.frame++;
		sky->update(0.5f);
	}
	EXPECT_EQ(sky->getDensityOffset(),offset);
	EXPECT_EQ(clouds->getStep(),1);
	delete sky;
}

TEST_F(ObjectSkyTest,WorldXmlAndState) {
	ObjectSky sky;
	sky.setSize(vec3(10.0f,20.0f,30.0f));
	sky.setHumidity(0.5f);
	sky.setDensityVelocity(vec3(1.0f,2.0f,3.0f));
	sky.setDensityLayer(7);
	Xml xml("node");
	ASSERT_EQ(sky.saveWorld(&xml),1);
	for(const char *k : { "size", "humidity", "transition", "extinction", "density_velocity", "density_layer" }) EXPECT_NE(xml.isChild(k),0) << k;
	EXPECT_EQ(xml.isChild("density_image"),0);
	ObjectSky loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	EXPECT_EQ(loaded.getSize(),vec3(10.0f,20.0f,30.0f));
	EXPECT_EQ(loaded.getHumidity(),0.5f);
	EXPECT_EQ(loaded.getDensityLayer(),7);
	std::unique_ptr<Node> copy(loaded.clone());
	EXPECT_EQ(static_cast<ObjectSky*>(copy.get())->getDensityVelocity().y,2.0f);
	
	// without the simulation: the flag 0 keeps the name, loads nothing
	Buffer plain;
	ASSERT_EQ(sky.saveState(plain),1);
	plain.seekSet(0);
	Buffer named;
	{
		// the same state with a name of a file that does not exist
		ObjectSky other;
		other.setDensityVelocity(vec3(1.0f,2.0f,3.0f));
		// A failed load leaves the name empty rather than keeping the one that did not work.
		// Setting an empty name is no error and just means no image.
		std::string log = test_common::logOf([&] { EXPECT_EQ(other.setDensityImageName("missing.dds"),0); });
		EXPECT_NE(log.find("ObjectSky::setDensityImage(): can't load \"missing.dds\""),std::string::npos) << log;
		EXPECT_STREQ(other.getDensityImageName(),"");
		EXPECT_EQ(other.setDensityImageName(""),1);
	}
	ObjectSky restored;
	ASSERT_EQ(restored.restoreState(plain),1);
	EXPECT_EQ(restored.getSize(),vec3(10.0f,20.0f,30.0f));
	EXPECT_EQ(restored.getDensityLayer(),7);
	
	// with the simulation: its state rides along
	ObjectSky::create_clouds();
	Clouds *clouds = ObjectSky::getClouds();
	clouds->setSeed(1234);
	// Nine calls are one whole step and two phases more, so the saved state is caught inside a
	// step.
	for(int i = 0; i < 9; i++) clouds->update(0.1f);
	Buffer full;
	ASSERT_EQ(sky.saveState(full),1);
	full.seekSet(0);
	unsigned int seed = clouds->getSeed();
	int phase = clouds->getPhase();
	clouds->setSeed(1);
	ASSERT_EQ(restored.restoreState(full),1);
	EXPECT_EQ(clouds->getSeed(),seed);
	EXPECT_EQ(clouds->getPhase(),phase);
	
	// cut streams and a clouds state that does not fit
	struct Case { const char *name; size_t length; const char *message; };
	// The first six floats take 24 bytes, so 20 ends inside the last of them. The sky's own fields
	// end at byte 58, so 80 ends 22 bytes into the clouds state, still inside its header.
	const Case cases[] = {
		{ "cut in the settings", 20, "ObjectSky::restoreState(): can't read state" },
		{ "cut in the clouds", 80, "ObjectSky::restoreState(): can't restore clouds state" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Buffer cut;
		cut.write(full.getData(),1,(unsigned int)c.length);
		cut.seekSet(0);
		int ret = -1;
		std::string log = test_common::logOf([&] { ret = restored.restoreState(cut); });
		EXPECT_EQ(ret,0);
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
	}
}

TEST_F(ObjectSkyTest,Dome) {
	ObjectSky sky;
	sky.setWorldTransform(mat4_identity);
	Chain chain;
	chain.add(&sky,0);
	view(vec3(0.0f,0.0f,0.0f),vec3(1.0f,0.0f,0.0f),vec3(0.0f,0.0f,1.0f));
	int dips = render->getNumDips();
	EXPECT_EQ(sky.render(4,chain.records[0]),1);
	EXPECT_EQ(render->getNumDips() - dips,1);
	// Asking the manager under the name the sky uses gives the mesh the sky has just filled, so
	// the test can look at its vertices.
	RenderManagedPtr<MeshDynamic> dome = manager->createMeshDynamic(0,"object_sky_sphere");
	ASSERT_NE(dome.get(),nullptr);
	// There are 17 rings of 65 vertices, one more than the 64 segments so that the ring closes. 64
	// segments by 16 bands would make 2048 triangles, but at the zenith each segment has one
	// instead of two, which leaves 1984.
	EXPECT_EQ(dome.get()->getNumVertex(),1105);
	EXPECT_EQ(dome.get()->getNumIndices(),1984 * 3);
	const float *v = (const float*)dome.get()->getVertex();
	// ring 0 on the horizon starting at -y; ring 16 the zenith
	EXPECT_NEAR(v[0],0.0f,1e-6f);
	EXPECT_NEAR(v[1],1.0f,1e-6f);
	EXPECT_NEAR(v[2],0.0f,1e-6f);
	// Vertex 65 opens the second ring. It stands at a quarter of the right angle, height 0.383,
	// and not at a sixteenth, so the rings are not evenly spaced.
	EXPECT_NEAR(v[65 * 3 + 2],sinf(1.5707964f * 0.25f),1e-6f);
	EXPECT_NEAR(v[1104 * 3 + 2],1.0f,1e-6f);
	// every triangle faces the same way (toward the centre)
	const unsigned short *idx = dome.get()->getIndices();
	for(int t = 0; t < 1984; t++) {
		vec3 p[3];
		for(int k = 0; k < 3; k++) p[k] = vec3(v[idx[t * 3 + k] * 3],v[idx[t * 3 + k] * 3 + 1],v[idx[t * 3 + k] * 3 + 2]);
		vec3 n = cross(p[1] - p[0],p[2] - p[0]);
		// The corner sum points outwards from the centre at the origin, so a negative product
		// means a normal that points inwards. A triangle without area would give 0 and fail too.
		ASSERT_LT(dot(n,p[0] + p[1] + p[2]),0.0f) << t;
	}
	dome = RenderManagedPtr<MeshDynamic>();
}

TEST_F(ObjectSkyTest,SliceCounts) {
	// The count follows the height over the thickness, whatever its sign: 0.01 and 1 give 256, 1.5
	// gives 384, and both 2 and 50 give 512. 1.59 gives 384 as well, so it moves in steps. Halving
	// comes last: 300 / 100 gives 512 and then 256.
	struct Case { float height, thickness; int halved, b, slices; } cases[] = {
		{ 1.0f, 100.0f, 0, 256, 385 },
		{ -100.0f, 100.0f, 0, 256, 385 },
		{ 150.0f, 100.0f, 0, 384, 577 },
		{ 159.0f, 100.0f, 0, 384, 577 },
		{ 200.0f, 100.0f, 0, 512, 769 },
		{ -5000.0f, 100.0f, 0, 512, 769 },
		{ 1.0f, 100.0f, 1, 128, 193 },
		{ 300.0f, 100.0f, 1, 256, 385 },
	};
	for(const Case &c : cases) {
		int b = ObjectSky::get_num_slices(c.height,c.thickness,c.halved);
		EXPECT_EQ(b,c.b) << c.height;
		float f[ObjectSky::MAX_SLICES];
		// The number of slices is b * 3 / 2 + 1, so 256 gives 385. The array has to hold the
		// largest count here, 769 for b = 512.
		EXPECT_EQ(ObjectSky::get_slice_factors(b,f),c.slices) << c.height;
		EXPECT_EQ(f[0],16.0f);
		EXPECT_EQ(f[c.slices - 1],0.0f);
		for(int i = 1; i < c.slices; i++) ASSERT_LT(f[i],f[i - 1]) << i;
	}
}

TEST_F(ObjectSkyTest,ClipPolygon) {
	const vec3 quad[4] = { vec3(-1.0f,-1.0f,0.0f), vec3(1.0f,-1.0f,0.0f), vec3(1.0f,1.0f,0.0f), vec3(-1.0f,1.0f,0.0f) };
	// A point is inside when the plane's normal times it plus w is not negative. Cutting a corner
	// with -x - y + 1.5 drops (1, 1), which gives -0.5, and puts two crossing points in its place:
	// 3 + 2 = 5. With the signs turned only (1, 1) stays, and 1 + 2 = 3.
	struct Case { const char *name; vec4 plane; int count; } cases[] = {
		{ "wholly inside", vec4(0.0f,0.0f,1.0f,1.0f), 4 },
		{ "wholly outside", vec4(0.0f,0.0f,1.0f,-1.0f), 0 },
		{ "half", vec4(1.0f,0.0f,0.0f,0.0f), 4 },
		{ "a corner cut off", vec4(-1.0f,-1.0f,0.0f,1.5f), 5 },
		{ "one corner left", vec4(1.0f,1.0f,0.0f,-1.5f), 3 },
	};
	for(const Case &c : cases) {
		vec3 out[8];
		int n = ObjectSky::clip_polygon(out,quad,4,c.plane);
		EXPECT_EQ(n,c.count) << c.name;
		for(int i = 0; i < n; i++) EXPECT_GE(c.plane.x * out[i].x + c.plane.y * out[i].y + c.plane.w,-1e-6f) << c.name;
	}
	vec3 out[8];
	EXPECT_EQ(ObjectSky::clip_polygon(out,quad,0,vec4(0.0f,0.0f,1.0f,1.0f)),0);
	// two slanted planes: at most six vertices
	vec3 a[8], b[8];
	int n = ObjectSky::clip_polygon(a,quad,4,vec4(-1.0f,-1.0f,0.0f,1.5f));
	// A plane adds at most one vertex to a convex polygon, so cutting two opposite corners goes
	// from 4 to 5 and then to 6, which fits the arrays of 8.
	n = ObjectSky::clip_polygon(b,a,n,vec4(1.0f,1.0f,0.0f,1.5f));
	EXPECT_EQ(n,6);
}

TEST_F(ObjectSkyTest,CloudSlicesAndShadow) {
	ObjectSky sky;
	sky.setWorldTransform(translate(0.0f,0.0f,100.0f));
	sky.setSize(vec3(8000.0f,8000.0f,20.0f));
	Chain chain;
	chain.add(&sky,1);
	chain.add(&sky,2);
	// A vertices value of -1 stands for some positive number. At the centre of a deep layer the
	// height is 0, which gives 385 slices of four corners. The thin layer lies around z = 100, so
	// a view from the ground straight down meets none of it.
	struct Case { const char *name; vec3 eye, target, up; float thickness; int vertices; } cases[] = {
		// inside a layer thicker than the view: every slice whole
		{ "inside a deep layer", vec3(0.0f,0.0f,100.0f), vec3(1.0f,0.0f,100.0f), vec3(0.0f,0.0f,1.0f), 1e6f, 4 * 385 },
		{ "looking down below the layer", vec3(0.0f,0.0f,0.0f), vec3(0.0f,0.0f,-1.0f), vec3(1.0f,0.0f,0.0f), 20.0f, 0 },
		{ "looking up into it", vec3(0.0f,0.0f,0.0f), vec3(0.0f,0.0f,1.0f), vec3(1.0f,0.0f,0.0f), 20.0f, -1 },
		{ "a flat layer", vec3(0.0f,0.0f,100.0f), vec3(1.0f,0.0f,100.0f), vec3(0.0f,0.0f,1.0f), 0.0f, 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		sky.setSize(vec3(8000.0f,8000.0f,c.thickness));
		view(c.eye,c.target,c.up);
		int dips = render->getNumDips();
		// The render reports 1 even when no slice is left; an empty mesh skips the draw and is not
		// a failure.
		EXPECT_EQ(sky.render(4,chain.records[0]),1);
		RenderManagedPtr<MeshDynamic> slices = manager->createMeshDynamic(1,"object_sky_clouds");
		int vertices = slices.get()->getNumVertex();
		if(c.vertices >= 0) EXPECT_EQ(vertices,c.vertices);
		else EXPECT_GT(vertices,0);
		EXPECT_EQ(render->getNumDips() - dips,vertices ? 1 : 0);
		if(vertices == 0) { EXPECT_EQ(sky.getNumTriangles(1),0); }
		slices = RenderManagedPtr<MeshDynamic>();
	}
	// the shadow restores the blend pair
	RenderState *state = render->getState();
	state->setBlendFunc(RENDER_BLEND_ONE,RENDER_BLEND_ONE_MINUS_SRC_ALPHA);
	view(vec3(0.0f,0.0f,0.0f),vec3(1.0f,0.0f,0.0f),vec3(0.0f,0.0f,1.0f));
	int dips = render->getNumDips();
	sky.render(4,chain.records[1]);
	EXPECT_EQ(render->getNumDips() - dips,1);
	RenderManagedPtr<MeshDynamic> quad = manager->createMeshDynamic(1,"object_sky_shadow");
	EXPECT_EQ(quad.get()->getNumVertex(),4);
	EXPECT_EQ(quad.get()->getNumIndices(),6);
	quad = RenderManagedPtr<MeshDynamic>();
	EXPECT_EQ(state->getBlendSrcFunc(),RENDER_BLEND_ONE);
	EXPECT_EQ(state->getBlendDestFunc(),RENDER_BLEND_ONE_MINUS_SRC_ALPHA);
}

TEST_F(ObjectSkyTest,ShaderParameters) {
	ObjectSky *sky = new ObjectSky();
	// The turn by 90 degrees takes the x axis to +y and the y axis to -x, which are the tangent
	// and the binormal expected below.
	sky->setWorldTransform(translate(0.0f,0.0f,100.0f) * rotateZ(90.0f));
	sky->setSize(vec3(1000.0f,2000.0f,50.0f));
	LightWorld *light = new LightWorld();
	light->setScattering(1);
	settle();
	engine.frame++;
	sky->update(0.0f);
	ASSERT_EQ(sky->getScattering(),1);
	std::vector<std::string> names = { "s_sky_tangent", "s_sky_binormal", "s_sky_modelview", "s_sky_imodelview", "s_sky_texcoord", "s_sky_modelviewprojection" };
	for(int i = 0; i < SkyScattering::NUM_PARAMETERS; i++) names.push_back(SkyScattering::getName(i));
	ParameterShader shader(names);
	render->getState()->setShader(&shader);
	Chain chain;
	for(int i = 0; i < 3; i++) chain.add(sky,i);
	view(vec3(0.0f,0.0f,100.0f),vec3(1.0f,0.0f,100.0f),vec3(0.0f,0.0f,1.0f));
	
	sky->render(4,chain.records[0]);
	EXPECT_EQ(shader.slots["s_sky_tangent"],173);
	EXPECT_EQ(shader.slots["s_sky_binormal"],174);
	EXPECT_NEAR(shader.values["s_sky_tangent"][1],1.0f,1e-6f);
	EXPECT_NEAR(shader.values["s_sky_binormal"][0],-1.0f,1e-6f);
	// A surface's own parameters count up from slot 173 and the scattering ones from 189, so the
	// two ranges would meet if a surface took more than sixteen.
	for(int i = 0; i < SkyScattering::NUM_PARAMETERS; i++) EXPECT_EQ(shader.slots[SkyScattering::getName(i)],189 + i);
	EXPECT_EQ(shader.values["s_sky_light_direction"],std::vector<float>({ 0.0f, 0.0f, 1.0f }));
	
	// Cleared before the next draw, so whatever is found afterwards was set by that draw.
	shader.values.clear();
	sky->render(4,chain.records[1]);
	EXPECT_EQ(shader.slots["s_sky_modelview"],173);
	EXPECT_EQ(shader.slots["s_sky_imodelview"],174);
	EXPECT_EQ(shader.slots["s_sky_texcoord"],175);
	EXPECT_EQ(shader.values.count("s_sky_ray_beta"),1u);
	// the layer's origin maps to the middle of the clouds image, its turned corner to a corner
	std::vector<float> m = shader.values["s_sky_texcoord"];
	ASSERT_EQ(m.size(),16u);
	mat4 texcoord(m.data());
	vec3 middle = texcoord * vec3(0.0f,0.0f,100.0f);
	EXPECT_NEAR(length(middle - vec3(0.5f,0.5f,0.5f)),0.0f,1e-5f);
	// Turned back by 90 degrees, the offset (1000, -500, -25) from the layer's centre is (-500,
	// -1000, -25), minus half the size on each axis, so it maps to 0.
	vec3 corner = texcoord * vec3(1000.0f,-500.0f,75.0f);
	EXPECT_NEAR(length(corner - vec3(0.0f,0.0f,0.0f)),0.0f,1e-5f);
	
	// no scattering: no scattering inputs
	light->setScattering(0);
	// The sky takes over the light's setting in update, so the change needs another frame before
	// the draw.
	engine.frame++;
	sky->update(0.0f);
	shader.values.clear();
	sky->render(4,chain.records[0]);
	EXPECT_EQ(shader.values.count("s_sky_ray_beta"),0u);
	
	shader.values.clear();
	sky->render(4,chain.records[2]);
	EXPECT_EQ(shader.slots["s_sky_modelviewprojection"],173);
	EXPECT_EQ(shader.slots["s_sky_tangent"],174);
	EXPECT_EQ(shader.slots["s_sky_binormal"],175);
	EXPECT_EQ(shader.values["s_sky_modelviewprojection"].size(),16u);
	// The shader is a local of this test, so the state must not keep pointing at it.
	render->getState()->setShader(nullptr);
	delete light;
	delete sky;
}

TEST_F(ObjectSkyTest,ReflectionsAndViewportsHalveTheSlices) {
	ObjectSky *sky = new ObjectSky();
	sky->setMaterial("sky",1);
	sky->setWorldTransform(translate(0.0f,0.0f,100.0f));
	// This thickness keeps every slice whole, so the vertex count is four times the slice count:
	// 385 slices for the world, 193 once b is halved to 128.
	sky->setSize(vec3(8000.0f,8000.0f,1e6f));
	engine.frame++;
	sky->update(0.0f);
	Material *m = sky->getMaterialInherit(1);
	int reflection = m->findState("reflection");
	ASSERT_NE(reflection,-1);
	Shader *plain = m->getShader(4,Node::OBJECT_SKY);
	// The state is switched for a moment to learn which shader a reflection uses, then set back to
	// what the draws below have to find.
	m->setState(reflection,1);
	Shader *reflected = m->getShader(4,Node::OBJECT_SKY);
	m->setState(reflection,0);
	ASSERT_NE(reflected,nullptr);
	EXPECT_NE(reflected,plain);
	Chain chain;
	chain.add(sky,1);
	struct Case { const char *name; int reflection, viewport, vertices; Shader *shader; } cases[] = {
		{ "world", 0, 0, 4 * 385, nullptr },
		{ "reflection", 1, 0, 4 * 193, reflected },
		{ "viewport", 0, 1, 4 * 193, nullptr },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PassFlags::set(render->getRenderer(),c.reflection,c.viewport);
		render->getState()->setShader(nullptr);
		view(vec3(0.0f,0.0f,100.0f),vec3(1.0f,0.0f,100.0f),vec3(0.0f,0.0f,1.0f));
		sky->render(4,chain.records[0]);
		RenderManagedPtr<MeshDynamic> slices = manager->createMeshDynamic(1,"object_sky_clouds");
		EXPECT_EQ(slices.get()->getNumVertex(),c.vertices);
		slices = RenderManagedPtr<MeshDynamic>();
		EXPECT_EQ(render->getState()->getShader(),c.shader);
		// The reflection draw ends with the shader of state 1, yet the state itself has to read 0
		// again for the draws that follow.
		EXPECT_EQ(m->getState(reflection),0);
	}
	PassFlags::set(render->getRenderer(),0,0);
	render->getState()->setShader(nullptr);
	delete sky;
}

TEST_F(ObjectSkyTest,StateWithoutCloudsKeepsTheNameUnloaded) {
	// a state written by hand: a density image name, the clouds flag 0
	ObjectSky source;
	Buffer object;
	ASSERT_EQ(source.saveState(object),1);
	Buffer buffer;
	const float values[6] = { 10.0f, 20.0f, 30.0f, 0.5f, 0.25f, 0.125f };
	buffer.writeFloatArray(values,6);
	buffer.writeString("nowhere/density.png");
	const float velocity[3] = { 1.0f, 2.0f, 3.0f }, offset[3] = { 0.5f, 0.25f, 4.0f };
	buffer.writeFloatArray(velocity,3);
	buffer.writeFloatArray(offset,3);
	buffer.writeInt(-2);
	buffer.writeUChar(0);
	// the object part as a sky writes it, after its own fields
	int own = 6 * 4 + 4 + 1 + 3 * 4 + 3 * 4 + 4 + 1;
	// The sky's own fields come to 24 + 5 + 12 + 12 + 4 + 1 = 58 bytes; what follows is taken over
	// from a real state, since restoreState goes on to read it.
	buffer.write(object.getData() + own,1,object.getSize() - own);
	buffer.seekSet(0);
	ObjectSky sky;
	int ret = -1;
	std::string log = test_common::logOf([&] { ret = sky.restoreState(buffer); });
	EXPECT_EQ(ret,1) << log;
	// No such file exists, so an attempt to load it would have logged. The name comes back as text
	// alone.
	EXPECT_EQ(log.find("can't load"),std::string::npos) << log;
	EXPECT_STREQ(sky.getDensityImageName(),"nowhere/density.png");
	EXPECT_EQ(sky.getDensityOffset(),vec3(0.5f,0.25f,4.0f));
	EXPECT_EQ(sky.getDensityLayer(),-2);
	EXPECT_EQ(sky.getTransition(),0.25f);
	EXPECT_FALSE(ObjectSky::getClouds()->isCreated());
}

/* After days of scrolling the clouds still scroll by the frame: 2 s of
 * frames at 240 a second move the sampled place by a fifth and two fifths
 * of the image. The layers scroll too: each frame the clouds sample the layer
 * of the exact scroll, trunc(layer + z) wrapped to the image's depth of 5,
 * forwards and backwards, from 27.8 h (where a float z ran 1.9 times fast)
 * and from 10 days (where it stood still).
 */
TEST_F(ObjectSkyTest,CloudsScrollAfterLongUptimes) {
	// a strip of five square slices: a 4 x 4 x 5 density image
	Image strip;
	ASSERT_EQ(strip.create2D(4,20,IMAGE_FORMAT_RGBA8,1,1),1);
	ASSERT_EQ(strip.convertToFormat(IMAGE_FORMAT_RGB8),1);
	std::string name = path("layers.png");
	ASSERT_EQ(strip.save(name.c_str()),1);
	struct Case { float velocity; int layer; float uptime; } cases[] = {
		{ 10.0f, 0, 864000.0f },
		{ 10.0f, 2, 100000.0f },
		{ -7.5f, 3, 864000.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.velocity) + " " + std::to_string(c.layer) + " " + std::to_string(c.uptime));
		ObjectSky *sky = new ObjectSky();
		sky->setMaterial("bare",1);
		ASSERT_EQ(sky->setDensityImageName(name.c_str()),1);
		ASSERT_EQ(ObjectSky::getClouds()->getDensityImage()->getDepth(),5);
		sky->setSize(vec3(100.0f,50.0f,10.0f));
		sky->setDensityVelocity(vec3(10.0f,10.0f,c.velocity));
		sky->setDensityLayer(c.layer);
		engine.frame++;
		// A single update of the whole uptime takes the scroll to its late place; the 480 small
		// frames after it are the ones being judged.
		sky->update(c.uptime);
		vec3 start = sky->getDensityOffset();
		// the exact scroll in layers, with the frame's own step
		const float ifps = 1.0f / 240.0f;
		// At velocity 10 a frame of 1 / 240 s moves 1 / 240 of a layer, so 480 frames cross two
		// layers.
		const double step = ifps * c.velocity / 10.0f;
		double exact = (double)c.layer + (double)c.uptime * c.velocity / 10.0;
		int wrong = 0, checked = 0;
		for(int i = 0; i < 480; i++) {
			engine.frame++;
			sky->update(ifps);
			exact += step;
			// a frame whose crossing float rounding may shift is not judged
			if(fabs(exact - floor(exact + 0.5)) < 1e-3) continue;
			// Truncation comes before the wrap, and the second fmod brings negative rests up:
			// layer 3 at -7.5 after ten days is 3 - 648000 = -647997, whose rest -2 becomes 3.
			int expected = (int)fmod(fmod(trunc(exact),5.0) + 5.0,5.0);
			int sampled = (int)fmod(fmod(trunc((double)ObjectSky::getClouds()->getDensityOffset().z),5.0) + 5.0,5.0);
			checked++;
			wrong += (sampled != expected);
		}
		EXPECT_GT(checked,400);
		EXPECT_EQ(wrong,0) << "of " << checked << " frames";
		// whole images apart sample the same place
		vec3 moved = sky->getDensityOffset() - start;
		// Two seconds move 10 * 2 / 100 = 0.2 in x and 10 * 2 / 50 = 0.4 in y. The offset may have
		// wrapped by a whole image meanwhile, so the nearest integer is taken off first.
		EXPECT_NEAR(moved.x - floorf(moved.x + 0.5f),0.2f,1e-4f);
		EXPECT_NEAR(moved.y - floorf(moved.y + 0.5f),0.4f,1e-4f);
		delete sky;
	}
	ObjectSky sky;
	sky.setDensityImageName("");
}

TEST_F(ObjectSkyTest,DensityImagesBecomeRGB8Volumes) {
	// images as files of the engine's writers; a volume is a strip of square
	// slices or a stored 3D image; 0 as width marks a refused image
	// with a marker, texel (1, 1) of the second slice is (200, 100, 50)
	struct Case { const char *file; int type; int width, height, depth; int format; int marker; int volume[3]; const char *message; };
	// The depth of a strip is its height over its width: 16 / 4 = 4 slices, 9 / 3 = 3. 6 / 4
	// leaves a rest, so odd.png is refused, and a cube is not taken as a volume.
	const Case cases[] = {
		{ "strip.png", IMAGE_2D, 4, 16, 1, IMAGE_FORMAT_RGB8, 1, { 4, 4, 4 }, nullptr },
		{ "grey.tga", IMAGE_2D, 2, 6, 1, IMAGE_FORMAT_R8, 0, { 2, 2, 3 }, nullptr },
		{ "one.tga", IMAGE_2D, 1, 1, 1, IMAGE_FORMAT_RGBA8, 0, { 1, 1, 1 }, nullptr },
		{ "deep.png", IMAGE_2D, 3, 9, 1, IMAGE_FORMAT_RGBA16, 1, { 3, 3, 3 }, nullptr },
		{ "volume.dds", IMAGE_3D, 4, 4, 3, IMAGE_FORMAT_RGBA8, 0, { 4, 4, 3 }, nullptr },
		{ "blocks.dds", IMAGE_2D, 4, 8, 1, IMAGE_FORMAT_DXT1, 0, { 4, 4, 2 }, nullptr },
		{ "odd.png", IMAGE_2D, 4, 6, 1, IMAGE_FORMAT_RGB8, 0, { 0, 0, 0 }, "can't convert \"2D\" image" },
		{ "cube.dds", IMAGE_CUBE, 4, 4, 1, IMAGE_FORMAT_RGBA8, 0, { 0, 0, 0 }, "can't convert \"Cube\" image" },
	};
	ObjectSky::create_clouds();
	ObjectSky sky;
	for(const Case &c : cases) {
		SCOPED_TRACE(c.file);
		Image image;
		if(c.type == IMAGE_3D) ASSERT_EQ(image.create3D(c.width,c.height,c.depth,c.format,1,1),1);
		else if(c.type == IMAGE_CUBE) ASSERT_EQ(image.createCube(c.width,c.height,c.format,1,1),1);
		else ASSERT_EQ(image.create2D(c.width,c.height,IMAGE_FORMAT_RGBA8,1,1),1);
		if(c.type == IMAGE_2D) {
			// Row width + 1 of the strip is row 1 of the second slice, so the marker has to turn
			// up at (1, 1, 1); a wrong slice order or flipped rows would move it.
			if(c.marker) image.set2D(1,c.width + 1,200,100,50,255);
			if(c.format == IMAGE_FORMAT_DXT1) ASSERT_EQ(image.compress(IMAGE_FORMAT_DXT1),1);
			else ASSERT_EQ(image.convertToFormat(c.format),1);
		}
		std::string name = path(c.file);
		ASSERT_EQ(image.save(name.c_str()),1);
		int ret = -1;
		std::string log = test_common::logOf([&] { ret = sky.setDensityImageName(name.c_str()); });
		const Image *density = ObjectSky::getClouds()->getDensityImage();
		if(c.message) {
			EXPECT_EQ(ret,0);
			EXPECT_NE(log.find(std::string("ObjectSky::setDensityImage(): ") + c.message),std::string::npos) << log;
			// The refusals come after cases that worked with the same sky, so an empty name and a
			// null image show that the old volume was dropped and not kept.
			EXPECT_STREQ(sky.getDensityImageName(),"");
			EXPECT_EQ(density,nullptr);
			continue;
		}
		EXPECT_EQ(ret,1) << log;
		ASSERT_NE(density,nullptr);
		EXPECT_EQ(density->getType(),IMAGE_3D);
		EXPECT_EQ(density->getFormat(),IMAGE_FORMAT_RGB8);
		EXPECT_EQ(density->getWidth(),c.volume[0]);
		EXPECT_EQ(density->getHeight(),c.volume[1]);
		EXPECT_EQ(density->getDepth(),c.volume[2]);
		if(c.marker) {
			Image::Pixel p = density->get3D(1,1,1);
			EXPECT_EQ(p.i.r,200);
			EXPECT_EQ(p.i.g,100);
			EXPECT_EQ(p.i.b,50);
		}
	}
	
	// a short file that describes a big image of zeros whose rows can't be
	// cut into square slices: refused from its sizes, before any texel is
	// converted
	std::string name = path("short.tga");
	const unsigned char header[18] = { 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x08, 0x01, 0x08, 8, 0x20 };
	FILE *file = fopen(name.c_str(),"wb");
	ASSERT_NE(file,nullptr);
	// Only the header bytes go into the file; no texel follows them.
	ASSERT_EQ(fwrite(header,1,sizeof(header),file),sizeof(header));
	fclose(file);
	int ret = -1;
	std::string log = test_common::logOf([&] { ret = sky.setDensityImageName(name.c_str()); });
	EXPECT_EQ(ret,0);
	EXPECT_NE(log.find("ObjectSky::setDensityImage(): can't convert \"2D\" image"),std::string::npos) << log;
	EXPECT_EQ(ObjectSky::getClouds()->getDensityImage(),nullptr);
}

} // namespace
