// Light nodes: clamped parameters, fades, persistence of every type, probes
// and their cube images, projected and omni shapes with their image
// textures, the world light's cascade.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "world/WorldFixture.h"
#include "common/CubeTexels.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "image/Image.h"
#include "math/Half.h"
#include "math/Transform.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "render/renderer/RenderRenderer.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightProb.h"
#include "world/lights/LightProj.h"
#include "world/lights/LightSpot.h"
#include "world/lights/LightWorld.h"
#include "world/nodes/WorldSector.h"

using namespace world_test;
using test_common::logOf;

namespace {

class LightTest : public WorldFixture { };

const char *light_keys[] = {
	"light_mask", "reflection_mask", "deferred", "color", "multiplier", "attenuation", "diffuse_scale", "specular_scale",
	"specular_power", "shadow", "translucent", "shadow_size", "translucent_size", "shadow_offset", "shadow_ambient",
	"shadow_bias", "shadow_slope", "shadow_softness", "translucent_bias", "deferred_distance", "visible_distance",
	"shadow_distance", "fade_distance",
};

std::vector<std::string> keysOf(const Xml &xml) {
	std::vector<std::string> ret;
	for(int i = 0; i < xml.getNumChilds(); i++) {
		std::string name = xml.getChild(i)->getName().get();
		if(name != "transform") ret.push_back(name);
	}
	return ret;
}

std::unique_ptr<Light> makeLight(int type) {
	switch(type) {
		case Node::LIGHT_PROB: return std::unique_ptr<Light>(new LightProb());
		case Node::LIGHT_SPOT: return std::unique_ptr<Light>(new LightSpot());
		case Node::LIGHT_OMNI: return std::unique_ptr<Light>(new LightOmni());
		case Node::LIGHT_PROJ: return std::unique_ptr<Light>(new LightProj());
		case Node::LIGHT_WORLD: return std::unique_ptr<Light>(new LightWorld());
	}
	return nullptr;
}

} // namespace

/******************************************************************************\
*
* Base
*
\******************************************************************************/

TEST_F(LightTest,SettersClampAndKeepEightBits) {
	LightSpot light;
	light.setAttenuation(0.0f);
	EXPECT_FLOAT_EQ(light.getAttenuation(),0.001f);
	light.setMultiplier(5000.0f);
	EXPECT_EQ(light.getMultiplier(),1000.0f);
	light.setShadowAmbient(-1.0f);
	EXPECT_EQ(light.getShadowAmbient(),0.0f);
	light.setShadowSize(-7);
	EXPECT_EQ(light.getShadowSize(),-1);
	light.setShadowSize(200);
	EXPECT_EQ(light.getShadowSize(),-56);
	light.setShadow(256);
	EXPECT_EQ(light.getShadow(),0);
	light.setFadeDistance(-3.0f);
	EXPECT_EQ(light.getFadeDistance(),0.0f);
	light.setMultiplier(NAN);
	EXPECT_EQ(light.getMultiplier(),0.0f);
	
	LightProj proj;
	proj.setFov(120.0f);
	EXPECT_EQ(proj.getFov(),90.0f);
	proj.setFov(0.5f);
	EXPECT_EQ(proj.getFov(),1.0f);
	
	LightWorld world;
	world.setShadowNumSplits(0);
	EXPECT_EQ(world.getShadowNumSplits(),1);
	world.setShadowNumSplits(9);
	EXPECT_EQ(world.getShadowNumSplits(),4);
	world.setShadowDistribute(2.0f);
	EXPECT_EQ(world.getShadowDistribute(),1.0f);
	world.setShadowRange(-5.0f);
	EXPECT_EQ(world.getShadowRange(),0.0f);
}

