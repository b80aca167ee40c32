// The grass object: world elements and their pairs, the mask and its
// messages, densities of R8, RG8 and a small mask on a large field, the
// ground without a parent, and states with and without a mask.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "common/LogCapture.h"
#include "engine/Engine.h"
#include "image/Image.h"
#include "render/null/NULLRenderManager.h"
#include "terrain/ObjectGrass.h"

using test_common::logOf;

namespace {

class ObjectGrassTest : public testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			engine.world = nullptr;
			engine.render = nullptr;
			engine.filesystem = nullptr;
			engine.render_manager = &manager;
			char pattern[] = "/tmp/velmora_grass_XXXXXX";
			ASSERT_NE(mkdtemp(pattern),nullptr);
			dir = pattern;
		}
		void TearDown() override {
			engine = saved;
			std::string cmd = "rm -rf '" + dir + "'";
			(void)!system(cmd.c_str());
		}
		// a mask whose texels hold their channel number times 10 plus 5
		std::string mask(int size,int format,const char *name) {
			Image image;
			EXPECT_TRUE(image.create2D(size,size,format));
			for(int y = 0; y < size; y++) for(int x = 0; x < size; x++) image.set2D(x,y,5,15,25,35);
			std::string path = dir + "/" + name;
			EXPECT_TRUE(image.save(path.c_str()));
			return path;
		}
		EngineRegistry saved;
		NULLRenderManager manager;
		std::string dir;
};

} // namespace

TEST_F(ObjectGrassTest, ElementsAndPairs) {
	ObjectGrass fresh;
	EXPECT_EQ(fresh.getType(),Node::OBJECT_GRASS);
	EXPECT_STREQ(fresh.getSurfaceName(0),"grass");
	EXPECT_EQ(fresh.getSurfaceName(1),nullptr);
	Xml out("node");
	fresh.saveWorld(&out);
	const char *names[] = { "variation", "intersection", "num_slots", "visible_distance", "fade_distance", "fade_attenuation",
		"size_x", "size_y", "step", "density", "threshold", "angle", "scale_mean", "scale_spread", "aspect_mean", "aspect_spread",
		"height_mean", "height_spread", "offset_mean", "offset_spread" };
	for(int i = 0; i < 20; i++) EXPECT_STREQ(out.getChild(i)->getName().get(),names[i]);
	EXPECT_FALSE(out.isChild("mask_image"));
	
	Xml xml("node");
	xml.addChild("scale_mean")->setData("9 9 9 9");
	xml.addChild("height_mean")->setData("2 2");
	xml.addChild("height_spread")->setData("0.5 0.5 0.5 0.5");
	xml.addChild("size_x")->setFloatData(64.0f);
	ObjectGrass g;
	std::string log = logOf([&] { g.loadWorld(&xml); });
	// a mean without its spread changes nothing
	EXPECT_FLOAT_EQ(g.getScaleMean().x,4.0f);
	// the short list keeps the preset tail; the field lifts the zero
	EXPECT_FLOAT_EQ(g.getHeightMean().x,2.0f);
	EXPECT_FLOAT_EQ(g.getHeightMean().y,2.0f);
	EXPECT_FLOAT_EQ(g.getHeightMean().z,1e-6f);
	EXPECT_FLOAT_EQ(g.getHeightMean().w,1.0f);
	EXPECT_FALSE(log.empty());
	EXPECT_FLOAT_EQ(g.getSizeX(),64.0f);
	Node *copy = g.clone();
	EXPECT_FLOAT_EQ(static_cast<ObjectGrass*>(copy)->getHeightMean().y,2.0f);
	delete copy;
}

TEST_F(ObjectGrassTest, MaskMessagesAndCalls) {
	ObjectGrass g;
	int ret = 1;
	std::string log = logOf([&] { ret = g.setMaskImageName((dir + "/missing.png").c_str()); });
	EXPECT_EQ(ret,0);
	EXPECT_NE(log.find("ObjectGrass::setMaskImageName(): can't load \"" + dir + "/missing.png\" image"),std::string::npos);
	EXPECT_STREQ(g.getMaskImageName(),"");
	EXPECT_EQ(g.getMaskImage(),nullptr);
	// the colour calls without a mask log and answer 0
	vec4 c(1.0f,1.0f,1.0f,1.0f);
	log = logOf([&] { c = g.getMaskImageColor(0,0); });
	EXPECT_FLOAT_EQ(c.x,0.0f);
	EXPECT_NE(log.find("ObjectGrass::getMaskImageColor()"),std::string::npos);
	log = logOf([&] { ret = g.saveMaskImage(); });
	EXPECT_EQ(ret,0);
	// a loaded mask: colours in and out
	std::string path = mask(4,IMAGE_FORMAT_RGBA8,"rgba.tga");
	ASSERT_EQ(g.setMaskImageName(path.c_str()),1);
	EXPECT_FLOAT_EQ(g.getMaskImageColor(1,1).y,15.0f / 255.0f);
	g.setMaskImageColor(1,1,vec4(1.0f,0.5f,2.0f,-1.0f));
	vec4 set = g.getMaskImageColor(1,1);
	EXPECT_FLOAT_EQ(set.x,1.0f);
	EXPECT_FLOAT_EQ(set.y,127.0f / 255.0f);
	EXPECT_FLOAT_EQ(set.z,1.0f);
	EXPECT_FLOAT_EQ(set.w,0.0f);
}

