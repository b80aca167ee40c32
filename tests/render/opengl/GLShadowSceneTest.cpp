// Shadows through the whole frame renderer on Mesa: a plate above a white
// floor, lit from straight above by a world, an omni or a projected light,
// forward and deferred. The plate's shadow falls around one spot of the
// floor that the camera sees; the plate itself is out of view. Measured
// there: the colour a translucent plate lets through, the width of the
// shadow's edge as the softness grows, and the light that falls through the
// holes of an alpha-tested plate.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "mesh/MeshPrimitives.h"
#include "objects/ObjectMesh.h"
#include "render/RenderVariables.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLSceneFixture.h"
#include "render/opengl/GLTestUtil.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightProj.h"
#include "world/lights/LightWorld.h"
#include "world/spatial/WorldSpatial.h"
#include "world/World.h"

extern ConsoleVariableClamp<int> gl_render_use_geometry_replication;
extern ConsoleVariableClamp<int> gl_render_use_arb_texture_array;

using namespace gl_test;

namespace {

enum {
	GL_SHADOW_SCENE_WIDTH = 160,
	GL_SHADOW_SCENE_HEIGHT = 120,
};

/* Children of mesh_base for the plate: opaque red, red and half clear
 * casting a translucent shadow, and white with alpha-tested holes (its
 * texture HOLES is saved by the test).
 */
const char *const library_text =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<materials version=\"1.05\">\n"
	"\t<material name=\"shadow_red\" parent=\"mesh_base\">\n"
	"\t\t<parameter name=\"diffuse_color\">1 0 0 1</parameter>\n"
	"\t</material>\n"
	"\t<material name=\"shadow_glass\" parent=\"mesh_base\">\n"
	"\t\t<blend src=\"src_alpha\" dest=\"one_minus_src_alpha\"/>\n"
	"\t\t<options cast_translucent=\"1\"/>\n"
	"\t\t<parameter name=\"diffuse_color\">1 0 0 0.5</parameter>\n"
	"\t</material>\n"
	"\t<material name=\"shadow_holes\" parent=\"mesh_base\">\n"
	"\t\t<options alpha_test=\"1\"/>\n"
	"\t\t<texture name=\"diffuse\">HOLES</texture>\n"
	"\t</material>\n"
	"</materials>\n";

/* A square in the plane y, from (x0, z0) to (x1, z1), facing up, its
 * texture coordinates running from 0 to 1 across it.
 */
void glShadowSceneMakeSquare(Mesh &mesh,float y,float x0,float z0,float x1,float z1) {
	auto vertex = [&](float x,float z) {
		Mesh::Vertex v;
		v.position = vec3(x,y,z);
		v.normal = vec3(0.0f,1.0f,0.0f);
		v.tangent = vec4(1.0f,0.0f,0.0f,1.0f);
		v.texcoord = vec4((x - x0) / (x1 - x0),(z - z0) / (z1 - z0),0.0f,0.0f);
		return v;
	};
	Mesh::Vertex v[6] = { vertex(x0,z0), vertex(x0,z1), vertex(x1,z0), vertex(x1,z0), vertex(x0,z1), vertex(x1,z1) };
	mesh.addTriangleSurface("square",v,6,1);
}

/* The lights, all straight above the plate's centre (0, 4, -6), pointing
 * down. A world light's z axis points toward it, a projected light looks
 * along its -z.
 */
enum Kind { WORLD, OMNI, PROJ };
const char *const kind_names[] = { "world", "omni", "proj" };

struct GLShadowSceneCase {
	Kind kind;
	int deferred;
	int replication;
	std::string name() const {
		return std::string(kind_names[kind]) + (deferred ? " deferred" : " forward") + (replication ? " replicated" : "");
	}
};

// every light kind, forward and deferred; a world light also with its
// splits drawn in one pass
const GLShadowSceneCase glShadowSceneCases[] = {
	{ WORLD, 0, 0 }, { WORLD, 1, 0 }, { WORLD, 0, 1 }, { WORLD, 1, 1 },
	{ OMNI, 0, 0 }, { OMNI, 1, 0 },
	{ PROJ, 0, 0 }, { PROJ, 1, 0 },
};

struct Mean {
	float r, g, b;
};

class GLShadowSceneTest : public GLSceneTest {
	protected:
		void SetUp() override {
			kept_translucent = render_translucent.get();
			kept_replication = gl_render_use_geometry_replication.get();
			kept_texture_array = gl_render_use_arb_texture_array.get();
			GLSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			char dir[] = "/tmp/velmora_gl_shadow_XXXXXX";
			ASSERT_NE(mkdtemp(dir),nullptr);
			library_dir = dir;
			library = library_dir + "/shadow.mat";
			holes_path = library_dir + "/holes.tga";
			// four bands across the plate, the second and fourth clear
			Image holes;
			holes.create2D(8,8);
			unsigned char *p = holes.getPixels();
			for(int y = 0; y < 8; y++) {
				for(int x = 0; x < 8; x++, p += 4) {
					p[0] = p[1] = p[2] = 255;
					p[3] = ((x / 2) & 1) ? 0 : 255;
				}
			}
			ASSERT_EQ(holes.save(holes_path.c_str()),1);
			std::string text = library_text;
			text.replace(text.find("HOLES"),5,holes_path);
			FILE *file = fopen(library.c_str(),"wb");
			ASSERT_NE(file,nullptr);
			fputs(text.c_str(),file);
			fclose(file);
			loadLibraries({ "core/materials/render.mat", "core/materials/default.mat" });
			ASSERT_EQ(engine.material_manager->load(library.c_str()),1);
			
			Mesh floor_mesh, plate_mesh;
			glShadowSceneMakeSquare(floor_mesh,-2.0f,-8.0f,-16.0f,8.0f,0.0f);
			glShadowSceneMakeSquare(plate_mesh,4.0f,-1.0f,-7.0f,1.0f,-5.0f);
			floor = new ObjectMesh(saveMesh(floor_mesh,"floor.mesh").c_str());
			nodes.emplace_back(floor);
			floor->setMaterial("mesh_base",0);
			plate = new ObjectMesh(saveMesh(plate_mesh,"plate.mesh").c_str());
			nodes.emplace_back(plate);
			plate->setMaterial("shadow_red",0);

			ASSERT_EQ(engine.material_manager->findMaterial("shadow_glass")->getCastTranslucent(),1);
		}
		void TearDown() override {
			GLSceneTest::TearDown();
			render_translucent.set(kept_translucent);
			gl_render_use_geometry_replication.set(kept_replication);
			gl_render_use_arb_texture_array.set(kept_texture_array);
			if(!library.empty()) unlink(library.c_str());
			if(!holes_path.empty()) unlink(holes_path.c_str());
			if(!library_dir.empty()) rmdir(library_dir.c_str());
		}
		