TEST_F(LightTest,FadesOverTheFadeDistance) {
	LightOmni light;
	light.setVisibleDistance(10.0f);
	light.setShadowDistance(10.0f);
	light.setFadeDistance(5.0f);
	light.setDiffuseScale(2.0f);
	light.setSpecularScale(4.0f);
	light.setShadowAmbient(0.2f);
	EXPECT_FLOAT_EQ(light.getRenderDiffuseScale(9.0f),2.0f);
	EXPECT_FLOAT_EQ(light.getRenderDiffuseScale(10.0f),2.0f);
	EXPECT_FLOAT_EQ(light.getRenderDiffuseScale(12.5f),1.0f);
	EXPECT_FLOAT_EQ(light.getRenderDiffuseScale(20.0f),0.0f);
	EXPECT_FLOAT_EQ(light.getRenderSpecularScale(12.5f),2.0f);
	EXPECT_FLOAT_EQ(light.getMaxDistance(),15.0f);
	EXPECT_FLOAT_EQ(light.getRenderShadowAmbient(9.0f),0.2f);
	EXPECT_FLOAT_EQ(light.getRenderShadowAmbient(12.5f),0.6f);
	EXPECT_FLOAT_EQ(light.getRenderShadowAmbient(20.0f),1.0f);
	
	// no fade distance: full up to and at the limit, nothing beyond
	light.setFadeDistance(0.0f);
	EXPECT_EQ(light.getRenderDiffuseScale(10.0f),2.0f);
	EXPECT_EQ(light.getRenderSpecularScale(10.0f),4.0f);
	EXPECT_EQ(light.getRenderDiffuseScale(10.5f),0.0f);
	EXPECT_EQ(light.getRenderSpecularScale(10.5f),0.0f);
	EXPECT_FLOAT_EQ(light.getRenderShadowAmbient(10.0f),0.2f);
	EXPECT_EQ(light.getRenderShadowAmbient(10.5f),1.0f);
	EXPECT_EQ(light.getMaxDistance(),10.0f);
}

