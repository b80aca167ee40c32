// The lighting terms of the object materials through the whole frame
// renderer on Mesa: a grey wall facing the camera, lit by one kind of light
// or another in the forward and the deferred passes, measured in a few
// pixels with and without the feature under test.

#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "image/Image.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "objects/ObjectMesh.h"
#include "objects/decals/DecalOrtho.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLTestUtil.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightProb.h"
#include "world/lights/LightProj.h"
#include "world/lights/LightSpot.h"
#include "world/lights/LightWorld.h"
#include "world/spatial/WorldSpatial.h"
#include "world/World.h"

using namespace gl_test;

namespace {

enum {
	GL_RENDER_LIGHTING_WIDTH = 160,
	GL_RENDER_LIGHTING_HEIGHT = 120,
};

struct Path { const char *name; int deferred; };
const Path paths[] = { { "forward", 0 }, { "deferred", 1 } };

/* A unit square in the xy plane facing +z; texture coordinates across it.
 */
void glRenderLightingMakeSquare(Mesh &mesh) {
	const vec3 corners[4] = { vec3(-1.0f,-1.0f,0.0f), vec3(1.0f,-1.0f,0.0f), vec3(1.0f,1.0f,0.0f), vec3(-1.0f,1.0f,0.0f) };
	const int order[6] = { 0, 1, 2, 2, 3, 0 };
	std::vector<Mesh::Vertex> vertex;
	for(int i : order) {
		Mesh::Vertex v;
		v.position = corners[i];
		v.normal = vec3(0.0f,0.0f,1.0f);
		v.tangent = vec4(1.0f,0.0f,0.0f,1.0f);
		v.texcoord = vec4(corners[i].x * 0.5f + 0.5f,corners[i].y * 0.5f + 0.5f,0.0f,0.0f);
		vertex.push_back(v);
	}
	mesh.addTriangleSurface("square",vertex.data(),(int)vertex.size(),0);
}

/* A unit sphere, its normals outward.
 */
void glRenderLightingMakeSphere(Mesh &mesh) {
	const int rings = 16, segments = 24;
	std::vector<Mesh::Vertex> vertex;
	auto add = [&](int ring,int segment) {
		float theta = (float)M_PI * ring / rings, phi = 2.0f * (float)M_PI * segment / segments;
		Mesh::Vertex v;
		v.position = vec3(sinf(theta) * cosf(phi),sinf(theta) * sinf(phi),cosf(theta));
		v.normal = v.position;
		v.tangent = vec4(-sinf(phi),cosf(phi),0.0f,1.0f);
		v.texcoord = vec4((float)segment / segments,(float)ring / rings,0.0f,0.0f);
		vertex.push_back(v);
	};
	for(int r = 0; r < rings; r++) {
		for(int s = 0; s < segments; s++) {
			add(r,s); add(r + 1,s); add(r + 1,s + 1);
			add(r,s); add(r + 1,s + 1); add(r,s + 1);
		}
	}
	mesh.addTriangleSurface("sphere",vertex.data(),(int)vertex.size(),1);
}

class GLRenderLightingTest : public GLSceneTest {
	protected:
		void SetUp() override {
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			loadLibraries({ "core/materials/render.mat", "core/materials/default.mat" });
			Mesh square, sphere;
			glRenderLightingMakeSquare(square);
			glRenderLightingMakeSphere(sphere);
			square_path = saveMesh(square,"square.mesh");
			sphere_path = saveMesh(sphere,"sphere.mesh");
			render->setAmbientColor(vec4(0.0f));
		}
		void TearDown() override {
			// decals go before the objects they lie on
			while(!nodes.empty()) nodes.pop_back();
			GLSceneTest::TearDown();
		}
		