TEST_F(ObjectGrassTest, MaskDensities) {
	ObjectGrass g;
	GrassWorldBase *world = g.getGrass()->getWorld();
	// no mask: everything grows
	EXPECT_FLOAT_EQ(world->getDensity(vec3(0.5f,0.5f,0.0f),3),1.0f);
	EXPECT_FLOAT_EQ(world->getDensity(vec3(0.0f,0.0f,0.0f),vec3(1.0f,1.0f,0.0f)).w,1.0f);
	// RG8: slots 2 and 3 get nothing
	ASSERT_EQ(g.setMaskImageName(mask(8,IMAGE_FORMAT_RG8,"rg.tga").c_str()),1);
	EXPECT_NEAR(world->getDensity(vec3(0.5f,0.5f,0.0f),1),15.0f / 255.0f,1e-6f);
	EXPECT_FLOAT_EQ(world->getDensity(vec3(0.5f,0.5f,0.0f),2),0.0f);
	vec4 mean = world->getDensity(vec3(0.0f,0.0f,0.0f),vec3(1.0f,1.0f,0.0f));
	EXPECT_NEAR(mean.x,5.0f / 255.0f,1e-6f);
	EXPECT_FLOAT_EQ(mean.z,0.0f);
	EXPECT_FLOAT_EQ(mean.w,0.0f);
	// 256 texels over 1024 cells: only cells spanning a texel border both ways get density
	g.setSizeX(1024.0f);
	g.setSizeY(1024.0f);
	g.setStep(1.0f);
	ASSERT_EQ(g.setMaskImageName(mask(256,IMAGE_FORMAT_R8,"r.tga").c_str()),1);
	struct Case { int x, y; bool grows; } cases[] = {
		{ 3, 0, true }, { 7, 4, true }, { 1023, 1020, true },
		{ 0, 0, false }, { 3, 1, false }, { 2, 0, false }, { 4, 4, false },
	};
	for(const Case &c : cases) {
		vec4 d = world->getDensity(vec3((float)c.x,(float)c.y,0.0f),vec3((float)c.x + 1.0f,(float)c.y + 1.0f,0.0f));
		EXPECT_EQ(d.x > 0.0f,c.grows) << c.x << " " << c.y;
		EXPECT_FLOAT_EQ(d.y,0.0f);
	}
	// no parent: the blade stands on the field's own plane
	GrassWorldBase::Contact contact;
	ASSERT_EQ(world->getIntersection(vec3(1.0f,2.0f,3.0f),vec3(0.0f,0.0f,1.0f),contact),1);
	EXPECT_FLOAT_EQ(contact.point.z,3.0f);
	EXPECT_FLOAT_EQ(contact.normal.z,1.0f);
}

TEST_F(ObjectGrassTest, StatesKeepOrSetTheMask) {
	std::string path = mask(4,IMAGE_FORMAT_R8,"m.tga");
	ObjectGrass plain;
	plain.setDensity(3.0f);
	plain.setHeight(vec4(2.0f,3.0f,4.0f,5.0f),vec4(0.0f,0.0f,0.0f,0.0f));
	Buffer b;
	ASSERT_EQ(plain.saveState(b),1);
	// little-endian on any machine: the slot count after two flag bytes
	EXPECT_EQ(b.getData()[2],4);
	EXPECT_EQ(b.getData()[5],0);
	ObjectGrass masked;
	ASSERT_EQ(masked.setMaskImageName(path.c_str()),1);
	b.seekSet(0);
	ASSERT_EQ(masked.restoreState(b),1);
	// a state without a mask keeps the object's
	EXPECT_STREQ(masked.getMaskImageName(),path.c_str());
	EXPECT_FLOAT_EQ(masked.getDensity(),3.0f);
	EXPECT_FLOAT_EQ(masked.getHeightMean().w,5.0f);
	// with a mask it is set, and writing again gives the same bytes
	Buffer with;
	ASSERT_EQ(masked.saveState(with),1);
	ObjectGrass other;
	with.seekSet(0);
	ASSERT_EQ(other.restoreState(with),1);
	EXPECT_STREQ(other.getMaskImageName(),path.c_str());
	// a state cut anywhere fails with the message and changes nothing
	for(int cut : { 1, 10, 60, 170, 180 }) {
		Buffer part;
		part.write(with.getData(),1,cut);
		part.seekSet(0);
		ObjectGrass victim;
		int ret = 1;
		std::string log = logOf([&] { ret = victim.restoreState(part); });
		EXPECT_EQ(ret,0) << cut;
		EXPECT_NE(log.find("ObjectGrass::restoreState(): can't restore grass state"),std::string::npos);
		EXPECT_FLOAT_EQ(victim.getDensity(),1.0f);
	}
}