TEST_F(LightTest,CopyLeavesRenderStateAlone) {
	LightSpot a(vec4(1.0f,0.5f,0.25f,1.0f),3.0f);
	a.setMultiplier(7.0f);
	a.setShadowOffset(vec3(1.0f,2.0f,3.0f));
	a.setRenderDistance(5.0f);
	a.setColorTexture(reinterpret_cast<Texture*>(0x10));
	LightSpot b;
	b.setRenderDistance(9.0f);
	a.copy(&b);
	EXPECT_EQ(b.getMultiplier(),7.0f);
	EXPECT_EQ(b.getShadowOffset(),vec3(1.0f,2.0f,3.0f));
	EXPECT_EQ(b.getRenderDistance(),9.0f);
	EXPECT_EQ(b.getColorTexture(),nullptr);
	std::unique_ptr<LightSpot> c(a.clone());
	EXPECT_EQ(c->getRadius(),3.0f);
	EXPECT_EQ(c->getColor(),a.getColor());
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

TEST_F(LightTest,XmlWritesOnlyWhatDiffers) {
	struct Case {
		int type;
		std::vector<std::string> keys;
	};
	const Case cases[] = {
		{ Node::LIGHT_PROB, { "radius", "coefficients", "shadow" } },
		{ Node::LIGHT_SPOT, { "radius", "shadow" } },
		{ Node::LIGHT_OMNI, { "radius" } },
		{ Node::LIGHT_PROJ, { "radius", "fov", "znear" } },
		{ Node::LIGHT_WORLD, { "scattering" } },
	};
	for(const Case &c : cases) {
		std::unique_ptr<Light> light = makeLight(c.type);
		Xml xml("node");
		ASSERT_EQ(light->saveWorld(&xml),1);
		EXPECT_EQ(keysOf(xml),c.keys) << light->getTypeName();
	}
	LightSpot spot;
	spot.setMultiplier(5000.0f);
	Xml xml("node");
	spot.saveWorld(&xml);
	EXPECT_EQ(xml.getChild("multiplier")->getFloatData(),1000.0f);
	EXPECT_EQ(xml.getChild("shadow")->getBoolData(),0);
	
	// a spot light with its shadow on keeps it through a reload
	spot.setShadow(1);
	Xml on("node");
	spot.saveWorld(&on);
	LightSpot back;
	back.loadWorld(&on);
	EXPECT_EQ(back.getShadow(),1);
}

TEST_F(LightTest,EveryTypeRoundTripsThroughXmlAndState) {
	for(int type = Node::LIGHT_BEGIN; type <= Node::LIGHT_END; type++) {
		std::unique_ptr<Light> light = makeLight(type);
		// every base parameter off its default
		light->setLightMask(5);
		light->setReflectionMask(6);
		light->setDeferred(1);
		light->setColor(vec4(0.5f,0.25f,0.125f,0.75f));
		light->setMultiplier(3.0f);
		light->setAttenuation(0.5f);
		light->setDiffuseScale(2.0f);
		light->setSpecularScale(3.0f);
		light->setSpecularPower(4.0f);
		light->setShadow(0);
		light->setTranslucent(1);
		light->setShadowSize(2);
		light->setTranslucentSize(3);
		light->setShadowOffset(vec3(1.0f,2.0f,3.0f));
		light->setShadowAmbient(0.5f);
		light->setShadowBias(1.0f);
		light->setShadowSlope(1.5f);
		light->setShadowSoftness(2.5f);
		light->setTranslucentBias(3.5f);
		light->setDeferredDistance(10.0f);
		light->setVisibleDistance(20.0f);
		light->setShadowDistance(30.0f);
		light->setFadeDistance(40.0f);
		if(auto *p = dynamic_cast<LightProb*>(light.get())) {
			vec3 c[9];
			for(int i = 0; i < 9; i++) c[i] = vec3((float)i,(float)i * 2.0f,-(float)i);
			p->setCoefficients(c);
			p->setRadius(vec3(1.0f,2.0f,3.0f));
		}
		if(auto *p = dynamic_cast<LightSpot*>(light.get())) p->setRadius(4.0f);
		if(auto *p = dynamic_cast<LightOmni*>(light.get())) { p->setRadius(vec3(2.0f,3.0f,4.0f)); p->setShadowMask(5); }
		if(auto *p = dynamic_cast<LightProj*>(light.get())) { p->setRadius(7.0f); p->setFov(45.0f); p->setZNear(0.5f); }
		if(auto *p = dynamic_cast<LightWorld*>(light.get())) { p->setScattering(1); p->setShadowRange(50.0f); p->setShadowDistribute(0.25f); p->setShadowNumSplits(2); }
		
		Xml xml("node");
		ASSERT_EQ(light->saveWorld(&xml),1);
		for(const char *key : light_keys) EXPECT_EQ(xml.isChild(key),1) << light->getTypeName() << " " << key;
		std::unique_ptr<Light> loaded = makeLight(type);
		ASSERT_EQ(loaded->loadWorld(&xml),1);
		Xml again("node");
		loaded->saveWorld(&again);
		xml.setIntArg("id",0);
		again.setIntArg("id",0);
		EXPECT_STREQ(xml.getSubTree().get(),again.getSubTree().get()) << light->getTypeName();
		
		Buffer buffer;
		ASSERT_EQ(light->saveState(buffer),1);
		buffer.seekSet(0);
		std::unique_ptr<Light> restored = makeLight(type);
		ASSERT_EQ(restored->restoreState(buffer),1) << light->getTypeName();
		Xml third("node");
		restored->saveWorld(&third);
		third.setIntArg("id",0);
		EXPECT_STREQ(xml.getSubTree().get(),third.getSubTree().get()) << light->getTypeName();
		
		Buffer cut;
		cut.writeInt(1);
		cut.seekSet(0);
		std::unique_ptr<Light> victim = makeLight(type);
		std::string log = logOf([&] { EXPECT_EQ(victim->restoreState(cut),0) << light->getTypeName(); });
		EXPECT_FALSE(log.empty());
	}
}

/******************************************************************************\
*
* Probes
*
\******************************************************************************/

TEST_F(LightTest,ProbeWeightsOverItsEllipsoid) {
	LightProb probe(vec4(1.0f),vec3(2.0f,4.0f,8.0f));
	probe.setWorldTransform(translate(10.0f,0.0f,0.0f));
	vec3 c[9];
	for(int i = 0; i < 9; i++) c[i] = vec3(1.0f,2.0f,3.0f);
	probe.setCoefficients(c);
	struct Case {
		vec3 point;
		float attenuation;
		float f;
	};
	const Case cases[] = {
		{ vec3(10.0f,0.0f,0.0f), 1.0f, 1.0f },
		{ vec3(12.0f,0.0f,0.0f), 1.0f, 0.0f },
		{ vec3(10.0f,0.0f,8.0f), 1.0f, 0.0f },
		{ vec3(10.0f,2.0f,0.0f), 1.0f, 0.75f },
		{ vec3(10.0f,2.0f,0.0f), 0.5f, 1.0f },
		{ vec3(10.0f,3.0f,0.0f), 0.5f, 0.875f },
		{ vec3(30.0f,0.0f,0.0f), 1.0f, 0.0f },
	};
	for(const Case &k : cases) {
		probe.setAttenuation(k.attenuation);
		vec3 out[9];
		for(auto &o : out) o = vec3(0.0f);
		float f = probe.getCoefficients(out,k.point);
		EXPECT_NEAR(f,k.f,1e-5f) << k.point.x << " " << k.point.y << " " << k.point.z;
		EXPECT_NEAR(out[4].z,3.0f * k.f,1e-5f);
	}
	// a flat probe reaches nothing
	probe.setRadius(vec3(2.0f,0.0f,8.0f));
	vec3 out[9];
	for(auto &o : out) o = vec3(0.0f);
	for(const vec3 &p : { vec3(10.0f,0.0f,0.0f), vec3(11.0f,0.0f,0.0f), vec3(10.0f,1.0f,0.0f) }) {
		float f = probe.getCoefficients(out,p);
		EXPECT_EQ(f,0.0f);
		EXPECT_EQ(out[0].x,0.0f);
	}
	probe.setRadius(vec3(-1.0f,2.0f,3.0f));
	EXPECT_EQ(probe.getRadius(),vec3(0.0f,2.0f,3.0f));
	EXPECT_EQ(probe.getBoundSphere().getRadius(),3.0f);
}

TEST_F(LightTest,ProbeCubeImages) {
	LightProb probe;
	Image cube;
	ASSERT_EQ(cube.createCube(16,16,IMAGE_FORMAT_RGBA8,1,1),1);
	for(int f = 0; f < 6; f++) for(int y = 0; y < 16; y++) for(int x = 0; x < 16; x++) cube.setCube(x,y,f,255,128,0,255);
	probe.setImageTexture(cube);
	const vec3 *c = probe.getCoefficients();
	EXPECT_GT(c[0].x,0.0f);
	EXPECT_NEAR(c[0].y / c[0].x,128.0f / 255.0f,1e-3f);
	for(int k = 1; k < 9; k++) EXPECT_NEAR(c[k].x,0.0f,0.02f * c[0].x) << k;
	
	// the same light in 16-bit words and 32-bit floats reads alike
	for(int format : { IMAGE_FORMAT_RGBA16, IMAGE_FORMAT_RGBA32F }) {
		Image other;
		ASSERT_EQ(other.createCube(16,16,format,1,1),1);
		for(int f = 0; f < 6; f++) for(int y = 0; y < 16; y++) for(int x = 0; x < 16; x++) {
			if(format == IMAGE_FORMAT_RGBA16) other.setCube(x,y,f,65535,32896,0,65535);
			else other.setCube(x,y,f,Image::Pixel(1.0f,128.0f / 255.0f,0.0f,1.0f));
		}
		LightProb p;
		p.setImageTexture(other);
		EXPECT_NEAR(p.getCoefficients()[0].x,c[0].x,1e-4f) << Image::getFormatName(format);
		EXPECT_NEAR(p.getCoefficients()[0].y,c[0].y,1e-3f) << Image::getFormatName(format);
	}
	
	vec3 before[9];
	for(int k = 0; k < 9; k++) before[k] = c[k];
	Image flat;
	flat.create2D(16,16,IMAGE_FORMAT_RGBA8,1,1);
	std::string log = logOf([&] { probe.setImageTexture(flat); });
	EXPECT_NE(log.find(std::string("LightProb::setImageTexture(): bad texture type ") + flat.getTypeName()),std::string::npos) << log;
	for(int k = 0; k < 9; k++) EXPECT_EQ(probe.getCoefficients()[k],before[k]);
	
	LightProb zero;
	Image out;
	zero.getImageTexture(out);
	ASSERT_EQ(out.getType(),IMAGE_CUBE);
	EXPECT_EQ(out.getFormat(),IMAGE_FORMAT_RGBA16F);
	EXPECT_EQ(out.getWidth(),32);
	EXPECT_EQ(out.getHeight(),32);
	half one(1.0f);
	for(int f = 0; f < 6; f++) for(int y = 0; y < 32; y += 7) for(int x = 0; x < 32; x += 5) {
		Image::Pixel p = out.getCube(x,y,f);
		EXPECT_EQ(p.i.r,0);
		EXPECT_EQ(p.i.a,(int)one.h);
	}
	
	// the uniform light back through the cube is uniform again: band 0 alone
	Image back;
	probe.getImageTexture(back);
	for(int f = 0; f < 6; f++) {
		half h;
		h.h = (unsigned short)back.getCube(3 + f,11,f).i.r;
		EXPECT_NEAR(h.getFloat(),c[0].x * 0.282095f,0.03f * c[0].x) << f;
	}
}

/* The probe reads and writes cube images as the cube sampler does: a cube
 * bright on one side of the world gives that side's first-band coefficient a
 * positive sign, and that coefficient alone is bright on that side only.
 */
TEST_F(LightTest,ProbeCubeImagesFollowTheDirections) {
	const struct { int k; int axis; } bands[] = { { 1,1 }, { 2,2 }, { 3,0 } };
	for(const auto &band : bands) {
		Image cube;
		ASSERT_EQ(cube.createCube(8,8,IMAGE_FORMAT_RGBA8,1,1),1);
		for(int f = 0; f < 6; f++) for(int y = 0; y < 8; y++) for(int x = 0; x < 8; x++) {
			int v = (test_common::cubeTexelDirection(f,x,y,8,8)[band.axis] > 0.5f) ? 255 : 0;
			cube.setCube(x,y,f,v,v,v,255);
		}
		LightProb probe;
		probe.setImageTexture(cube);
		const vec3 *c = probe.getCoefficients();
		for(const auto &other : bands) {
			if(other.k == band.k) EXPECT_GT(c[other.k].x,0.5f * c[0].x) << band.k;
			else EXPECT_NEAR(c[other.k].x,0.0f,1e-3f) << band.k << " " << other.k;
		}
		
		vec3 alone[LightProb::NUM_COEFFICIENTS];
		alone[band.k] = vec3(1.0f);
		probe.setCoefficients(alone);
		Image out;
		probe.getImageTexture(out);
		for(int f = 0; f < 6; f++) for(int y = 0; y < 32; y++) for(int x = 0; x < 32; x++) {
			half h;
			h.h = (unsigned short)out.getCube(x,y,f).i.r;
			float expected = 0.488603f * test_common::cubeTexelDirection(f,x,y,32,32)[band.axis];
			ASSERT_NEAR(h.getFloat(),expected,2e-3f) << band.k << ": " << f << " " << x << " " << y;
		}
	}
}

TEST_F(LightTest,ShortCoefficientsKeepTheRest) {
	LightProb probe;
	Xml xml("node");
	xml.addChild("coefficients")->setData("1 2 3 4");
	logOf([&] { ASSERT_EQ(probe.loadWorld(&xml),1); });
	const vec3 *c = probe.getCoefficients();
	EXPECT_EQ(c[0],vec3(1.0f,2.0f,3.0f));
	EXPECT_EQ(c[1],vec3(4.0f,0.0f,0.0f));
	for(int k = 2; k < 9; k++) EXPECT_EQ(c[k],vec3(0.0f));
}

/******************************************************************************\
*
* Spot, omni and projected lights
*
\******************************************************************************/

TEST_F(LightTest,ShapesAndBounds) {
	LightSpot spot;
	spot.setRadius(-2.0f);
	EXPECT_EQ(spot.getBoundSphere().getRadius(),0.0f);
	LightOmni omni;
	omni.setRadius(vec3(1.0f,3.0f,2.0f));
	EXPECT_EQ(omni.getBoundBox().getMin(),vec3(-1.0f,-3.0f,-2.0f));
	EXPECT_EQ(omni.getBoundSphere().getRadius(),3.0f);
	
	LightProj proj;
	proj.setRadius(10.0f);
	proj.setFov(90.0f);
	EXPECT_NEAR(proj.getBoundBox().getMin().x,-10.0f,1e-4f);
	EXPECT_NEAR(proj.getBoundBox().getMin().z,-10.0f,1e-6f);
	EXPECT_NEAR(proj.getBoundBox().getMax().y,10.0f,1e-4f);
	EXPECT_EQ(proj.getBoundBox().getMax().z,-proj.getZNear());
	LightProj made(vec4(1.0f),20.0f,45.0f,nullptr);
	EXPECT_FLOAT_EQ(made.getZNear(),0.02f);
	made.setZNear(0.5f);
	std::unique_ptr<LightProj> copy(made.clone());
	EXPECT_EQ(copy->getZNear(),0.5f);
	EXPECT_EQ(copy->getFov(),45.0f);
}

TEST_F(LightTest,ImageTexturesFallBackToWhite) {
	NULLRenderManager *manager = new NULLRenderManager();
	engine.render_manager = manager;
	NULLRender *render = new NULLRender();
	engine.render = render;
	render->beginFrame();
	ASSERT_NE(render->getWhiteCubeTexture(),nullptr);
	{
		LightOmni omni;
		LightProj proj;
		EXPECT_EQ(omni.getImageTexture(),render->getWhiteCubeTexture());
		EXPECT_EQ(proj.getImageTexture(),render->getWhite2DTexture());
		// a name that loads nothing still falls back
		std::unique_ptr<LightOmni> made;
		std::string log = test_common::logOf([&] { made.reset(new LightOmni(vec4(1.0f),vec3(1.0f),"missing.dds")); });
		EXPECT_NE(log.find("can't open \"missing.dds\" file"),std::string::npos) << log;
		LightOmni &named = *made;
		EXPECT_STREQ(named.getImageTextureName(),"missing.dds");
		EXPECT_NE(named.getImageTexture(),nullptr);
		named.setImageTextureName(nullptr);
		EXPECT_STREQ(named.getImageTextureName(),"");
		EXPECT_EQ(named.getImageTexture(),render->getWhiteCubeTexture());
	}
	render->endFrame();
	delete render;
	engine.render = nullptr;
	delete manager;
	engine.render_manager = nullptr;
}

TEST_F(LightTest,LightsJoinSectorsByTheirCentreButTheWorldLightNever) {
	WorldSector sector(vec3(10.0f));
	LightSpot spot(vec4(1.0f),20.0f);
	LightWorld world;
	spatial()->update();
	EXPECT_EQ(spot.getWorldSector(),&sector) << "its centre is inside";
	EXPECT_EQ(world.getWorldSector(),nullptr);
	EXPECT_EQ(sector.getNumNodes(),1);
}

/******************************************************************************\
*
* World light
*
\******************************************************************************/

/* The renderer's camera with a projection that has no finite far plane (far
 * / near above about 2e7) gets the splits of the same camera with a far plane
 * beyond the shadow distance: its far corners lie at infinity, along the
 * same edges.
 */
TEST_F(LightTest,WorldLightCascadeWithoutAFarPlane) {
	NULLRenderManager *manager = new NULLRenderManager();
	engine.render_manager = manager;
	NULLRender *render = new NULLRender();
	engine.render = render;
	const float n = 0.5f;
	const mat4 modelview = lookAt(vec3(3.0f,-7.0f,2.0f),vec3(20.0f,30.0f,0.0f),vec3(0.0f,0.0f,1.0f));
	mat4 infinite = perspective(60.0f,1.5f,n,400.0f);
	infinite.m22 = -1.0f;
	infinite.m23 = -2.0f * n;
	const mat4 projections[2] = { perspective(60.0f,1.5f,n,1e8f), infinite };
	render->setShadowDistance(200.0f);
	for(const mat4 &projection : projections) {
		LightWorld light,reference;
		for(LightWorld *l : { &light, &reference }) {
			l->setWorldTransform(rotateX(-60.0f) * rotateZ(20.0f));
			l->setShadowNumSplits(3);
		}
		render->getRenderer()->setProjection(projection);
		render->getRenderer()->setModelview(modelview);
		light.updateMatrices();
		reference.updateMatrices(n,400.0f,perspective(60.0f,1.5f,n,400.0f),inverse(modelview),200.0f,render->getShadowWorldSize(light.getShadowSize()));
		for(int i = 0; i < 3; i++) {
			for(int j = 0; j < 16; j++) {
				EXPECT_NEAR(light.getProjections()[i].mat[j],reference.getProjections()[i].mat[j],1e-5f) << i << " " << j;
				EXPECT_NEAR(light.getModelviews()[i].mat[j],reference.getModelviews()[i].mat[j],1e-2f) << i << " " << j;
			}
		}
	}
	delete render;
	engine.render = nullptr;
	delete manager;
	engine.render_manager = nullptr;
}

TEST_F(LightTest,WorldLightCascade) {
	LightWorld light;
	light.setWorldTransform(rotateX(-60.0f) * rotateZ(20.0f));
	const float n = 0.5f,zfar = 400.0f;
	mat4 projection = perspective(60.0f,1.5f,n,zfar);
	mat4 imodelview = inverse(lookAt(vec3(3.0f,-7.0f,2.0f),vec3(20.0f,30.0f,0.0f),vec3(0.0f,0.0f,1.0f)));
	
	// one split holds the points at n and f along every edge
	light.setShadowNumSplits(1);
	light.updateMatrices(n,zfar,projection,imodelview,200.0f,1024);
	mat4 iprojection = inverse(projection);
	vec3 corners[8];
	for(int i = 0; i < 8; i++) {
		vec4 r;
		mul(r,iprojection,vec4((i & 1) ? 1.0f : -1.0f,(i & 2) ? 1.0f : -1.0f,(i & 4) ? 1.0f : -1.0f,1.0f));
		corners[i] = vec3(r.x / r.w,r.y / r.w,r.z / r.w);
	}
	mat4 mvp = light.getProjections()[0] * light.getModelviews()[0];
	for(int k = 0; k < 4; k++) {
		vec3 e = normalize(corners[k + 4] - corners[k]);
		for(float d : { n, 200.0f }) {
			vec3 p;
			mul(p,imodelview,corners[k] + e * d);
			vec4 clip;
			mul(clip,mvp,vec4(p,1.0f));
			EXPECT_LE(std::fabs(clip.x / clip.w),1.0001f) << k << " " << d;
			EXPECT_LE(std::fabs(clip.y / clip.w),1.0001f) << k << " " << d;
		}
	}
	
	// the split radii follow the log/uniform blend of the distances
	for(float distribute : { 0.0f, 0.5f, 1.0f }) {
		light.setShadowNumSplits(3);
		light.setShadowDistribute(distribute);
		light.updateMatrices(n,zfar,projection,imodelview,200.0f,1024);
		const float f = 200.0f;
		for(int i = 0; i < 3; i++) {
			float d[2];
			for(int j = 0; j < 2; j++) {
				float t = (i + j) / 3.0f;
				float l = n * std::pow(f / n,t);
				float u = n + t * (f - n);
				d[j] = l + distribute * (u - l);
			}
			BoundBox box;
			for(int k = 0; k < 4; k++) {
				vec3 e = normalize(corners[k + 4] - corners[k]);
				box.expand(corners[k] + e * d[0]);
				box.expand(corners[k] + e * d[1]);
			}
			BoundSphere sphere(box);
			EXPECT_NEAR(1.0f / light.getProjections()[i].mat[0],sphere.getRadius(),sphere.getRadius() * 1e-4f) << distribute << " split " << i;
		}
	}
	
	// centres snap upwards onto a grid across the light: a small camera move
	// keeps the split or moves it a whole step
	light.setShadowNumSplits(1);
	light.setWorldTransform(mat4());
	std::vector<float> xs;
	float step = 0.0f;
	for(int i = 0; i < 8; i++) {
		light.updateMatrices(n,zfar,projection,translate(0.01f * i,0.0f,0.0f) * imodelview,200.0f,1024);
		float r = 1.0f / light.getProjections()[0].mat[0];
		step = r / 256.0f;
		xs.push_back(inverse(light.getModelviews()[0]).mat[12]);
	}
	for(float x : xs) EXPECT_NEAR(x / step,std::round(x / step),1e-2f);
	for(size_t i = 1; i < xs.size(); i++) {
		float moved = (xs[i] - xs[i - 1]) / step;
		EXPECT_TRUE(std::fabs(moved) < 1e-3f || std::fabs(moved - 1.0f) < 1e-3f) << moved;
	}
	
	// far below twice the near distance: f = 2n
	light.updateMatrices(n,0.1f,projection,imodelview,0.1f,1024);
	EXPECT_TRUE(std::isfinite(light.getProjections()[0].mat[0]));
}