		// a new root with translucent shadows, geometry replication and
		// texture arrays on or off, its programs made anew as a restart makes
		// them
		void root(int translucent,int replication,int texture_array = 1) {
			delete engine.render;
			render_translucent.set(translucent);
			gl_render_use_geometry_replication.set(replication);
			gl_render_use_arb_texture_array.set(texture_array);
			test_common::logOf([&]() { engine.render = new GLRender(); });
			render = static_cast<GLRender*>(engine.render);
			test_common::logOf([&]() { engine.material_manager->reloadShaders(); });
			render->setAmbientColor(vec4(0.05f,0.05f,0.05f,1.0f));
		}
		
		// the light of a case, in place of the last one; a local light stands
		// `height` over the plate's middle and reaches `radius`
		Light *light(const GLShadowSceneCase &c,float height = 12.0f,float radius = 30.0f) {
			if(current) {
				nodes.pop_back();
				current = nullptr;
			}
			vec4 color(0.7f,0.7f,0.7f,1.0f);
			if(c.kind == WORLD) {
				current = new LightWorld(color);
				current->setWorldTransform(rotateX(-90.0f));
			} else if(c.kind == OMNI) {
				current = new LightOmni(color,vec3(radius),"");
				current->setWorldTransform(translate(0.0f,height,-6.0f));
			} else {
				current = new LightProj(color,radius,90.0f,"");
				current->setWorldTransform(translate(0.0f,height,-6.0f) * rotateX(-90.0f));
			}
			current->setShadow(1);
			current->setDeferred(c.deferred);
			nodes.emplace_back(current);
			engine.world->getSpatial()->update();
			return current;
		}
		
		Image frame() {
			return GLSceneTest::frameRGB(perspective(60.0f,1.0f,0.1f,100.0f),mat4_identity,GL_SHADOW_SCENE_WIDTH,GL_SHADOW_SCENE_HEIGHT);
		}
		// the plate drawn with a material, or left out; surfaces take their
		// object's material anew once a frame
		Image frameWith(const char *material) {
			plate->setEnabled(material != nullptr,0);
			if(material) plate->setMaterial(material,0);
			engine.frame++;
			return frame();
		}
		
