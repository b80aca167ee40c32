// The terrain object: surfaces and bounds, the shared terrain, world
// elements and states, clip-map names, the per-frame update, clipping once
// per view with the shadow slot, and calls without a terrain.

#include <gtest/gtest.h>

#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "common/LogCapture.h"
#include "engine/Engine.h"
#include "image/Image.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "render/renderer/RenderRenderer.h"
#include "terrain/ObjectTerrain.h"
#include "terrain/TerrainMaterial.h"
#include "world/Node.h"
#include "TerrainTestUtil.h"

using namespace terrain_test;
using test_common::logOf;

namespace {

class ObjectTerrainTest : public testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			engine.frame = 10;
			engine.world = nullptr;
			engine.game = nullptr;
			engine.app = nullptr;
			engine.filesystem = nullptr;
			engine.editor = nullptr;
			render = new NULLRender();
			engine.render = render;
			manager = new NULLRenderManager();
			engine.render_manager = manager;
			name = folder.file("ground");
			RecordingTerrain terrain;
			ASSERT_TRUE(terrain.create(513,513,2.0f,40.0f));
			terrain.setHeight(10,10,20.0f);
			terrain.setLodDistance(500.0f);
			ASSERT_EQ(terrain.save(name.c_str()),1);
		}
		void TearDown() override {
			delete manager;
			delete render;
			engine = saved;
		}
		void camera(const vec3 &eye,const vec3 &target) {
			RenderRenderer *renderer = render->getRenderer();
			renderer->setProjection(perspective(60.0f,1.0f,0.5f,10000.0f));
			renderer->setModelview(lookAt(eye,target,vec3(0.0f,0.0f,1.0f)));
		}
		EngineRegistry saved;
		NULLRender *render = nullptr;
		NULLRenderManager *manager = nullptr;
		Folder folder;
		std::string name;
};

} // namespace

TEST_F(ObjectTerrainTest, SurfacesBoundsAndTheSharedTerrain) {
	ObjectTerrain a(name.c_str());
	ASSERT_NE(a.getTerrain(),nullptr);
	EXPECT_EQ(a.getType(),Node::OBJECT_TERRAIN);
	EXPECT_EQ(a.getNumSurfaces(),1);
	EXPECT_STREQ(a.getSurfaceName(0),"terrain");
	EXPECT_EQ(a.getSurfaceName(1),nullptr);
	EXPECT_EQ(a.getNumTriangles(1),0);
	EXPECT_EQ(a.getSizeX(),513);
	EXPECT_EQ(a.getStep(),2.0f);
	EXPECT_EQ(a.getLodDistance(),500.0f);
	EXPECT_FLOAT_EQ(a.getBoundBox().getMax().x,1024.0f);
	EXPECT_NEAR(a.getHeight(10,10),20.0f,40.0f / 32767.0f);
	// a second object of the file shares the terrain and its settings
	ObjectTerrain b(name.c_str());
	EXPECT_EQ(b.getTerrain(),a.getTerrain());
	a.setThreshold(3.0f);
	EXPECT_EQ(b.getThreshold(),3.0f);
	// a copy names the same terrain
	Node *clone = a.clone();
	EXPECT_EQ(static_cast<ObjectTerrain*>(clone)->getTerrain(),a.getTerrain());
	delete clone;
	// a missing file: no surface, the object's own bounds
	std::string log = logOf([&] {
		ObjectTerrain missing(folder.file("nothing").c_str());
		EXPECT_EQ(missing.getNumSurfaces(),0);
		EXPECT_EQ(missing.getBoundBox().getMax().x,0.0f);
		EXPECT_EQ(missing.getBoundSphere().getRadius(),-1.0f);
		EXPECT_EQ(missing.getIntersection(vec3(1,1,10),vec3(1,1,-10),0),0);
	});
	EXPECT_NE(log.find("Terrain::load(): can't open"),std::string::npos);
	// the third intersection form gives texture coordinates over the grid
	vec3 point,normal;
	vec4 texcoord;
	ASSERT_EQ(a.getIntersection(vec3(513.0f,0.5f,50.0f),vec3(513.0f,0.5f,-1.0f),point,normal,texcoord,0),1);
	EXPECT_NEAR(texcoord.x,0.5f,1e-5f);
	EXPECT_GT(normal.z,0.99f);
}