		template <class T> T *keep(T *node) {
			nodes.emplace_back(node);
			return node;
		}
		ObjectMesh *addMesh(const std::string &path,const char *material,const mat4 &transform) {
			ObjectMesh *object = keep(new ObjectMesh(path.c_str()));
			object->setMaterial(material,0);
			object->setWorldTransform(transform);
			return object;
		}
		// the grey wall 4 units ahead, filling the view
		ObjectMesh *addWall() {
			return addMesh(square_path,"mesh_grey",translate(0.0f,0.0f,-4.0f) * scale(4.0f,4.0f,1.0f));
		}
		// a white decal_base square laid on the wall, 2 units wide, around x
		DecalOrtho *addDecal(float x) {
			DecalOrtho *decal = keep(new DecalOrtho(4.0f,2.0f,2.0f,"decal_base"));
			decal->setWorldTransform(translate(x,0.0f,-2.0f));
			settle();
			decal->create();
			EXPECT_GT(decal->getNumObjectDecals(),0);
			return decal;
		}
		template <class T> T *addLight(T *light,const mat4 &transform,int deferred) {
			keep(light);
			light->setShadow(0);
			light->setDeferred(deferred);
			light->setWorldTransform(transform);
			return light;
		}
		// drops the last nodes, lights of a case
		void drop(size_t count) {
			for(size_t i = 0; i < count; i++) nodes.pop_back();
			settle();
		}
		static void settle() { engine.world->getSpatial()->update(); }
		
		Image frame(const mat4 &modelview = mat4_identity) {
			return GLSceneTest::frame(perspective(60.0f,1.0f,0.1f,100.0f),modelview,GL_RENDER_LIGHTING_WIDTH,GL_RENDER_LIGHTING_HEIGHT);
		}
		// the screen column of a point of the wall (z = -4) at x
		static int column(float x) {
			return (int)(GL_RENDER_LIGHTING_WIDTH * 0.5f * (1.0f + x / (4.0f * tanf(30.0f * (float)M_PI / 180.0f))));
		}
		static vec3 rgb(const Image &image,int x,int y) {
			return vec3((float)pixelChannel(image,x,y,0),(float)pixelChannel(image,x,y,1),(float)pixelChannel(image,x,y,2));
		}
		static std::string text(const vec3 &v) {
			return std::to_string((int)v.x) + " " + std::to_string((int)v.y) + " " + std::to_string((int)v.z);
		}
		// harmonics of a constant red and a blue first band along +y
		static void redAndBlueAbove(vec3 (&coefficients)[9]) {
			for(vec3 &c : coefficients) c = vec3(0.0f);
			coefficients[0] = vec3(2.0f,0.0f,0.0f);
			coefficients[1] = vec3(0.0f,0.0f,1.5f);
		}
		// a sphere lit by them, around its centre at (sx, sy): no blue where
		// the normal faces the camera or points down, blue on the upper side
		static void expectBlueAbove(const Image &lit,int sx,int sy) {
			vec3 centre = rgb(lit,sx,sy);
			EXPECT_LT(centre.z,6.0f) << text(centre);
			vec3 top = rgb(lit,sx,sy - 20), bottom = rgb(lit,sx,sy + 20);
			EXPECT_GT(top.z,bottom.z + 20.0f) << text(top) << " / " << text(bottom);
			EXPECT_LT(bottom.z,4.0f) << text(bottom);
		}
		std::string square_path, sphere_path;
};

} // namespace

/* An omni light colours its light by the direction from it through its cube
 * image, in its own axes: the wall straight ahead along the light's -z takes
 * the -z face's green; the light turned a quarter about y sees the wall
 * along its +x and gives the +x face's red. The decal on the wall takes the
 * same colour. Without an image the light is as bright as through a white
 * one.
 */