		// the mean colour of the floor around the middle of the shadow, below
		// the plate's centre
		static Mean middle(const Image &image) {
			Mean m = { 0.0f, 0.0f, 0.0f };
			int n = 0;
			for(int y = 92; y <= 98; y++) {
				for(int x = 74; x <= 86; x++, n++) {
					m.r += pixelChannel(image,x,y,0);
					m.g += pixelChannel(image,x,y,1);
					m.b += pixelChannel(image,x,y,2);
				}
			}
			m.r /= n;
			m.g /= n;
			m.b /= n;
			return m;
		}
		
		ObjectMesh *floor = nullptr;
		ObjectMesh *plate = nullptr;
		Light *current = nullptr;
		std::string library_dir, library, holes_path;
		int kept_translucent = 0;
		int kept_replication = 0;
		int kept_texture_array = 1;
};

} // namespace

/* With translucent shadows on in the root and on the light, the half clear
 * red plate lets the red through and half of the rest: the floor under it
 * is red, lighter than under the opaque plate, which stays black. With
 * either switch off no colour map is drawn, and the translucent plate,
 * which the depth map leaves out, casts nothing.
 */
TEST_F(GLShadowSceneTest,TranslucentCasterTintsItsShadow) {
	for(const GLShadowSceneCase &c : glShadowSceneCases) {
		SCOPED_TRACE(c.name());
		root(1,c.replication);
		if(c.replication && render->getReplication() == 0) continue;
		Light *l = light(c);
		l->setTranslucent(1);
		Mean lit = middle(frameWith(nullptr));
		Mean opaque = middle(frameWith("shadow_red"));
		Mean glass = middle(frameWith("shadow_glass"));
		EXPECT_GT(lit.g,150.0f);
		EXPECT_LT(opaque.g,lit.g * 0.2f);
		EXPECT_LT(opaque.r,lit.r * 0.2f);
		// red passes whole, green and blue about half
		EXPECT_GT(glass.r,lit.r * 0.85f) << glass.r << " " << lit.r;
		EXPECT_GT(glass.g,lit.g * 0.35f) << glass.g << " " << lit.g;
		EXPECT_LT(glass.g,lit.g * 0.65f) << glass.g << " " << lit.g;
		EXPECT_NEAR(glass.b,glass.g,3.0f);
		
		// the light's flag off: no colour map
		l->setTranslucent(0);
		Mean off = middle(frameWith("shadow_glass"));
		EXPECT_NEAR(off.g,lit.g,3.0f);
		// the root's switch off: the same
		root(0,c.replication);
		l->setTranslucent(1);
		off = middle(frameWith("shadow_glass"));
		EXPECT_NEAR(off.g,lit.g,3.0f);
	}
}

/* A forward receiver whose material has receive_translucent off takes the
 * fully lit colour map; the deferred lights light every pixel alike.
 */
TEST_F(GLShadowSceneTest,ForwardReceiverWithoutTranslucentOptionKeepsTheLight) {
	root(1,0);
	for(const GLShadowSceneCase &c : glShadowSceneCases) {
		if(c.deferred || c.replication) continue;
		SCOPED_TRACE(c.name());
		light(c)->setTranslucent(1);
		Material *base = engine.material_manager->findMaterial("mesh_base");
		Mean lit = middle(frameWith(nullptr));
		base->setReceiveTranslucent(0);
		Mean glass = middle(frameWith("shadow_glass"));
		base->setReceiveTranslucent(1);
		EXPECT_NEAR(glass.g,lit.g,3.0f);
	}
}

/* The softness widens the shadow's edge: along the row through the
 * shadow's middle the pixels between the shadow's and the floor's grey
 * grow from a hard edge at softness 0 to a wide one at 16.
 */
TEST_F(GLShadowSceneTest,SoftnessWidensTheShadowEdge) {
	for(const GLShadowSceneCase &c : glShadowSceneCases) {
		SCOPED_TRACE(c.name());
		root(0,c.replication);
		if(c.replication && render->getReplication() == 0) continue;
		Light *l = light(c);
		Image lit = frameWith(nullptr);
		int edges[2] = { 0, 0 };
		Image images[2];
		const float softness[2] = { 0.0f, 16.0f };
		for(int i = 0; i < 2; i++) {
			l->setShadowSoftness(softness[i]);
			images[i] = frameWith("shadow_red");
			Mean dark = middle(images[i]);
			for(int x = 0; x < GL_SHADOW_SCENE_WIDTH; x++) {
				int g = pixelChannel(images[i],x,95,1);
				if(g > dark.g + 12.0f && g < pixelChannel(lit,x,95,1) - 12) edges[i]++;
			}
		}
		// two edges of a pixel or two each when hard
		EXPECT_LE(edges[0],6);
		EXPECT_GE(edges[1],edges[0] + 8) << edges[0] << " " << edges[1];
		EXPECT_GT(changedPixels(images[0],images[1],images[0]),100);
	}
}

