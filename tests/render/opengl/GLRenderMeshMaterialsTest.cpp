// The engine's mesh and decal materials on Mesa, for what they must show
// beyond a lit static mesh: dynamic and skinned meshes drawn, lit and
// casting shadows like the static one; decals that fill their volume once
// and fade; reflective surfaces that show what is around them.

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineExpression.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "mesh/MeshSkinned.h"
#include "objects/decals/DecalOmni.h"
#include "objects/decals/DecalOrtho.h"
#include "objects/decals/DecalProj.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLTestUtil.h"
#include "render/RenderVariables.h"
#include "script/Interpreter.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightProj.h"
#include "world/lights/LightWorld.h"
#include "world/spatial/WorldSpatial.h"
#include "world/World.h"

extern ConsoleVariableClamp<int> gl_render_use_arb_transform_feedback;

using namespace gl_test;

namespace {

enum {
	GL_RENDER_MESH_MATERIALS_WIDTH = 160,
	GL_RENDER_MESH_MATERIALS_HEIGHT = 120,
};

// a w x h rectangle in the xy plane around the origin, facing +z, its
// texture coordinates 0 to 1 across it
std::vector<Mesh::Vertex> rectangle(float w,float h) {
	const float corners[6][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 1, 1 }, { 0, 1 }, { 0, 0 } };
	std::vector<Mesh::Vertex> vertex;
	for(const auto &c : corners) {
		Mesh::Vertex v;
		v.position = vec3((c[0] - 0.5f) * w,(c[1] - 0.5f) * h,0.0f);
		v.normal = vec3(0.0f,0.0f,1.0f);
		v.tangent = vec4(1.0f,0.0f,0.0f,1.0f);
		v.texcoord = vec4(c[0],c[1],0.0f,0.0f);
		vertex.push_back(v);
	}
	return vertex;
}

class GLRenderMeshMaterialsTest : public GLSceneTest {
	protected:
		void SetUp() override {
			feedback = gl_render_use_arb_transform_feedback.get();
			dual = render_use_dual_quaternions.get();
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			// the reflection mask is an expression
			interpreter = Interpreter::get();
			engine.expression = new EngineExpression();
			loadLibraries({ "core/materials/render.mat", "core/materials/default.mat" });
			render->setAmbientColor(vec4(0.2f,0.2f,0.2f,1.0f));
		}
		void TearDown() override {
			if(active) {
				nodes.clear();
				delete engine.material_manager;
				engine.material_manager = nullptr;
				delete engine.expression;
				engine.expression = nullptr;
				Interpreter::set(interpreter);
			}
			GLSceneTest::TearDown();
			gl_render_use_arb_transform_feedback.set(feedback);
			render_use_dual_quaternions.set(dual);
		}
		
		// a rectangle saved once under its size
		std::string rectangleMesh(float w,float h) {
			Mesh mesh;
			std::vector<Mesh::Vertex> v = rectangle(w,h);
			mesh.addTriangleSurface("rectangle",v.data(),(int)v.size(),0);
			return saveMesh(mesh,("rectangle_" + std::to_string((int)(w * 100)) + "x" + std::to_string((int)(h * 100)) + ".mesh").c_str());
		}
		template <class Type> Type *add(Type *object,const char *material,const mat4 &transform) {
			nodes.emplace_back(object);
			object->setMaterial(material,0);
			object->setWorldTransform(transform);
			engine.world->getSpatial()->update();
			return object;
		}
		Image frame(const mat4 &modelview = mat4_identity) {
			engine.frame++;
			return GLSceneTest::frame(perspective(60.0f,1.0f,0.1f,100.0f),modelview,GL_RENDER_MESH_MATERIALS_WIDTH,GL_RENDER_MESH_MATERIALS_HEIGHT);
		}
		// every pixel counts
		static Image everything() {
			Image mask;
			mask.create2D(GL_RENDER_MESH_MATERIALS_WIDTH,GL_RENDER_MESH_MATERIALS_HEIGHT,IMAGE_FORMAT_RGB8);
			memset(mask.getPixels(),255,GL_RENDER_MESH_MATERIALS_WIDTH * GL_RENDER_MESH_MATERIALS_HEIGHT * 3);
			return mask;
		}
		