TEST_F(ObjectTerrainTest, WorldElementsAndStates) {
	ObjectTerrain object(name.c_str());
	Xml xml("node");
	ASSERT_EQ(object.saveWorld(&xml),1);
	ASSERT_GE(xml.getNumChilds(),3);
	EXPECT_EQ(std::string(xml.getChild(0)->getName().get()),"terrain");
	EXPECT_EQ(std::string(xml.getChild(1)->getName().get()),"threshold");
	EXPECT_EQ(std::string(xml.getChild(2)->getName().get()),"lod_distance");
	EXPECT_FALSE(xml.isChild("diffuse_texture"));
	EXPECT_FALSE(xml.isChild("mask_texture_clipmap"));
	// loading it back
	ObjectTerrain loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	EXPECT_EQ(loaded.getTerrain(),object.getTerrain());
	EXPECT_STREQ(loaded.getDiffuseTextureName(),"");
	EXPECT_NE(loaded.getMaterialCallback(),nullptr);
	// without a terrain element nothing is read
	Xml bare("node");
	bare.addChild("threshold")->setFloatData(4.0f);
	ObjectTerrain empty;
	std::string log = logOf([&] { EXPECT_EQ(empty.loadWorld(&bare),0); });
	EXPECT_EQ(log,"ObjectTerrain::loadWorld(): can't find terrain node\n");
	EXPECT_EQ(empty.getTerrain(),nullptr);
	// the state: name, two floats, six empty flags, then the object part
	Buffer stream;
	ASSERT_EQ(object.saveState(stream),1);
	const unsigned char *data = stream.getData();
	int length;
	memcpy(&length,data,4);
	EXPECT_EQ(length,(int)name.size() + 1);
	EXPECT_EQ(std::string((const char*)data + 4),name);
	float threshold,lod;
	memcpy(&threshold,data + 4 + length,4);
	memcpy(&lod,data + 8 + length,4);
	EXPECT_EQ(threshold,1.0f);
	EXPECT_EQ(lod,500.0f);
	for(int i = 0; i < 6; i++) EXPECT_EQ(data[12 + length + i],0) << i;
	stream.seekSet(0);
	ObjectTerrain restored;
	ASSERT_EQ(restored.restoreState(stream),1);
	EXPECT_EQ(restored.getTerrain(),object.getTerrain());
	EXPECT_EQ(stream.tell(),stream.getSize());
}

TEST_F(ObjectTerrainTest, ClipmapNamesAndTextures) {
	ObjectTerrain object(name.c_str());
	std::string missing = folder.file("mask.clipmap");
	std::string log = logOf([&] { EXPECT_EQ(object.setMaskTextureClipmapName(missing.c_str()),0); });
	EXPECT_NE(log.find("ObjectTerrain::setMaskTextureClipmapName(): can't load \"" + missing + "\" texture\n"),std::string::npos);
	EXPECT_STREQ(object.getMaskTextureClipmapName(),"");
	EXPECT_EQ(object.getMaskTextureClipmap(),nullptr);
	EXPECT_EQ(object.setMaskTextureClipmapName(""),1);
	// editing a clip-map that isn't there logs and does nothing
	Image image;
	log = logOf([&] { EXPECT_EQ(object.getDiffuseTextureClipmapImage(0,0,4,4,image),0); });
	EXPECT_EQ(log,"ObjectTerrain::getDiffuseTextureClipmapImage(): clipmap is not set\n");
	// a surface texture always succeeds: a missing file becomes the fallback
	log = logOf([&] { EXPECT_EQ(object.setDiffuseTextureName(folder.file("none.png").c_str()),1); });
	EXPECT_NE(log.find("can't open \"" + folder.file("none.png") + "\" file"),std::string::npos) << log;
	Xml xml("node");
	object.saveWorld(&xml);
	EXPECT_TRUE(xml.isChild("diffuse_texture"));
	EXPECT_EQ(object.setDiffuseTextureName(""),1);
	EXPECT_STREQ(object.getDiffuseTextureName(),"");
}

TEST_F(ObjectTerrainTest, CallsWithoutATerrain) {
	ObjectTerrain object;
	std::string log = logOf([&] {
		EXPECT_EQ(object.getHeight(1.0f,1.0f),0.0f);
		EXPECT_EQ(object.saveTerrain(),0);
		object.setHeight(1,1,1.0f);
		EXPECT_EQ(object.render(RENDER_PASS_AMBIENT,nullptr),0);
	});
	EXPECT_NE(log.find("ObjectTerrain::getHeight(): terrain is not set\n"),std::string::npos);
	EXPECT_NE(log.find("ObjectTerrain::saveTerrain(): terrain is not set\n"),std::string::npos);
	EXPECT_NE(log.find("ObjectTerrain::update_terrain(): terrain is not set\n"),std::string::npos);
	EXPECT_EQ(object.getNumSurfaces(),0);
	EXPECT_EQ(object.getTerrain(),nullptr);
}

/* The terrain is clipped when a pass comes with a view other than the last
 * one; shadow passes clip into the second slot.
 */