/* The clear bands of an alpha-tested plate let the light through in every
 * shadow pass: of the floor that the solid plate shades, about half is lit
 * under the plate with holes.
 */
TEST_F(GLShadowSceneTest,AlphaTestedCasterLetsLightThroughItsHoles) {
	for(const GLShadowSceneCase &c : glShadowSceneCases) {
		SCOPED_TRACE(c.name());
		root(0,c.replication);
		if(c.replication && render->getReplication() == 0) continue;
		light(c)->setShadowSoftness(0.0f);
		Image lit = frameWith(nullptr);
		Image solid = frameWith("shadow_red");
		Image holes = frameWith("shadow_holes");
		float dark = middle(solid).g;
		int shaded = 0, through = 0;
		for(int y = 0; y < GL_SHADOW_SCENE_HEIGHT; y++) {
			for(int x = 0; x < GL_SHADOW_SCENE_WIDTH; x++) {
				float half = (dark + pixelChannel(lit,x,y,1)) * 0.5f;
				if(pixelChannel(lit,x,y,1) < dark + 40.0f || pixelChannel(solid,x,y,1) >= half) continue;
				shaded++;
				if(pixelChannel(holes,x,y,1) >= half) through++;
			}
		}
		EXPECT_GT(shaded,200);
		EXPECT_GT(through,shaded / 4) << through << " of " << shaded;
		EXPECT_LT(through,shaded * 3 / 4) << through << " of " << shaded;
	}
}

/* An omni light's shadow faces lie along the world's axes whatever the
 * light's rotation: turned 90 degrees about x and 45 about z, a light with
 * even radii and no image lights the floor as it did unturned, its shadow
 * in the same place.
 */
TEST_F(GLShadowSceneTest,RotatedOmniLightCastsItsShadowInPlace) {
	root(0,0);
	for(const GLShadowSceneCase &c : glShadowSceneCases) {
		if(c.kind != OMNI) continue;
		SCOPED_TRACE(c.name());
		Light *l = light(c);
		l->setShadowSoftness(0.0f);
		Image lit = frameWith(nullptr);
		Image upright = frameWith("shadow_red");
		EXPECT_LT(middle(upright).g,middle(lit).g * 0.2f);
		l->setWorldTransform(translate(0.0f,12.0f,-6.0f) * rotateZ(45.0f) * rotateX(90.0f));
		engine.world->getSpatial()->update();
		Image turned = frameWith("shadow_red");
		int changed = changedPixels(upright,turned,lit);
		EXPECT_LE(changed,10) << changed;
		EXPECT_LT(middle(turned).g,middle(lit).g * 0.2f);
	}
}

/* A caster near its receiver, seen from a light far above both, still
 * shades it for every light kind: the bias keeps a surface from shading
 * itself and no more, whatever the distance to the light.
 */
TEST_F(GLShadowSceneTest,FarLightKeepsTheShadowOfANearCaster) {
	for(const GLShadowSceneCase &c : glShadowSceneCases) {
		SCOPED_TRACE(c.name());
		root(0,c.replication);
		if(c.replication && render->getReplication() == 0) continue;
		light(c,40.0f,80.0f);
		Mean lit = middle(frameWith(nullptr));
		Mean shaded = middle(frameWith("shadow_red"));
		EXPECT_GT(lit.g,100.0f);
		EXPECT_LT(shaded.g,lit.g * 0.2f) << shaded.g << " " << lit.g;
	}
}

/* Across a wide floor that nothing shades, the sun's four splits meet
 * without a seam, drawn into a 2 x 2 atlas as into layers: whichever way
 * the sun stands, the floor is lit as it is with the shadow off. A soft
 * edge's filter at a cell's border once read the next split's texels and
 * left a dashed dark line where one split gave way to the next.
 */