		Interpreter *interpreter = nullptr;
		int feedback = 0;
		int dual = 0;
};

} // namespace

/* The same tall rectangle before a wall as a static, a dynamic and a
 * skinned mesh of the default material: the dynamic one from the same file,
 * the skinned one lying on its side until its bone turns it upright and
 * moves it to the same place. Under each light kind, forward and deferred,
 * all three draw the same picture, their shadows on the wall included;
 * skinned in the vertex shader from the bone rows (both skinning kinds)
 * and by transform feedback.
 */
TEST_F(GLRenderMeshMaterialsTest,DynamicAndSkinnedMeshesDrawLikeTheStaticOne) {
	std::string tall = rectangleMesh(1.0f,2.0f);
	add(new ObjectMesh(rectangleMesh(8.0f,8.0f).c_str()),"mesh_grey",translate(0.0f,0.0f,-7.0f));
	// one bone at the origin in its bind pose; each vertex follows it
	MeshSkinned lying;
	lying.addBone("root",-1);
	MeshSkinned::Frame bind;
	lying.addFrame(&bind);
	std::vector<MeshSkinned::Vertex> skinned;
	for(const Mesh::Vertex &v : rectangle(2.0f,1.0f)) {
		MeshSkinned::Vertex s;
		s.position = v.position;
		s.normal = v.normal;
		s.tangent = v.tangent;
		s.texcoord = v.texcoord;
		s.num_weights = 1;
		s.weights[0].bone = 0;
		s.weights[0].weight = 1.0f;
		skinned.push_back(s);
	}
	lying.addTriangleSurface("rectangle",skinned.data(),(int)skinned.size(),0);
	std::string lying_path = saveMesh(lying,"lying.smesh");
	const mat4 place = translate(0.3f,0.0f,-4.0f);
	// upright and a little higher
	const mat4 bone = translate(0.0f,0.1f,0.0f) * rotateZ(90.0f);
	
	struct LightCase { const char *name; int kind; int deferred; };
	const LightCase lights[] = {
		{ "world, forward", 0, 0 }, { "world, deferred", 0, 1 },
		{ "omni, forward", 1, 0 }, { "omni, deferred", 1, 1 },
		{ "projected, forward", 2, 0 }, { "projected, deferred", 2, 1 },
	};
	struct Skinning { const char *name; int feedback; int dual; };
	const Skinning skinnings[] = { { "bone rows", 0, 0 }, { "dual quaternions", 0, 1 }, { "transform feedback", 1, 0 } };
	const Image mask = everything();
	for(const Skinning &skinning : skinnings) {
		SCOPED_TRACE(skinning.name);
		gl_render_use_arb_transform_feedback.set(skinning.feedback);
		render_use_dual_quaternions.set(skinning.dual);
		test_common::logOf([&]() {
			render->render_restart();
			engine.material_manager->reloadShaders();
		});
		if(skinning.feedback && render->getTransforming() == 0) continue;
		for(const LightCase &l : lights) {
			SCOPED_TRACE(l.name);
			Light *light = nullptr;
			if(l.kind == 0) {
				// from the front left, a little above
				light = new LightWorld(vec4(1.0f));
				light->setWorldTransform(rotateY(-35.0f) * rotateX(10.0f));
			} else if(l.kind == 1) {
				light = new LightOmni(vec4(1.0f),vec3(12.0f),"");
				light->setWorldTransform(translate(-1.5f,0.3f,-2.0f));
			} else {
				light = new LightProj(vec4(1.0f),12.0f,90.0f,"core/textures/white.png");
				light->setWorldTransform(inverse(lookAt(vec3(-1.5f,0.3f,-2.0f),vec3(0.0f,0.0f,-7.0f),vec3(0.0f,1.0f,0.0f))));
			}
			nodes.emplace_back(light);
			light->setDeferred(l.deferred);
			engine.world->getSpatial()->update();
			
			// each kind with and without the light's shadow
			auto shots = [&](Object *object) {
				std::vector<Image> images;
				for(int shadow : { 1, 0 }) {
					light->setShadow(shadow);
					frame();
					images.push_back(frame());
				}
				object->setEnabled(0);
				engine.world->getSpatial()->update();
				return images;
			};
			std::vector<Image> still = shots(add(new ObjectMesh(tall.c_str()),"mesh_red",place * translate(0.0f,0.1f,0.0f)));
			std::vector<Image> dynamic = shots(add(new ObjectMeshDynamic(tall.c_str()),"mesh_red",place * translate(0.0f,0.1f,0.0f)));
			ObjectMeshSkinned *posed = add(new ObjectMeshSkinned(lying_path.c_str()),"mesh_red",place);
			posed->setBoneTransform(0,bone);
			std::vector<Image> skinned = shots(posed);
			light->setShadow(1);
			Image empty = frame();
			
			// the rectangle and its shadow are in the static picture
			EXPECT_GT(changedPixels(still[0],empty,mask),1500);
			EXPECT_GT(changedPixels(still[0],still[1],mask),300) << "no shadow";
			EXPECT_LE(changedPixels(dynamic[0],still[0],mask),10);
			EXPECT_LE(changedPixels(dynamic[1],still[1],mask),10);
			EXPECT_LE(changedPixels(skinned[0],still[0],mask),10);
			EXPECT_LE(changedPixels(skinned[1],still[1],mask),10);
			
			for(int i = 0; i < 4; i++) nodes.pop_back();
			engine.world->getSpatial()->update();
		}
	}
}