TEST_F(ObjectTerrainTest, OneClipPerViewAndTheShadowSlot) {
	ObjectTerrain object(name.c_str());
	Terrain *terrain = object.getTerrain();
	object.update(0.01f);
	int frame = terrain->getFrame();
	object.update(0.01f);
	EXPECT_EQ(terrain->getFrame(),frame);
	camera(vec3(500.0f,-200.0f,300.0f),vec3(500.0f,500.0f,0.0f));
	// the default textures are named from the data folder, which is not
	// the working one here
	std::string log = logOf([&] { EXPECT_EQ(object.render(RENDER_PASS_AMBIENT,nullptr),1); });
	EXPECT_NE(log.find("can't open \"core/textures/terrain_white.png\" file"),std::string::npos) << log;
	EXPECT_EQ(terrain->getLodIndex(),0);
	EXPECT_GT(object.getNumTriangles(0),0);
	TerrainSurface *leaf = terrain->get_surface(0,0);
	ASSERT_NE(leaf->lods[0],9);
	// the same view again: no clip
	leaf->lods[0] = 7;
	object.render(RENDER_PASS_LIGHT_WORLD,nullptr);
	EXPECT_EQ(leaf->lods[0],7);
	// a shadow view clips slot 1 and leaves slot 0
	camera(vec3(500.0f,500.0f,2000.0f),vec3(500.0f,501.0f,0.0f));
	object.renderShadow(RENDER_PASS_SHADOW_PROJ,nullptr);
	EXPECT_EQ(terrain->getLodIndex(),1);
	EXPECT_NE(leaf->lods[1],9);
	EXPECT_EQ(leaf->lods[0],7);
	// the next frame clips again
	engine.frame++;
	object.update(0.01f);
	EXPECT_EQ(terrain->getFrame(),frame + 1);
	object.render(RENDER_PASS_AMBIENT,nullptr);
	EXPECT_EQ(terrain->getLodIndex(),0);
	EXPECT_NE(leaf->lods[0],7);
}

/* Surface textures of 4 x 4 tiles: layers down each column first, the
 * atlas's padded cells, and the fallback for what can't be cut.
 */
TEST(TerrainTextureLoader, ArraysAtlasesAndFallbacks) {
	Image source;
	ASSERT_TRUE(source.create2D(64,64,IMAGE_FORMAT_RGBA8,1));
	unsigned char *p = source.getPixels2D(0);
	for(int y = 0; y < 64; y++) {
		for(int x = 0; x < 64; x++) {
			unsigned char *t = p + (y * 64 + x) * 4;
			t[0] = (unsigned char)(x / 16 * 4 + y / 16);	// the tile's layer
			t[1] = (unsigned char)(x % 16);
			t[2] = (unsigned char)(y % 16);
			t[3] = 255;
		}
	}
	Image array(source);
	ASSERT_EQ(terrain_texture_cut(array,1),1);
	EXPECT_EQ(array.getType(),IMAGE_2D_ARRAY);
	EXPECT_EQ(array.getWidth(),16);
	EXPECT_EQ(array.getNumLayers(),16);
	EXPECT_EQ(array.getNumMipmaps(),5);
	for(int layer = 0; layer < 16; layer++) EXPECT_EQ(array.getPixels2DArray(layer,0)[0],layer) << layer;
	EXPECT_EQ(array.getPixels2DArray(4,0)[(3 * 16 + 5) * 4 + 1],5);
	Image atlas(source);
	ASSERT_EQ(terrain_texture_cut(atlas,0),1);
	EXPECT_EQ(atlas.getType(),IMAGE_2D);
	EXPECT_EQ(atlas.getWidth(),128);
	EXPECT_EQ(atlas.getNumMipmaps(),8);
	// cell (1, 0): texel (0, 0) is its tile's (w / 2, h / 2); the tile sits in the middle
	const unsigned char *a = atlas.getPixels2D(0);
	const unsigned char *t = a + (0 * 128 + 32) * 4;
	EXPECT_EQ(t[0],4);
	EXPECT_EQ(t[1],8);
	EXPECT_EQ(t[2],8);
	t = a + (8 * 128 + 32 + 8) * 4;
	EXPECT_EQ(t[1],0);
	EXPECT_EQ(t[2],0);
	// what can't be cut: the red 2 x 2 fallback and a message
	struct Bad {
		int w,h,mipmaps;
	} bad[] = { { 8, 8, 1 }, { 96, 64, 1 }, { 64, 64, 3 } };
	for(const Bad &b : bad) {
		for(int arrays = 0; arrays < 2; arrays++) {
			Image image;
			ASSERT_TRUE(image.create2D(b.w,b.h,IMAGE_FORMAT_RGBA8,b.mipmaps));
			std::string log = logOf([&] { EXPECT_EQ(terrain_texture_cut(image,arrays),0); });
			EXPECT_NE(log.find("terrain_texture_loader(): can't cut"),std::string::npos);
			EXPECT_EQ(image.getWidth(),2);
			EXPECT_EQ(image.getNumLayers(),arrays ? 16 : 1);
			EXPECT_EQ(image.getPixels()[0],255);
			EXPECT_EQ(image.getPixels()[1],0);
		}
	}
	// a file that could not be read: the fallback without a message
	Image missing;
	std::string log = logOf([&] { EXPECT_EQ(terrain_texture_cut(missing,1),1); });
	EXPECT_EQ(log,"");
	EXPECT_EQ(missing.getNumLayers(),16);
}