TEST_F(GLShadowSceneTest,SunSplitsMeetWithoutASeam) {
	Mesh wide_mesh;
	glShadowSceneMakeSquare(wide_mesh,-2.0f,-2000.0f,-2000.0f,2000.0f,2000.0f);
	ObjectMesh *wide = new ObjectMesh(saveMesh(wide_mesh,"wide.mesh").c_str());
	nodes.emplace_back(wide);
	wide->setMaterial("mesh_base",0);
	floor->setEnabled(0,0);
	plate->setEnabled(0,0);
	for(const GLShadowSceneCase &c : glShadowSceneCases) {
		if(c.kind != WORLD) continue;
		root(0,c.replication);
		if(c.replication && render->getReplication() == 0) continue;
		LightWorld *sun = static_cast<LightWorld*>(light(c));
		sun->setShadowNumSplits(4);
		sun->setShadowSoftness(1.0f);
		for(int heading = 0; heading < 360; heading += 45) {
			SCOPED_TRACE(c.name() + " heading " + std::to_string(heading));
			sun->setWorldTransform(rotateY((float)heading) * rotateX(-50.0f));
			sun->setShadow(1);
			engine.world->getSpatial()->update();
			Image shaded = frameWith(nullptr);
			sun->setShadow(0);
			Image open = frameWith(nullptr);
			int lit = 0;
			int changed = changedPixels(shaded,open,open,&lit);
			EXPECT_GT(lit,GL_SHADOW_SCENE_WIDTH * GL_SHADOW_SCENE_HEIGHT / 3);
			EXPECT_EQ(changed,0) << "of " << lit << " pixels of floor";
		}
	}
}

namespace {

/* The sun 45 degrees up toward +x over the floor, seen from 8 above it
 * looking straight down: a post 3 high and 0.3 thick and a crate 1 high and
 * 2.5 wide stand on the floor, their shadows falling toward -x. Feet are
 * the middles of their bottoms.
 */
const vec3 post_foot(1.5f,-2.0f,-6.5f);
const vec3 post_size(0.3f,3.0f,0.3f);
const vec3 crate_foot(1.5f,-2.0f,-9.5f);
const vec3 crate_size(2.5f,1.0f,2.5f);

// a region of the floor's pixels: its green's mean and spread, the largest
// step from a pixel to its neighbour, and how many are darker than a
// threshold
struct Region {
	int pixels = 0;
	int dark = 0;
	float mean = 0.0f;
	int low = 255, high = 0;
	int step = 0;
};

class GLSunShadowTest : public GLShadowSceneTest {
	protected:
		void SetUp() override {
			GLShadowSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			plate->setEnabled(0,0);
			addBox("post.mesh",post_foot,post_size);
			addBox("crate.mesh",crate_foot,crate_size);
		}
		void addBox(const char *name,const vec3 &foot,const vec3 &size) {
			Mesh mesh;
			MeshCreateBoxSurface(&mesh,size);
			ObjectMesh *box = new ObjectMesh(saveMesh(mesh,name).c_str());
			nodes.emplace_back(box);
			box->setMaterial("mesh_base",0);
			box->setWorldTransform(translate(foot + vec3(0.0f,size.y * 0.5f,0.0f)));
		}
		
		// the case's sun at this shadow range and softness
		void sun(const GLShadowSceneCase &c,float range,float softness) {
			LightWorld *l = static_cast<LightWorld*>(light(c));
			l->setWorldTransform(rotateZ(-45.0f) * rotateX(-90.0f));
			l->setShadowRange(range);
			l->setShadowSoftness(softness);
			engine.world->getSpatial()->update();
		}
		Image sunFrame() {
			engine.frame++;
			return GLSceneTest::frameRGB(projection,modelview,GL_SHADOW_SCENE_WIDTH,GL_SHADOW_SCENE_HEIGHT);
		}
		