namespace {

// how a row of a picture crosses a decal of stripes: the runs of stripe
// colour (bright or dark, mid values between them and the grey wall left
// out) and the first and last columns of any stripe
struct Stripes {
	int runs = 0;
	int first = -1;
	int last = -1;
};
Stripes stripes(const Image &image,int y,int from,int to,int bright,int dark) {
	Stripes s;
	int previous = -1;
	for(int x = from; x <= to; x++) {
		int v = pixelChannel(image,x,y,1);
		int kind = (v >= bright) ? 1 : (v <= dark) ? 0 : -1;
		if(kind == -1) continue;
		if(s.first == -1) s.first = x;
		s.last = x;
		if(kind != previous) s.runs++;
		previous = kind;
	}
	return s;
}

} // namespace

/* Decals of four vertical stripes (white, black, white, black) laid on a
 * grey wall by an orthographic, a projected and an omni decal: across the
 * middle row each shows its four stripes once and spans the width of its
 * volume on the wall.
 */
TEST_F(GLRenderMeshMaterialsTest,DecalsFillTheirVolumeOnce) {
	add(new ObjectMesh(rectangleMesh(12.0f,12.0f).c_str()),"mesh_grey",translate(0.0f,0.0f,-5.0f));
	render->setAmbientColor(vec4(1.0f));
	ASSERT_EQ(engine.material_manager->inheritMaterial("decal_base","core/materials/default.mat","decal_stripes"),1);
	Material *material = engine.material_manager->findMaterial("decal_stripes");
	ASSERT_NE(material,nullptr);
	Image image;
	image.create2D(64,64,IMAGE_FORMAT_RGBA8);
	unsigned char *pixels = image.getPixels();
	for(int y = 0; y < 64; y++) {
		for(int x = 0; x < 64; x++) {
			unsigned char v = ((x / 16) % 2 == 0) ? 255 : 0;
			unsigned char *p = pixels + (y * 64 + x) * 4;
			p[0] = p[1] = p[2] = v;
			p[3] = 255;
		}
	}
	// a file of its own: the image of a shared file would change every user
	std::string stripes_path = scratchPath("stripes.png");
	ASSERT_EQ(image.save(stripes_path.c_str()),1);
	material->setImageTextureName(material->findTexture("diffuse"),stripes_path.c_str());
	
	// pixels per unit at the wall, five units away (the field of view is vertical)
	const float scale = GL_RENDER_MESH_MATERIALS_HEIGHT * 0.5f / tanf(30.0f * (float)M_PI / 180.0f) / 5.0f;
	struct Case { const char *name; int kind; float half; };
	const Case cases[] = {
		// 2 wide, from 3 units before the wall
		{ "orthographic", 0, 1.0f },
		// 60 degrees, from 3 units before the wall
		{ "projected", 1, 3.0f * tanf(30.0f * (float)M_PI / 180.0f) },
		// 2 units before the wall: its face toward the wall is 4 wide
		{ "omni", 2, 2.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Decal *decal = nullptr;
		if(c.kind == 0) {
			decal = new DecalOrtho(4.0f,2.0f,2.0f,"decal_stripes");
			decal->setWorldTransform(translate(0.0f,0.0f,-2.0f));
		} else if(c.kind == 1) {
			decal = new DecalProj(4.0f,60.0f,1.0f,"decal_stripes");
			decal->setWorldTransform(translate(0.0f,0.0f,-2.0f));
		} else {
			decal = new DecalOmni(2.5f,"decal_stripes");
			decal->setWorldTransform(translate(0.0f,0.0f,-3.0f));
		}
		nodes.emplace_back(decal);
		engine.world->getSpatial()->update();
		decal->create();
		ASSERT_GT(decal->getNumObjectDecals(),0);
		Image shot = frame();
		
		int half = (int)(c.half * scale);
		Stripes s = stripes(shot,GL_RENDER_MESH_MATERIALS_HEIGHT / 2,GL_RENDER_MESH_MATERIALS_WIDTH / 2 - half + 2,GL_RENDER_MESH_MATERIALS_WIDTH / 2 + half - 3,200,40);
		EXPECT_EQ(s.runs,4);
		EXPECT_NEAR(s.first,GL_RENDER_MESH_MATERIALS_WIDTH / 2 - half,3);
		EXPECT_NEAR(s.last,GL_RENDER_MESH_MATERIALS_WIDTH / 2 + half - 1,3);
		
		nodes.pop_back();
		engine.world->getSpatial()->update();
	}
}

/* A white decal with no life time left and a fade of two seconds, one
 * second into its fade, lies half over the grey wall: ambient only, under a
 * forward and under a deferred light. Past its fade it is gone.
 */
TEST_F(GLRenderMeshMaterialsTest,DecalsFadeOverTheirFadeTime) {
	add(new ObjectMesh(rectangleMesh(12.0f,12.0f).c_str()),"mesh_grey",translate(0.0f,0.0f,-5.0f));
	render->setAmbientColor(vec4(0.4f,0.4f,0.4f,1.0f));
	const int x = GL_RENDER_MESH_MATERIALS_WIDTH / 2, y = GL_RENDER_MESH_MATERIALS_HEIGHT / 2;
	for(int lit : { 0, 1, 2 }) {
		SCOPED_TRACE(lit);
		if(lit) {
			LightWorld *sun = new LightWorld(vec4(0.3f,0.3f,0.3f,1.0f));
			nodes.emplace_back(sun);
			sun->setShadow(0);
			sun->setDeferred(lit == 2);
			sun->setWorldTransform(rotateY(-20.0f));
		}
		engine.world->getSpatial()->update();
		Image wall = frame();
		
		DecalOrtho *decal = new DecalOrtho(4.0f,2.0f,2.0f,"decal_base");
		nodes.emplace_back(decal);
		decal->setWorldTransform(translate(0.0f,0.0f,-2.0f));
		engine.world->getSpatial()->update();
		decal->create();
		ASSERT_GT(decal->getNumObjectDecals(),0);
		Image full = frame();
		ASSERT_GT(pixelChannel(full,x,y,1),pixelChannel(wall,x,y,1) + 40);
		
		// the game clock stands at 0: one second into a fade of two
		auto age = [&](float life,float fade,float init) {
			for(int i = 0; i < decal->getNumObjectDecals(); i++) {
				ObjectDecal *record = decal->getObjectDecal(i);
				record->setLifeTime(life);
				record->setFadeTime(fade);
				record->setInitTime(init);
			}
		};
		age(0.0f,2.0f,-1.0f);
		Image half = frame();
		for(int k = 0; k < 3; k++) {
			EXPECT_NEAR(pixelChannel(half,x,y,k),(pixelChannel(full,x,y,k) + pixelChannel(wall,x,y,k)) / 2,4) << k;
		}
		// past the fade the records go
		age(0.0f,2.0f,-3.0f);
		Image gone = frame();
		EXPECT_EQ(decal->getNumObjectDecals(),0);
		EXPECT_NEAR(pixelChannel(gone,x,y,1),pixelChannel(wall,x,y,1),2);
		
		nodes.pop_back();
		if(lit) nodes.pop_back();
		engine.world->getSpatial()->update();
	}
}

/* A grey floor before a tall red wall, seen from above: with the floor's
 * reflection off, no floor pixel is red; as a mirror (a 2D reflection in
 * its plane) and as a cube reflection drawn around it, the floor shows the
 * wall's red.
 */
TEST_F(GLRenderMeshMaterialsTest,ReflectiveFloorShowsTheWall) {
	// the floor in the world's y = 0 plane, facing up
	ObjectMesh *floor = add(new ObjectMesh(rectangleMesh(6.0f,6.0f).c_str()),"mesh_grey",translate(0.0f,0.0f,-3.0f) * rotateX(-90.0f));
	add(new ObjectMesh(rectangleMesh(6.0f,8.0f).c_str()),"mesh_red",translate(0.0f,4.0f,-6.0f));
	render->setAmbientColor(vec4(1.0f));
	Material *m = floor->getMaterialInherit(0);
	ASSERT_NE(m,nullptr);
	int state = m->findState("reflection");
	ASSERT_NE(state,-1) << "no reflection state";
	m->setParameterSlider(m->findParameter("reflection_scale"),0.5f);
	const mat4 camera = lookAt(vec3(0.0f,2.0f,2.0f),vec3(0.0f,0.0f,-3.0f),vec3(0.0f,1.0f,0.0f));
	
	m->setState(state,0);
	Image off = frame(camera);
	// floor pixels: grey, neither black nor the wall
	int floor_pixels = 0;
	auto count_red = [&](const Image &image) {
		int red = 0;
		floor_pixels = 0;
		for(int y = 0; y < GL_RENDER_MESH_MATERIALS_HEIGHT; y++) {
			for(int x = 0; x < GL_RENDER_MESH_MATERIALS_WIDTH; x++) {
				int r = pixelChannel(off,x,y,0), g = pixelChannel(off,x,y,1);
				if(r < 40 || abs(r - g) > 4) continue;
				floor_pixels++;
				red += (pixelChannel(image,x,y,0) > pixelChannel(image,x,y,1) + 40);
			}
		}
		return red;
	};
	EXPECT_EQ(count_red(off),0);
	ASSERT_GT(floor_pixels,2000);
	for(int kind : { 1, 2 }) {
		SCOPED_TRACE(kind);
		m->setState(state,kind);
		Image on = frame(camera);
		int red = count_red(on);
		EXPECT_GT(red,floor_pixels / 4) << red << " of " << floor_pixels;
		// the wall seen directly stays as it was
		EXPECT_NEAR(pixelChannel(on,GL_RENDER_MESH_MATERIALS_WIDTH / 2,5,0),pixelChannel(off,GL_RENDER_MESH_MATERIALS_WIDTH / 2,5,0),2);
	}
}