/* Block formats: a complete chain is cut block by block and keeps its
 * format, down to the levels filtered again; a single level gets its chain
 * as texels and is encoded again (DXT3 comes back as DXT5).
 */
TEST(TerrainTextureLoader, BlockFormatsKeepTheirFormat) {
	Image texels;
	ASSERT_TRUE(texels.create2D(64,64,IMAGE_FORMAT_RGBA8,1));
	unsigned char *p = texels.getPixels2D(0);
	for(int y = 0; y < 64; y++) {
		for(int x = 0; x < 64; x++) {
			unsigned char *t = p + (y * 64 + x) * 4;
			// one flat colour a tile, so every block of a tile is the same
			t[0] = (unsigned char)((x / 16) * 60);
			t[1] = (unsigned char)((y / 16) * 60);
			t[2] = 128;
			t[3] = (unsigned char)(255 - (x / 16) * 40);
		}
	}
	Image chain(texels);
	ASSERT_TRUE(chain.createMipmaps(IMAGE_FILTER_BOX,1.0f));
	ASSERT_TRUE(chain.compress(IMAGE_FORMAT_DXT3));
	ASSERT_EQ(chain.getFormat(),IMAGE_FORMAT_DXT3);
	ASSERT_EQ(chain.getNumMipmaps(),7);
	const int block = Image::getPixelSize(IMAGE_FORMAT_DXT3);
	// the first block of tile (1, 0) at level 0: block column 4 of row 0
	std::string tile10((const char*)chain.getPixels2D(0) + 4 * block,block);
	
	Image array(chain);
	ASSERT_EQ(terrain_texture_cut(array,1),1);
	EXPECT_EQ(array.getFormat(),IMAGE_FORMAT_DXT3);
	EXPECT_EQ(array.getType(),IMAGE_2D_ARRAY);
	EXPECT_EQ(array.getWidth(),16);
	EXPECT_EQ(array.getNumLayers(),16);
	EXPECT_EQ(array.getNumMipmaps(),5);
	EXPECT_EQ(std::string((const char*)array.getPixels2DArray(4,0),block),tile10);
	// the levels below a 4 x 4 tile are filtered again, in the same format
	const std::string zero(block,'\0');
	EXPECT_NE(std::string((const char*)array.getPixels2DArray(4,4),block),zero);
	
	Image atlas(chain);
	ASSERT_EQ(terrain_texture_cut(atlas,0),1);
	EXPECT_EQ(atlas.getFormat(),IMAGE_FORMAT_DXT3);
	EXPECT_EQ(atlas.getWidth(),128);
	EXPECT_EQ(atlas.getNumMipmaps(),8);
	// cell (1, 0) starts 32 texels in: 8 blocks
	EXPECT_EQ(std::string((const char*)atlas.getPixels2D(0) + 8 * block,block),tile10);
	EXPECT_NE(std::string((const char*)atlas.getPixels2D(7),block),zero);
	
	struct Case { int format; int result; };
	const Case singles[] = { { IMAGE_FORMAT_DXT3, IMAGE_FORMAT_DXT5 }, { IMAGE_FORMAT_ATI1, IMAGE_FORMAT_ATI1 } };
	for(const Case &c : singles) {
		Image single(texels);
		if(c.format == IMAGE_FORMAT_ATI1) { ASSERT_TRUE(single.convertToFormat(IMAGE_FORMAT_R8)); }
		ASSERT_TRUE(single.compress(c.format));
		ASSERT_EQ(single.getFormat(),c.format);
		for(int arrays = 0; arrays < 2; arrays++) {
			Image image(single);
			ASSERT_EQ(terrain_texture_cut(image,arrays),1);
			EXPECT_EQ(image.getFormat(),c.result) << c.format << " " << arrays;
			EXPECT_EQ(image.getNumMipmaps(),arrays ? 5 : 8);
		}
	}
}