		// the pixel a world point falls on
		void pixelOf(const vec3 &p,int &x,int &y) const {
			// the frame's x scale follows its width
			vec4 c = projection * modelview * vec4(p,1.0f);
			c.x *= (float)GL_SHADOW_SCENE_HEIGHT / GL_SHADOW_SCENE_WIDTH;
			x = (int)floorf((c.x / c.w * 0.5f + 0.5f) * GL_SHADOW_SCENE_WIDTH);
			y = (int)floorf((0.5f - c.y / c.w * 0.5f) * GL_SHADOW_SCENE_HEIGHT);
		}
		// the pixels of the floor (or the plane y) from x0 to x1 and z0 to z1
		Region region(const Image &image,float x0,float z0,float x1,float z1,float threshold,float y = -2.0f) const {
			int px0, py0, px1, py1;
			pixelOf(vec3(x0,y,z1),px0,py1);
			pixelOf(vec3(x1,y,z0),px1,py0);
			Region r;
			for(int py = py0 + 1; py < py1; py++) {
				for(int px = px0 + 1; px < px1; px++) {
					int g = pixelChannel(image,px,py,1);
					r.pixels++;
					r.dark += (g < threshold);
					r.mean += g;
					r.low = std::min(r.low,g);
					r.high = std::max(r.high,g);
					if(px > px0 + 1) r.step = std::max(r.step,abs(g - pixelChannel(image,px - 1,py,1)));
					if(py > py0 + 1) r.step = std::max(r.step,abs(g - pixelChannel(image,px,py - 1,1)));
				}
			}
			if(r.pixels) r.mean /= r.pixels;
			return r;
		}
		// along the row through the post's middle from its -x side: the lit
		// pixels of the floor before its shadow, and the shadow's length; and
		// the length a shadow 3 long should have
		void postShadow(const Image &image,float threshold,int &gap,int &length,int &expected) const {
			int x, y, tip, row;
			pixelOf(post_foot - vec3(post_size.x * 0.5f,0.0f,0.0f),x,y);
			pixelOf(post_foot - vec3(post_size.x * 0.5f + post_size.y,0.0f,0.0f),tip,row);
			expected = x - tip;
			gap = length = 0;
			for(x = x - 1; x >= 0 && pixelChannel(image,x,y,1) >= threshold; x--) gap++;
			for(; x >= 0 && pixelChannel(image,x,y,1) < threshold; x--) length++;
		}
		
		mat4 projection = perspective(60.0f,1.0f,0.1f,100.0f);
		mat4 modelview = lookAt(vec3(1.5f,6.0f,-6.5f),vec3(1.5f,-2.0f,-6.5f),vec3(0.0f,0.0f,-1.0f));
};

} // namespace

/* The sun's shadows start at their casters' feet whatever its shadow range,
 * which sets the depth scale of its map: the post's shadow touches its foot
 * and the low crate casts a band 1 wide beside it. The lit floor and the
 * crate's top show no acne, and the crate's soft shadow is even inside.
 */
TEST_F(GLSunShadowTest,ShadowsStartAtTheirCastersFeet) {
	for(const GLShadowSceneCase &c : glShadowSceneCases) {
		if(c.kind != WORLD) continue;
		root(0,c.replication);
		if(c.replication && render->getReplication() == 0) continue;
		for(float range : { 100.0f, 1000.0f, 10000.0f }) {
			for(float softness : { 0.0f, 1.0f, 4.0f }) {
				SCOPED_TRACE(c.name() + " range " + std::to_string(range) + " softness " + std::to_string(softness));
				sun(c,range,softness);
				Image image = sunFrame();
				Region open = region(image,3.6f,-10.5f,5.0f,-3.0f,0.0f);
				float threshold = open.mean * 0.5f;
				int gap, length, expected;
				postShadow(image,threshold,gap,length,expected);
				EXPECT_LE(gap,1);
				EXPECT_NEAR(length,expected,2) << "gap " << gap;
				// the crate's band from 0.1 short of its end to where the crate's
				// top, nearer the camera, hides the floor
				Region band = region(image,-0.65f,-10.5f,0.0f,-8.5f,threshold);
				EXPECT_GT(band.pixels,100);
				EXPECT_EQ(band.dark,band.pixels);
				// even inside, away from the soft edges
				Region inner = region(image,-0.55f,-10.2f,0.05f,-8.8f,threshold);
				EXPECT_LE(inner.high - inner.low,3) << inner.low << " to " << inner.high;
				// lit surfaces change smoothly (the sun's highlight) from pixel to
				// pixel: the open floor and the crate's top
				Region top = region(image,0.5f,-10.3f,2.5f,-8.7f,threshold,-1.0f);
				for(const Region &r : { open, top }) {
					EXPECT_GT(r.pixels,100);
					EXPECT_EQ(r.dark,0);
					EXPECT_LE(r.step,3);
				}
			}
		}
	}
}