TEST_F(GLRenderLightingTest,OmniLightImageColoursByDirectionInItsOwnAxes) {
	const int faces[6][3] = { { 255, 0, 0 }, { 0, 0, 255 }, { 0, 0, 255 }, { 0, 0, 255 }, { 0, 0, 255 }, { 0, 255, 0 } };
	const int white[6][3] = { { 255, 255, 255 }, { 255, 255, 255 }, { 255, 255, 255 }, { 255, 255, 255 }, { 255, 255, 255 }, { 255, 255, 255 } };
	std::string coloured = saveCube("faces.dds",faces);
	std::string plain = saveCube("white.dds",white);
	addWall();
	addDecal(-1.5f);
	settle();
	const int wall_x = column(1.0f), decal_x = column(-1.5f), y = GL_RENDER_LIGHTING_HEIGHT / 2;
	for(const Path &path : paths) {
		SCOPED_TRACE(path.name);
		LightOmni *omni = addLight(new LightOmni(vec4(1.0f),vec3(8.0f),""),translate(0.0f,0.0f,-1.0f),path.deferred);
		// the deferred specular is grey: diffuse light only
		omni->setSpecularScale(0.0f);
		settle();
		Image none = frame();
		omni->setImageTextureName(plain.c_str());
		Image through_white = frame();
		int counted = 0;
		EXPECT_EQ(changedPixels(none,through_white,none,&counted),0);
		EXPECT_GT(counted,GL_RENDER_LIGHTING_WIDTH * GL_RENDER_LIGHTING_HEIGHT / 2);
		EXPECT_GT(pixelChannel(none,wall_x,y,0),60);
		// nor does a file that is missing or no cube
		// (the missing one is reported the first time it is asked for)
		for(const char *name : { "no_such_image", "core/textures/white.png" }) {
			std::string log = test_common::logOf([&] { omni->setImageTextureName(name); });
			EXPECT_EQ(log.find("white.png"),std::string::npos) << log;
			EXPECT_EQ(changedPixels(none,frame(),none),0) << name;
		}
		
		omni->setImageTextureName(coloured.c_str());
		Image ahead = frame();
		omni->setWorldTransform(translate(0.0f,0.0f,-1.0f) * rotateY(90.0f));
		settle();
		Image turned = frame();
		for(int x : { wall_x, decal_x }) {
			SCOPED_TRACE(x);
			vec3 lit = rgb(none,x,y), green = rgb(ahead,x,y), red = rgb(turned,x,y);
			EXPECT_NEAR(green.y,lit.y,3.0f) << text(green);
			EXPECT_LT(green.x,8.0f) << text(green);
			EXPECT_LT(green.z,8.0f) << text(green);
			EXPECT_NEAR(red.x,lit.x,3.0f) << text(red);
			EXPECT_LT(red.y,8.0f) << text(red);
			EXPECT_LT(red.z,8.0f) << text(red);
		}
		drop(1);
	}
}

/* Two spot lights of one batch, one over each half of the wall: a light's
 * own diffuse and specular scales of 0 take its light away and leave the
 * other half as it was.
 */
TEST_F(GLRenderLightingTest,EachSpotOfABatchHasItsOwnScales) {
	addWall();
	settle();
	const int xs[2] = { column(-1.5f), column(1.5f) }, y = GL_RENDER_LIGHTING_HEIGHT / 2;
	for(const Path &path : paths) {
		SCOPED_TRACE(path.name);
		Image dark = frame();
		LightSpot *spots[2];
		for(int i = 0; i < 2; i++) spots[i] = addLight(new LightSpot(vec4(1.0f),2.5f),translate(i ? 1.5f : -1.5f,0.0f,-3.0f),path.deferred);
		settle();
		Image both = frame();
		for(int i = 0; i < 2; i++) ASSERT_GT(pixelChannel(both,xs[i],y,0),pixelChannel(dark,xs[i],y,0) + 40) << i;
		for(int off = 0; off < 2; off++) {
			SCOPED_TRACE(off);
			spots[off]->setDiffuseScale(0.0f);
			spots[off]->setSpecularScale(0.0f);
			Image image = frame();
			spots[off]->setDiffuseScale(1.0f);
			spots[off]->setSpecularScale(1.0f);
			for(int i = 0; i < 2; i++) {
				const Image &expected = (i == off) ? dark : both;
				EXPECT_NEAR(pixelChannel(image,xs[i],y,0),pixelChannel(expected,xs[i],y,0),2) << "half " << i;
			}
		}
		drop(2);
	}
}

/* Attenuation divides the fall-off 1 - (d / r)^2 and caps it at 1: a
 * smaller attenuation widens the fully lit core, for every kind of light
 * alike. The wall's centre, 2 units ahead of the light, lies where the
 * fall-off is 1/2: attenuation 0.5 and 0.2 both light it twice as much as
 * attenuation 1.
 */
TEST_F(GLRenderLightingTest,AttenuationWidensTheLitCoreOfEveryLight) {
	addWall();
	settle();
	const float r = 2.0f * sqrtf(2.0f);
	const vec4 color(0.4f,0.4f,0.4f,1.0f);
	const mat4 at = translate(0.0f,0.0f,-2.0f);
	const int x = GL_RENDER_LIGHTING_WIDTH / 2, y = GL_RENDER_LIGHTING_HEIGHT / 2;
	struct Kind { const char *name; Light *(*make)(float,const vec4&); };
	const Kind kinds[] = {
		{ "spot", [](float r,const vec4 &c) -> Light* { return new LightSpot(c,r); } },
		{ "omni", [](float r,const vec4 &c) -> Light* { return new LightOmni(c,vec3(r),""); } },
		{ "proj", [](float r,const vec4 &c) -> Light* { return new LightProj(c,r,60.0f,""); } },
	};
	for(const Path &path : paths) {
		for(const Kind &kind : kinds) {
			SCOPED_TRACE(std::string(path.name) + " " + kind.name);
			Light *light = addLight(kind.make(r,color),at,path.deferred);
			settle();
			int full = pixelChannel(frame(),x,y,0);
			ASSERT_GT(full,20);
			for(float attenuation : { 0.5f, 0.2f }) {
				light->setAttenuation(attenuation);
				int value = pixelChannel(frame(),x,y,0);
				EXPECT_NEAR(value,2 * full,4) << attenuation << ": " << full << " at 1";
			}
			drop(1);
		}
	}
}

/* A material's diffuse and specular scales weigh the light it receives in
 * the deferred passes as in the forward ones: scale 0 leaves the wall black
 * (no ambient), a half scale about halves the light, and scale 1 gives what
 * the forward pass gives.
 */
TEST_F(GLRenderLightingTest,MaterialScalesWeighDeferredLightsAsForwardOnes) {
	addWall();
	Material *grey = engine.material_manager->findMaterial("mesh_grey");
	ASSERT_NE(grey,nullptr);
	int diffuse = grey->findParameter("diffuse_scale"), specular = grey->findParameter("specular_scale");
	ASSERT_NE(diffuse,-1);
	ASSERT_NE(specular,-1);
	const int x = GL_RENDER_LIGHTING_WIDTH / 2, y = GL_RENDER_LIGHTING_HEIGHT / 2;
	int values[2][3];
	const float scales[3] = { 1.0f, 0.5f, 0.0f };
	for(const Path &path : paths) {
		SCOPED_TRACE(path.name);
		addLight(new LightWorld(vec4(1.0f)),rotateY(30.0f) * rotateX(-20.0f),path.deferred);
		settle();
		for(int i = 0; i < 3; i++) {
			grey->setParameterSlider(diffuse,scales[i]);
			grey->setParameterSlider(specular,scales[i]);
			values[path.deferred][i] = pixelChannel(frame(),x,y,0);
		}
		grey->setParameterSlider(diffuse,1.0f);
		grey->setParameterSlider(specular,1.0f);
		EXPECT_GT(values[path.deferred][0],100);
		EXPECT_NEAR(values[path.deferred][1],values[path.deferred][0] / 2,3);
		EXPECT_LE(values[path.deferred][2],1);
		drop(1);
	}
	for(int i = 0; i < 3; i++) EXPECT_NEAR(values[1][i],values[0][i],3) << "scale " << scales[i];
}

/* A two-sided square turned away from the camera shows its back lit as its
 * front is lit when turned toward it: the same square in the same place,
 * the light behind the camera.
 */