namespace {

/* A floor box 16 x 16, its top at y -2 around (0, -8), and a light left at
 * its defaults (only its colour and reach given) above its middle, seen
 * from straight above. A crate 1 high stands 1 to 2 from the light's foot
 * toward +x, its shadow reaching from its side as far as the light's
 * height makes it (to x 3 from 3 high).
 */
const vec3 glShadowSceneFloorMiddle(0.0f,-2.0f,-8.0f);
// from low over the floor, where the faces of an omni light's map meet
// near its foot, to high above it
const float glShadowSceneLightHeights[] = { 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 6.0f };
const vec3 glShadowSceneCrateFoot(1.5f,-2.0f,-8.0f);
const vec3 glShadowSceneCrateSize(1.0f,1.0f,1.0f);

struct GLShadowSceneOpenCase {
	Kind kind;
	int deferred;
	int atlas;		// an omni light's faces in one texture, not in layers
	std::string name() const {
		return std::string(kind_names[kind]) + (deferred ? " deferred" : " forward") + (atlas ? " atlas" : "");
	}
};

const GLShadowSceneOpenCase glShadowSceneOpenCases[] = {
	{ OMNI, 0, 0 }, { OMNI, 1, 0 }, { OMNI, 0, 1 }, { OMNI, 1, 1 },
	{ PROJ, 0, 0 }, { PROJ, 1, 0 }, { WORLD, 0, 0 }, { WORLD, 1, 0 },
};

class GLOpenFloorShadowTest : public GLShadowSceneTest {
	protected:
		enum { SIZE = 256 };
		void SetUp() override {
			GLShadowSceneTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			floor->setEnabled(0,0);
			plate->setEnabled(0,0);
			Mesh ground;
			MeshCreateBoxSurface(&ground,vec3(16.0f,0.5f,16.0f));
			ObjectMesh *box = new ObjectMesh(saveMesh(ground,"ground.mesh").c_str());
			nodes.emplace_back(box);
			box->setMaterial("mesh_base",0);
			box->setWorldTransform(translate(glShadowSceneFloorMiddle - vec3(0.0f,0.25f,0.0f)));
		}
		// a root for the case: its omni maps in layers or in an atlas
		void rootFor(const GLShadowSceneOpenCase &c) {
			root(0,0,c.atlas == 0);
			if(c.atlas) { ASSERT_EQ(render->getTextureArray(),0); }
		}
		void addCrate() {
			Mesh mesh;
			MeshCreateBoxSurface(&mesh,glShadowSceneCrateSize);
			ObjectMesh *box = new ObjectMesh(saveMesh(mesh,"crate.mesh").c_str());
			nodes.emplace_back(box);
			box->setMaterial("mesh_base",0);
			box->setWorldTransform(translate(glShadowSceneCrateFoot + vec3(0.0f,glShadowSceneCrateSize.y * 0.5f,0.0f)));
			engine.world->getSpatial()->update();
		}
		// a light of the case with nothing but its colour and reach set: an
		// omni or projected light over the floor's middle, looking down, the
		// sun 60 degrees up toward -x
		Light *defaultLight(const GLShadowSceneOpenCase &c,float height) {
			vec4 color(0.8f,0.8f,0.8f,1.0f);
			vec3 position = glShadowSceneFloorMiddle + vec3(0.0f,height,0.0f);
			Light *l = nullptr;
			if(c.kind == OMNI) {
				l = new LightOmni(color,vec3(10.0f),"");
				l->setWorldTransform(translate(position));
			} else if(c.kind == PROJ) {
				l = new LightProj(color,10.0f,90.0f,"");
				l->setWorldTransform(translate(position) * rotateX(-90.0f));
			} else {
				l = new LightWorld(color);
				l->setWorldTransform(rotateZ(30.0f) * rotateX(-90.0f));
			}
			l->setDeferred(c.deferred);
			nodes.emplace_back(l);
			engine.world->getSpatial()->update();
			return l;
		}
		// straight down from `height` over the point (x, z) of the floor
		void lookDown(float x,float z,float height) {
			modelview = lookAt(vec3(x,glShadowSceneFloorMiddle.y + height,z),vec3(x,glShadowSceneFloorMiddle.y,z),vec3(0.0f,0.0f,-1.0f));
		}
		Image shot() {
			engine.frame++;
			return GLSceneTest::frameRGB(projection,modelview,SIZE,SIZE);
		}
		void pixelOf(const vec3 &p,int &x,int &y) const {
			vec4 c = projection * modelview * vec4(p,1.0f);
			x = (int)floorf((c.x / c.w * 0.5f + 0.5f) * SIZE);
			y = (int)floorf((0.5f - c.y / c.w * 0.5f) * SIZE);
		}
		// of the floor's pixels from (x0, z0) to (x1, z1), how many are more
		// than a tenth darker in `shaded` than in `open`
		int darker(const Image &shaded,const Image &open,float x0,float z0,float x1,float z1,int &pixels) const {
			int px0, py0, px1, py1;
			pixelOf(vec3(x0,glShadowSceneFloorMiddle.y,z1),px0,py1);
			pixelOf(vec3(x1,glShadowSceneFloorMiddle.y,z0),px1,py0);
			int dark = 0;
			pixels = 0;
			for(int py = std::max(py0,0); py < std::min(py1,(int)SIZE); py++) {
				for(int px = std::max(px0,0); px < std::min(px1,(int)SIZE); px++) {
					pixels++;
					dark += (pixelChannel(shaded,px,py,1) < pixelChannel(open,px,py,1) * 0.9f);
				}
			}
			return dark;
		}
		