TEST_F(GLRenderLightingTest,TwoSidedBackIsLitAsTheFront) {
	Material *grey = engine.material_manager->findMaterial("mesh_grey");
	ASSERT_NE(grey,nullptr);
	grey->setTwoSided(1);
	const mat4 place = translate(0.0f,0.0f,-4.0f);
	for(const Path &path : paths) {
		SCOPED_TRACE(path.name);
		addLight(new LightWorld(vec4(1.0f)),rotateY(40.0f) * rotateX(-15.0f),path.deferred);
		Image sides[2];
		for(int back = 0; back < 2; back++) {
			addMesh(square_path,"mesh_grey",place * rotateY(back ? 215.0f : 35.0f) * scale(1.5f,1.5f,1.0f));
			settle();
			sides[back] = frame();
			drop(1);
		}
		int counted = 0;
		const int x = GL_RENDER_LIGHTING_WIDTH / 2, y = GL_RENDER_LIGHTING_HEIGHT / 2;
		EXPECT_EQ(changedPixels(sides[0],sides[1],sides[0],&counted),0) << pixelChannel(sides[0],x,y,0) << " " << pixelChannel(sides[1],x,y,0);
		EXPECT_GT(counted,1000);
		EXPECT_GT(pixelChannel(sides[0],x,y,0),60);
		drop(1);
	}
}

/* The environment's light reaches the ambient pass of the shipped
 * materials, taken at the normal: with no other light a sphere shows the
 * environment's constant red and, on its upper half only, the blue that
 * grows along +y; a decal on a wall takes the red as the wall does, its
 * white twice the wall's grey.
 */
TEST_F(GLRenderLightingTest,EnvironmentLightsTheAmbientPass) {
	addMesh(sphere_path,"mesh_grey",translate(0.8f,0.0f,-3.0f) * scale(0.8f,0.8f,0.8f));
	addWall();
	addDecal(-1.5f);
	settle();
	Image dark = frame();
	vec3 coefficients[9];
	redAndBlueAbove(coefficients);
	render->setEnvironmentCoefficients(coefficients);
	render->setEnvironmentExposure(1.0f);
	Image lit = frame();
	
	int counted = 0;
	EXPECT_GT(changedPixels(dark,lit,lit,&counted),GL_RENDER_LIGHTING_WIDTH * GL_RENDER_LIGHTING_HEIGHT / 2);
	// the sphere: its centre's normal faces the camera, y 0
	const int sx = (int)(GL_RENDER_LIGHTING_WIDTH * 0.5f * (1.0f + 0.8f / (3.0f * tanf(30.0f * (float)M_PI / 180.0f)))), sy = GL_RENDER_LIGHTING_HEIGHT / 2;
	vec3 centre = rgb(lit,sx,sy);
	EXPECT_NEAR(centre.x,255.0f * 0.5f * 2.0f * 0.282095f,4.0f) << text(centre);
	expectBlueAbove(lit,sx,sy);
	// the wall and the decal on it
	vec3 wall = rgb(lit,column(-1.5f),GL_RENDER_LIGHTING_HEIGHT / 2 + 40), decal = rgb(lit,column(-1.5f),GL_RENDER_LIGHTING_HEIGHT / 2);
	EXPECT_GT(wall.x,40.0f) << text(wall);
	EXPECT_NEAR(decal.x,2.0f * wall.x,4.0f) << text(decal) << " / " << text(wall);
}

/* A light probe around a sphere lights it by its harmonics at each normal:
 * the constant red everywhere, the first band's blue on the upper side and
 * nothing on the lower. Without the probe the sphere is black.
 */
TEST_F(GLRenderLightingTest,LightProbeLightsByItsHarmonics) {
	addMesh(sphere_path,"mesh_grey",translate(0.0f,0.0f,-3.0f) * scale(0.8f,0.8f,0.8f));
	settle();
	Image dark = frame();
	vec3 coefficients[9];
	redAndBlueAbove(coefficients);
	LightProb *probe = keep(new LightProb(vec4(1.0f),vec3(20.0f)));
	probe->setCoefficients(coefficients);
	probe->setWorldTransform(translate(0.0f,0.0f,-3.0f));
	settle();
	Image lit = frame();
	const int sx = GL_RENDER_LIGHTING_WIDTH / 2, sy = GL_RENDER_LIGHTING_HEIGHT / 2;
	EXPECT_LT(rgb(dark,sx,sy).x,2.0f) << text(rgb(dark,sx,sy));
	vec3 centre = rgb(lit,sx,sy);
	EXPECT_GT(centre.x,40.0f) << text(centre);
	expectBlueAbove(lit,sx,sy);
}