		mat4 projection = perspective(60.0f,1.0f,0.1f,100.0f);
		mat4 modelview = mat4_identity;
};

} // namespace

/* A light left at its defaults casts shadows; with nothing to cast them the
 * floor under it is as lit as with the shadow off, at any height and with
 * a hard or a wide edge too: no surface shades itself, on any driver. A
 * soft edge's taps were once compared at the depth of points off the
 * floor, square to an omni light, and a low one shaded the floor in
 * triangles about its foot, a wide edge all over.
 */
TEST_F(GLOpenFloorShadowTest,DefaultLightLeavesAnOpenFloorLit) {
	lookDown(0.0f,-8.0f,8.0f);
	for(const GLShadowSceneOpenCase &c : glShadowSceneOpenCases) {
		rootFor(c);
		for(float height : glShadowSceneLightHeights) {
			// the default edge first
			for(float softness : { 1.0f, 0.0f, 4.0f }) {
				SCOPED_TRACE(c.name() + " " + std::to_string(height) + " high, softness " + std::to_string(softness));
				Light *l = defaultLight(c,height);
				EXPECT_EQ(l->getShadow(),1);
				EXPECT_EQ(l->getShadowSoftness(),1.0f);
				l->setShadowSoftness(softness);
				Image shaded = shot();
				l->setShadow(0);
				Image open = shot();
				// the whole floor in view
				int pixels = 0;
				int dark = darker(shaded,open,-4.0f,-12.0f,4.0f,-4.0f,pixels);
				EXPECT_GT(pixels,SIZE * SIZE / 2);
				EXPECT_EQ(dark,0) << "of " << pixels << " pixels of floor";
				nodes.pop_back();
			}
		}
	}
}

/* The same light's shadow still starts at its caster's foot at any height:
 * seen from straight above the crate's side away from the light, the floor
 * beside the crate is dark from its first pixel to near the shadow's end,
 * at most 0.9 out.
 */
TEST_F(GLOpenFloorShadowTest,DefaultLightShadowTouchesItsCaster) {
	addCrate();
	const float side = glShadowSceneCrateFoot.x + glShadowSceneCrateSize.x * 0.5f;
	const float top = glShadowSceneCrateSize.y;
	lookDown(side,-8.0f,6.0f);
	for(const GLShadowSceneOpenCase &c : glShadowSceneOpenCases) {
		if(c.kind == WORLD) continue;
		rootFor(c);
		for(float height : glShadowSceneLightHeights) {
			// a projected light's 90 degrees from no higher than the crate end
			// short of its far side
			if(c.kind == PROJ && height <= top) continue;
			SCOPED_TRACE(c.name() + " " + std::to_string(height) + " high");
			Light *l = defaultLight(c,height);
			Image shaded = shot();
			l->setShadow(0);
			Image open = shot();
			// the top's far edge ends the shadow, or nothing does when the light
			// is no higher than the crate
			float reach = 0.9f;
			if(height > top) reach = std::min(reach,side * top / (height - top) - 0.1f);
			// strips along the crate's side, 0.3 deep: first pixel out
			int strips = 0;
			for(float out = 0.0f; out + 0.3f <= reach + 1e-3f; out += 0.3f, strips++) {
				SCOPED_TRACE("from " + std::to_string(out) + " out");
				int pixels = 0;
				int dark = darker(shaded,open,side + out + 0.03f,-8.3f,side + out + 0.3f,-7.7f,pixels);
				EXPECT_GT(pixels,20);
				EXPECT_EQ(dark,pixels);
			}
			EXPECT_GT(strips,0);
			nodes.pop_back();
		}
	}
}
