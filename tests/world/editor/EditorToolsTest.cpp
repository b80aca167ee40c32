// The editor's offline tools: the texel rasteriser, light-map bakes of small
// lit quads, probe bakes against a render root that paints known faces,
// node-set mesh export and import, and their script bindings.

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "world/WorldFixture.h"
#include "common/LogCapture.h"
#include "common/PropertyLibrary.h"

#include "engine/scripts/EngineInterpreter.h"
#include "image/Image.h"
#include "math/Half.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "mesh/MeshRenderTriangle.h"
#include "mesh/MeshSkinned.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "render/RenderManager.h"
#include "render/materials/Material.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "world/editor/EditorLightMap.h"
#include "world/editor/EditorLightProb.h"
#include "world/editor/EditorMesh.h"
#include "world/lights/LightProb.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightProj.h"
#include "world/lights/LightSpot.h"
#include "world/lights/LightWorld.h"
#include "world/NodeDummy.h"

using namespace world_test;
using test_common::logOf;

namespace {

/* A root whose renderImage paints each face with values of its own: red
 * tells the face, green the row, blue the column, so order and flips show.
 */
class PaintingRender : public NULLRender {
	public:
		void renderImage(const mat4 &projection,const mat4 &modelview,Image &image,int width,int height,const char *materials,int floating) override {
			projections.push_back(projection);
			modelviews.push_back(modelview);
			floats.push_back(floating);
			image.clear();
			int face = (int)modelviews.size() - 1;
			if(face == empty_face) return;
			image.create2D(width,height,floating ? IMAGE_FORMAT_RGBA16F : IMAGE_FORMAT_RGBA8,1,1);
			for(int y = 0; y < height; y++) {
				for(int x = 0; x < width; x++) {
					Image::Pixel p;
					p.iv[0] = half(0.1f * (face + 1)).h;
					p.iv[1] = half(0.05f * (y + 1)).h;
					p.iv[2] = half(0.02f * (x + 1)).h;
					p.iv[3] = half(1.0f).h;
					image.set2D(x,y,p);
				}
			}
		}
		std::vector<mat4> projections;
		std::vector<mat4> modelviews;
		std::vector<int> floats;
		int empty_face = -1;
};

/* An object of boxes that only blocks segments: every box is a surface the
 * world's segment query accepts.
 */
class Blocker : public Object {
	public:
		Blocker(Material *material,Property *property) : Object(OBJECT_MESH), material(material), property(property) { }
		void add(const BoundBox &box) {
			boxes.push_back(box);
			bounds.expand(box);
			sphere.set(bounds);
			update_world_position();
		}
		using Object::getBoundBox;
		using Object::getBoundSphere;
		const BoundBox &getBoundBox() const override { return bounds; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		int getNumSurfaces() const override { return (int)boxes.size(); }
		int isEnabled(int) const override { return 1; }
		int getIntersection(int) const override { return 1; }
		int getIntersectionMask(int) const override { return 1; }
		Material *getMaterial(int) const override { return material; }
		Property *getProperty(int) const override { return property; }
		int getIntersection(const vec3 &p0,const vec3 &p1,int s) const override { return hit(p0,p1,boxes[s]); }
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int s) const override {
			point = p0;
			plane = vec4(0.0f,0.0f,1.0f,0.0f);
			triangle = 0;
			return hit(p0,p1,boxes[s]);
		}
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int s) const override {
			point = p0;
			normal = vec3(0.0f,0.0f,1.0f);
			texcoord = vec4(0.0f);
			return hit(p0,p1,boxes[s]);
		}
		static int hit(const vec3 &p0,const vec3 &p1,const BoundBox &b) {
			float t0 = 0.0f,t1 = 1.0f;
			for(int i = 0; i < 3; i++) {
				float a = (&p0.x)[i],d = (&p1.x)[i] - a;
				float lo = (&b.getMin().x)[i],hi = (&b.getMax().x)[i];
				if(d == 0.0f) {
					if(a < lo || a > hi) return 0;
					continue;
				}
				float ta = (lo - a) / d,tb = (hi - a) / d;
				if(ta > tb) std::swap(ta,tb);
				t0 = std::max(t0,ta);
				t1 = std::min(t1,tb);
				if(t0 > t1) return 0;
			}
			return 1;
		}
		Material *material;
		Property *property;
		std::vector<BoundBox> boxes;
		BoundBox bounds;
		BoundSphere sphere;
};

class EditorToolsTest : public WorldFixture {
	public:
		void SetUp() override {
			WorldFixture::SetUp();
			saved_interpreter = Interpreter::get();
			render = new PaintingRender();
			engine.render = render;
			render_manager_load_meshes.set(1);
			manager = new NULLRenderManager();
			engine.render_manager = manager;
			property = addTestProperty("blocker");
			char path[] = "/tmp/velmora-editortools-XXXXXX";
			ASSERT_NE(mkdtemp(path),nullptr);
			dir = std::string(path) + "/";
		}
		void TearDown() override {
			engine.editor->clear();
			hosts.clear();
			nodes.clear();
			Interpreter::set(saved_interpreter);
			delete manager;
			delete render;
			render_manager_load_meshes.set(0);
			std::string command = "rm -rf '" + dir + "'";
			(void)system(command.c_str());
			WorldFixture::TearDown();
		}
		
		static Mesh::Vertex vertex(const vec3 &p,const vec3 &n,float u,float v) {
			Mesh::Vertex ret;
			ret.position = p;
			ret.normal = n;
			ret.texcoord = vec4(p.x,p.y,u,v);
			return ret;
		}
		// a unit quad in z = 0 facing n, its second set covering [0.25, 0.75]
		static std::vector<Mesh::Vertex> quad(const vec3 &n) {
			const int t[6] = { 0, 1, 2, 2, 3, 0 };
			const vec3 p[4] = { vec3(0,0,0), vec3(1,0,0), vec3(1,1,0), vec3(0,1,0) };
			std::vector<Mesh::Vertex> v;
			for(int k = 0; k < 6; k++) v.push_back(vertex(p[t[k]],n,0.25f + 0.5f * p[t[k]].x,0.25f + 0.5f * p[t[k]].y));
			return v;
		}
		std::string writeMesh(const char *name,const std::vector<std::pair<std::string,std::vector<Mesh::Vertex> > > &surfaces) {
			Mesh mesh;
			for(auto &s : surfaces) mesh.addTriangleSurface(s.first.c_str(),s.second.data(),(int)s.second.size(),0);
			std::string p = dir + name;
			EXPECT_EQ(mesh.save(p.c_str()),1);
			return p;
		}
		ObjectMesh *quadObject() {
			std::string name = writeMesh("quad.mesh",{ { "up", quad(vec3(0,0,1)) }, { "down", quad(vec3(0,0,-1)) } });
			ObjectMesh *object = new ObjectMesh(name.c_str());
			nodes.emplace_back(object);
			return object;
		}
		template <class T> T *keep(T *node) {
			nodes.emplace_back(node);
			return node;
		}
		// bakes the "up" surface at 8 x 8 and gives texel (x, y)
		Image::Pixel bake(Object *object,int x = 3,int y = 3,std::vector<int> surfaces = { 0 }) {
			spatial()->update();
			Vector<int> list;
			for(int s : surfaces) list.append(s);
			EditorLightMap light_map;
			EXPECT_EQ(light_map.render(object,list,8,image),1);
			EXPECT_EQ(image.getFormat(),IMAGE_FORMAT_RGBA8);
			return image.get2D(x,y);
		}
		EngineInterpreter *host(const std::string &source) {
			std::string path = dir + "script" + std::to_string(hosts.size()) + ".cpp";
			std::ofstream(path) << source;
			hosts.emplace_back(new EngineInterpreter());
			EngineInterpreter *h = hosts.back().get();
			int ok = 0;
			std::string log = logOf([&] { ok = h->load(path.c_str(),nullptr); });
			EXPECT_EQ(ok,1) << log;
			return h;
		}
		static std::string call(EngineInterpreter *h,const char *function) {
			Variable ret;
			std::string log = logOf([&] {
				h->begin();
				ret = h->getInterpreter()->runFunction(function);
				h->end();
			});
			if(log.size()) return "log: " + log;
			return ret.getTypeInfo().get();
		}
		
		PaintingRender *render = nullptr;
		NULLRenderManager *manager = nullptr;
		Property *property = nullptr;
		Material material;
		Interpreter *saved_interpreter = nullptr;
		std::string dir;
		Image image;
		std::vector<std::unique_ptr<Node> > nodes;
		std::vector<std::unique_ptr<EngineInterpreter> > hosts;
};

struct Corner {
	float x,y;
};

std::string rgba(const Image::Pixel &p) {
	return std::to_string(p.iv[0]) + " " + std::to_string(p.iv[1]) + " " + std::to_string(p.iv[2]) + " " + std::to_string(p.iv[3]);
}

} // namespace

/******************************************************************************\
*
* Rasteriser
*
\******************************************************************************/

TEST(MeshRenderTriangleTest,CoverageMatchesTexelCentresAwayFromEdges) {
	const Corner cases[][3] = {
		{ { 0.2f, 0.3f }, { 9.7f, 1.1f }, { 4.4f, 8.9f } },
		{ { 4.4f, 8.9f }, { 9.7f, 1.1f }, { 0.2f, 0.3f } },
		{ { -3.0f, -2.0f }, { 14.0f, 3.5f }, { 2.5f, 20.0f } },	// clipped by the window
		{ { 1.0f, 1.0f }, { 8.0f, 1.0f }, { 1.0f, 8.0f } },		// corners on centres
		{ { 5.5f, 0.25f }, { 5.6f, 9.75f }, { 0.1f, 4.0f } },		// thin
	};
	for(auto &c : cases) {
		Corner v[3] = { c[0], c[1], c[2] };
		Corner *p[3] = { &v[0], &v[1], &v[2] };
		std::set<std::pair<int,int> > covered;
		int outside = 0,bad_weights = 0;
		auto func = [&](Corner **s,int x,int y,float ws,float wt,const float *ds,const float *dt) {
			if(x < 0 || x >= 10 || y < 0 || y >= 10) outside++;
			EXPECT_TRUE(covered.insert({ x, y }).second) << "texel shaded twice";
			// the weights rebuild the texel position; a step changes them by the derivatives
			float px = s[0]->x + ws * (s[1]->x - s[0]->x) + wt * (s[2]->x - s[0]->x);
			float py = s[0]->y + ws * (s[1]->y - s[0]->y) + wt * (s[2]->y - s[0]->y);
			auto at = [&](float a,float b,float &rx,float &ry) {
				rx = s[0]->x + a * (s[1]->x - s[0]->x) + b * (s[2]->x - s[0]->x);
				ry = s[0]->y + a * (s[1]->y - s[0]->y) + b * (s[2]->y - s[0]->y);
			};
			float qx,qy,rx,ry;
			at(ws + ds[0],wt + dt[0],qx,qy);
			at(ws + ds[1],wt + dt[1],rx,ry);
			if(fabsf(px - x) > 1e-3f || fabsf(py - y) > 1e-3f) bad_weights++;
			if(fabsf(qx - (x + 1)) > 1e-3f || fabsf(qy - y) > 1e-3f) bad_weights++;
			if(fabsf(rx - x) > 1e-3f || fabsf(ry - (y + 1)) > 1e-3f) bad_weights++;
		};
		MeshRenderTriangle(p,0,0,10,10,func);
		EXPECT_EQ(outside,0);
		EXPECT_EQ(bad_weights,0);
		for(int y = 0; y < 10; y++) {
			for(int x = 0; x < 10; x++) {
				// signed distances to the three edges
				float d[3];
				for(int k = 0; k < 3; k++) {
					const Corner &a = c[k],&b = c[(k + 1) % 3];
					float ex = b.x - a.x,ey = b.y - a.y;
					d[k] = (ex * (y - a.y) - ey * (x - a.x)) / sqrtf(ex * ex + ey * ey);
				}
				int inside = (d[0] > 0 && d[1] > 0 && d[2] > 0) || (d[0] < 0 && d[1] < 0 && d[2] < 0);
				float nearest = std::min(fabsf(d[0]),std::min(fabsf(d[1]),fabsf(d[2])));
				if(nearest < 1e-3f) continue;
				EXPECT_EQ((int)covered.count({ x, y }),inside) << "texel " << x << " " << y;
			}
		}
	}
}

TEST(MeshRenderTriangleTest,DegenerateTrianglesDrawNothing) {
	const Corner cases[][3] = {
		{ { 1.0f, 1.0f }, { 5.0f, 5.0f }, { 9.0f, 9.0f } },	// on a line
		{ { 2.0f, 2.0f }, { 2.0f, 2.0f }, { 2.0f, 2.0f } },
		{ { 1.0f, 3.0f }, { 8.0f, 3.0f }, { 4.0f, 3.0f } },	// one row
		{ { NAN, 1.0f }, { 8.0f, 3.0f }, { 4.0f, 9.0f } },
		{ { 1.0f, 1.0f }, { INFINITY, 3.0f }, { 4.0f, 9.0f } },
		{ { 1e30f, -1e30f }, { -1e30f, 3.0f }, { 4.0f, 1e30f } },
	};
	for(auto &c : cases) {
		Corner v[3] = { c[0], c[1], c[2] };
		Corner *p[3] = { &v[0], &v[1], &v[2] };
		int calls = 0;
		MeshRenderTriangle(p,0,0,10,10,[&](Corner**,int x,int y,float,float,const float*,const float*) {
			calls++;
			EXPECT_TRUE(x >= 0 && x < 10 && y >= 0 && y < 10);
		});
		if(isfinite(c[0].x) && isfinite(c[1].x) && fabsf(c[0].x) < 1e20f) { EXPECT_EQ(calls,0); }
	}
}

/******************************************************************************\
*
* Light maps
*
\******************************************************************************/

TEST_F(EditorToolsTest,LightMapLightsTable) {
	struct Case {
		const char *name;
		std::function<void(EditorToolsTest*)> setup;
		const char *texel;
	};
	const Case cases[] = {
		{ "no light", [](EditorToolsTest*) { }, "0 0 0 255" },
		{ "world light at 60 degrees", [](EditorToolsTest *t) {
			LightWorld *l = t->keep(new LightWorld(vec4(1.0f)));
			l->setWorldTransform(rotateX(60.0f));
		}, "127 127 127 255" },
		{ "world light (2, 2, 2) along the normal", [](EditorToolsTest *t) {
			t->keep(new LightWorld(vec4(2.0f,2.0f,2.0f,1.0f)));
		}, "255 255 255 255" },
		{ "multiplier and diffuse scale", [](EditorToolsTest *t) {
			LightWorld *l = t->keep(new LightWorld(vec4(0.5f,0.25f,1.0f,1.0f)));
			l->setMultiplier(0.5f);
			l->setDiffuseScale(0.8f);
		}, "51 25 102 255" },
		{ "world light behind the surface", [](EditorToolsTest *t) {
			LightWorld *l = t->keep(new LightWorld(vec4(1.0f)));
			l->setWorldTransform(rotateX(180.0f));
		}, "0 0 0 255" },
		{ "spot light at its radius", [](EditorToolsTest *t) {
			LightSpot *l = t->keep(new LightSpot(vec4(1.0f),2.0f));
			l->setWorldTransform(translate(0.375f,0.375f,2.0f));
		}, "0 0 0 255" },
		{ "spot light at half its radius", [](EditorToolsTest *t) {
			LightSpot *l = t->keep(new LightSpot(vec4(1.0f),4.0f));
			l->setWorldTransform(translate(0.375f,0.375f,2.0f));
		}, "191 191 191 255" },
		{ "probe", [](EditorToolsTest *t) {
			LightWorld *l = t->keep(new LightWorld(vec4(1.0f)));
			l->setWorldTransform(rotateX(60.0f));
			t->keep(new LightProb(vec4(1.0f),vec3(10.0f)));
		}, "127 127 127 255" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectMesh *object = quadObject();
		c.setup(this);
		EXPECT_EQ(rgba(bake(object)),c.texel);
		EXPECT_EQ(rgba(image.get2D(0,0)),"0 0 0 0") << "uncovered";
		EXPECT_EQ(rgba(image.get2D(7,6)),"0 0 0 0") << "uncovered";
		nodes.clear();
	}
}

TEST_F(EditorToolsTest,LightMapCoverageFollowsTheSecondSet) {
	ObjectMesh *object = quadObject();
	keep(new LightWorld(vec4(1.0f)));
	// moving and scaling the object leaves the map's layout alone
	object->setWorldTransform(translate(5.0f,0.0f,1.0f) * scale(2.0f,2.0f,2.0f));
	bake(object);
	for(int y = 0; y < 8; y++) {
		for(int x = 0; x < 8; x++) {
			int inside = (x >= 2 && x <= 5 && y >= 2 && y <= 5);
			EXPECT_EQ(rgba(image.get2D(x,y)),inside ? "255 255 255 255" : "0 0 0 0") << x << " " << y;
		}
	}
}

TEST_F(EditorToolsTest,LightMapLaterTriangleWins) {
	ObjectMesh *object = quadObject();
	keep(new LightWorld(vec4(1.0f)));
	EXPECT_EQ(rgba(bake(object,3,3,{ 0, 1 })),"0 0 0 255") << "the surface facing away was drawn last";
	EXPECT_EQ(rgba(bake(object,3,3,{ 1, 0 })),"255 255 255 255");
}

TEST_F(EditorToolsTest,LightMapProjectedLightMissingThePoint) {
	struct Case {
		mat4 transform;
		int shadow;
		bool lit;
	};
	const Case cases[] = {
		{ translate(0.5f,0.5f,1.0f), 0, true },
		{ translate(0.5f,0.5f,1.0f), 1, true },
		{ translate(0.5f,0.5f,1.0f) * rotateX(180.0f), 0, false },
		{ translate(0.5f,0.5f,1.0f) * rotateX(180.0f), 1, false },
		{ translate(40.0f,0.5f,1.0f), 0, false },
	};
	for(const Case &c : cases) {
		ObjectMesh *object = quadObject();
		LightProj *l = keep(new LightProj(vec4(1.0f),50.0f,90.0f,""));
		l->setShadow(c.shadow);
		l->setWorldTransform(c.transform);
		Image::Pixel p = bake(object);
		EXPECT_EQ(p.iv[0] > 0,c.lit) << rgba(p);
		EXPECT_EQ(p.iv[3],255);
		nodes.clear();
	}
}

TEST_F(EditorToolsTest,LightMapLightImagesOfTheRightType) {
	Image flat;
	flat.create2D(4,4,IMAGE_FORMAT_RGBA8,1,1);
	for(int y = 0; y < 4; y++) for(int x = 0; x < 4; x++) flat.set2D(x,y,255,0,0,255);
	std::string flat_name = dir + "red.tga";
	ASSERT_EQ(flat.save(flat_name.c_str()),1);
	Image cube;
	cube.createCube(4,4,IMAGE_FORMAT_RGBA8,1,1);
	for(int f = 0; f < 6; f++) for(int y = 0; y < 4; y++) for(int x = 0; x < 4; x++) cube.setCube(x,y,f,0,255,0,255);
	std::string cube_name = dir + "green.dds";
	ASSERT_EQ(cube.save(cube_name.c_str()),1);
	struct Case {
		int omni;
		std::string image;
		const char *texel;
	};
	// omni: attenuation 1 - (1/4)^2 straight above; projected: lit through its frustum
	const Case cases[] = {
		{ 1, "", "239 239 239 255" },
		{ 1, cube_name, "0 239 0 255" },
		{ 1, flat_name, "239 239 239 255" },		// a 2D image is dropped
		{ 1, dir + "missing.dds", "239 239 239 255" },
		{ 0, flat_name, "R 0 0 255" },
		{ 0, cube_name, "W" },					// a cube image is dropped
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.image);
		ObjectMesh *object = quadObject();
		// a light's image that names no file is reported as the light takes it
		std::string log = logOf([&] {
			if(c.omni) {
				LightOmni *l = keep(new LightOmni(vec4(1.0f),vec3(4.0f),c.image.c_str()));
				l->setWorldTransform(translate(0.375f,0.375f,1.0f));
			} else {
				LightProj *l = keep(new LightProj(vec4(1.0f),50.0f,90.0f,c.image.c_str()));
				l->setWorldTransform(translate(0.5f,0.5f,1.0f));
			}
		});
		EXPECT_EQ(log.find("can't open") != std::string::npos,c.image.find("missing") != std::string::npos) << log;
		Image::Pixel p;
		logOf([&] { p = bake(object); });
		if(strcmp(c.texel,"W") == 0) {
			EXPECT_GT(p.iv[0],0);
			EXPECT_EQ(p.iv[0],p.iv[1]);
			EXPECT_EQ(p.iv[0],p.iv[2]);
		} else if(c.texel[0] == 'R') {
			EXPECT_GT(p.iv[0],0);
			EXPECT_EQ(p.iv[1],0);
			EXPECT_EQ(p.iv[2],0);
		} else {
			EXPECT_EQ(rgba(p),c.texel);
		}
		nodes.clear();
	}
}

TEST_F(EditorToolsTest,LightMapSoftShadowCountsBlockedSamples) {
	// texel (3, 3) samples the quad at (0.375, 0.375); one texel is 0.25 units
	// wide, so the nine segments start 0.125 apart
	struct Case {
		std::vector<std::pair<int,int> > blocked;
		float ambient;
	};
	const Case cases[] = {
		{ { }, 0.25f },
		{ { { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, -1 }, { 0, 0 } }, 0.25f },
		{ { { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, -1 }, { 0, 0 }, { 0, 1 }, { 1, -1 }, { 1, 0 }, { 1, 1 } }, 0.25f },
		{ { { 1, 1 } }, 0.5f },
	};
	for(const Case &c : cases) {
		ObjectMesh *object = quadObject();
		LightWorld *l = keep(new LightWorld(vec4(1.0f)));
		l->setShadow(1);
		l->setShadowRange(100.0f);
		l->setShadowAmbient(c.ambient);
		Blocker *blocker = keep(new Blocker(&material,property));
		for(auto &b : c.blocked) {
			vec3 at(0.375f + b.second * 0.125f,0.375f + b.first * 0.125f,0.5f);
			blocker->add(BoundBox(at - vec3(0.03f,0.03f,0.0f),at + vec3(0.03f,0.03f,0.1f)));
		}
		if(c.blocked.empty()) blocker->add(BoundBox(vec3(30.0f),vec3(31.0f)));
		float k = 1.0f - (float)c.blocked.size() * 0.11111111f + c.ambient;
		int expected = std::min(255,(int)(std::min(k,1.0f) * 255.0f));
		Image::Pixel p = bake(object);
		EXPECT_EQ(p.iv[0],expected) << c.blocked.size() << " blocked";
		nodes.clear();
	}
}

TEST_F(EditorToolsTest,LightMapDynamicMeshBakesEveryTriangle) {
	ObjectMeshDynamic *object = keep(new ObjectMeshDynamic());
	const vec3 p[4] = { vec3(0,0,0), vec3(1,0,0), vec3(1,1,0), vec3(0,1,0) };
	for(int i = 0; i < 4; i++) {
		object->addVertex(p[i]);
		object->addNormal(vec3(0,0,1));
		object->addTexCoord(vec4(0,0,0.25f + 0.5f * p[i].x,0.25f + 0.5f * p[i].y));
	}
	const unsigned short t[] = { 0, 1, 2, 2, 3, 0, 0, 1, 9 };	// the last corner is past the vertices
	for(unsigned short i : t) object->addIndex(i);
	object->updateBounds();
	keep(new LightWorld(vec4(1.0f)));
	EXPECT_EQ(rgba(bake(object,3,3,{ 7 })),"255 255 255 255") << "the surface list is not used";
	EXPECT_EQ(rgba(image.get2D(5,5)),"255 255 255 255");
	EXPECT_EQ(rgba(image.get2D(1,1)),"0 0 0 0");
}

TEST_F(EditorToolsTest,LightMapBadInput) {
	ObjectMesh *object = quadObject();
	NodeDummy *dummy = keep(new NodeDummy());
	(void)dummy;
	struct Case {
		Object *object;
		std::vector<int> surfaces;
		int size;
		const char *message;
	};
	const Case cases[] = {
		{ nullptr, { 0 }, 8, "EditorLightMap::render(): object is NULL\n" },
		{ object, { 0 }, 0, "EditorLightMap::render(): bad size 0\n" },
		{ object, { 0 }, -3, "EditorLightMap::render(): bad size -3\n" },
		{ object, { 0, 2 }, 8, "EditorLightMap::render(): bad surface number 2\n" },
		{ object, { -1 }, 8, "EditorLightMap::render(): bad surface number -1\n" },
	};
	for(const Case &c : cases) {
		Vector<int> list;
		for(int s : c.surfaces) list.append(s);
		int ret = -1;
		std::string log = logOf([&] { ret = engine.editor->renderLightMap(c.object,list,c.size,image); });
		EXPECT_EQ(ret,0);
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
	}
	// another kind of object gives a cleared map
	ObjectMeshDynamic *empty = keep(new ObjectMeshDynamic());
	Vector<int> none;
	EXPECT_EQ(engine.editor->renderLightMap(empty,none,2,image),1);
	EXPECT_EQ(rgba(image.get2D(1,1)),"0 0 0 0");
}

/******************************************************************************\
*
* Light probes
*
\******************************************************************************/

TEST_F(EditorToolsTest,ProbeFacesLandInCubeRowsFlipped) {
	const int size = 4;
	LightProb *probe = keep(new LightProb(vec4(1.0f),vec3(10.0f)));
	probe->setWorldTransform(translate(1.0f,2.0f,3.0f));
	ASSERT_EQ(engine.editor->renderLightProb(probe,0.5f,50.0f,size),1);
	ASSERT_EQ(render->modelviews.size(),6u);
	for(int i = 0; i < 6; i++) {
		EXPECT_EQ(render->floats[i],1);
		EXPECT_TRUE(compare(render->modelviews[i],cubeTransform(i) * translate(-1.0f,-2.0f,-3.0f),1e-6f));
		EXPECT_TRUE(compare(render->projections[i],frustum(-0.5f,0.5f,-0.5f,0.5f,0.5f,50.0f),1e-6f));
	}
	// the same cube built by hand: face i holds face i's render upside down
	Image cube;
	cube.createCube(size,size,IMAGE_FORMAT_RGBA16F,1,1);
	for(int f = 0; f < 6; f++) {
		for(int y = 0; y < size; y++) {
			for(int x = 0; x < size; x++) {
				Image::Pixel p;
				p.iv[0] = half(0.1f * (f + 1)).h;
				p.iv[1] = half(0.05f * (size - y)).h;
				p.iv[2] = half(0.02f * (x + 1)).h;
				p.iv[3] = half(1.0f).h;
				cube.setCube(x,y,f,p);
			}
		}
	}
	LightProb expected(vec4(1.0f),vec3(10.0f));
	expected.setImageTexture(cube);
	for(int k = 0; k < LightProb::NUM_COEFFICIENTS; k++) {
		EXPECT_EQ(probe->getCoefficients()[k],expected.getCoefficients()[k]) << k;
	}
	// rotating the probe changes nothing
	LightProb *turned = keep(new LightProb(vec4(1.0f),vec3(10.0f)));
	turned->setWorldTransform(translate(1.0f,2.0f,3.0f) * rotateY(37.0f) * rotateX(11.0f));
	render->modelviews.clear();
	ASSERT_EQ(engine.editor->renderLightProb(turned,0.5f,50.0f,size),1);
	for(int i = 0; i < 6; i++) EXPECT_TRUE(compare(render->modelviews[i],cubeTransform(i) * translate(-1.0f,-2.0f,-3.0f),1e-5f));
	for(int k = 0; k < LightProb::NUM_COEFFICIENTS; k++) EXPECT_EQ(turned->getCoefficients()[k],probe->getCoefficients()[k]);
}

TEST_F(EditorToolsTest,ProbeOfOneTexelFaces) {
	LightProb *probe = keep(new LightProb(vec4(1.0f),vec3(10.0f)));
	ASSERT_EQ(engine.editor->renderLightProb(probe,0.1f,10.0f,1),1);
	EXPECT_EQ(render->modelviews.size(),6u);
	EXPECT_GT(probe->getCoefficients()[0].x,0.0f);
}

TEST_F(EditorToolsTest,ProbeBadInput) {
	LightProb *probe = keep(new LightProb(vec4(1.0f),vec3(10.0f)));
	struct Case {
		LightProb *probe;
		float znear,zfar;
		int size;
		int empty_face;
		const char *message;
	};
	const Case cases[] = {
		{ nullptr, 0.1f, 10.0f, 4, -1, "EditorLightProb::render(): light is NULL\n" },
		{ probe, 0.1f, 10.0f, 0, -1, "EditorLightProb::render(): bad size 0\n" },
		{ probe, 0.0f, 10.0f, 4, -1, "EditorLightProb::render(): bad clipping distances 0 10\n" },
		{ probe, -1.0f, 10.0f, 4, -1, "EditorLightProb::render(): bad clipping distances -1 10\n" },
		{ probe, 10.0f, 10.0f, 4, -1, "EditorLightProb::render(): bad clipping distances 10 10\n" },
		{ probe, 20.0f, 10.0f, 4, -1, "EditorLightProb::render(): bad clipping distances 20 10\n" },
		{ probe, NAN, 10.0f, 4, -1, "EditorLightProb::render(): bad clipping distances nan 10\n" },
		{ probe, 0.1f, 10.0f, 4, 3, "EditorLightProb::render(): can't render 3 face\n" },
	};
	vec3 before = probe->getCoefficients()[0];
	for(const Case &c : cases) {
		render->modelviews.clear();
		render->empty_face = c.empty_face;
		int ret = -1;
		std::string log = logOf([&] { ret = engine.editor->renderLightProb(c.probe,c.znear,c.zfar,c.size); });
		EXPECT_EQ(ret,0);
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
		EXPECT_EQ(probe->getCoefficients()[0],before) << "a failed bake leaves the probe alone";
	}
}

/******************************************************************************\
*
* Mesh export and import
*
\******************************************************************************/

TEST_F(EditorToolsTest,ExportGathersEnabledSurfacesInWorldSpace) {
	std::string two = writeMesh("two.mesh",{ { "floor", quad(vec3(0,0,1)) }, { "wall", quad(vec3(0,0,1)) } });
	std::string one = writeMesh("one.mesh",{ { "floor", quad(vec3(0,0,1)) } });
	ObjectMesh *a = keep(new ObjectMesh(two.c_str()));
	a->setWorldTransform(translate(10.0f,0.0f,0.0f));
	ObjectMesh *b = keep(new ObjectMesh(one.c_str()));
	b->setWorldTransform(translate(0.0f,5.0f,0.0f) * rotateX(90.0f));
	ObjectMesh *off = keep(new ObjectMesh(one.c_str()));
	off->setEnabled(0);
	ObjectMesh *wall_off = keep(new ObjectMesh(two.c_str()));
	wall_off->setEnabled(0,1);
	wall_off->setWorldTransform(translate(0.0f,0.0f,-7.0f));
	ObjectMeshDynamic *dynamic = keep(new ObjectMeshDynamic());
	const vec3 p[3] = { vec3(0,0,0), vec3(1,0,0), vec3(0,1,0) };
	for(int i = 0; i < 3; i++) {
		dynamic->addVertex(p[i]);
		dynamic->addNormal(vec3(0,0,1));
		dynamic->addTexCoord(vec4(0.0f));
		dynamic->addIndex((unsigned short)i);
	}
	dynamic->setWorldTransform(translate(0.0f,0.0f,20.0f));
	ObjectMeshDynamic *dynamic_off = keep(new ObjectMeshDynamic());
	dynamic_off->addVertex(vec3(0.0f));
	dynamic_off->setEnabled(0,0);
	NodeDummy *dummy = keep(new NodeDummy());
	LightWorld *light = keep(new LightWorld(vec4(1.0f)));
	
	Vector<Node*> list;
	for(Node *n : std::vector<Node*>{ a, off, nullptr, b, dummy, light, wall_off, dynamic_off, dynamic }) list.append(n);
	std::string out = dir + "out.mesh";
	ASSERT_EQ(engine.editor->saveMesh(out.c_str(),list),1);
	Mesh mesh;
	ASSERT_EQ(mesh.load(out.c_str()),1);
	ASSERT_EQ(mesh.getNumSurfaces(),5);
	const char *names[] = { "floor", "wall", "floor", "floor", "dynamic" };
	const BoundBox boxes[] = {
		BoundBox(vec3(10,0,0),vec3(11,1,0)),
		BoundBox(vec3(10,0,0),vec3(11,1,0)),
		BoundBox(vec3(0,5,0),vec3(1,5,1)),
		BoundBox(vec3(0,0,-7),vec3(1,1,-7)),
		BoundBox(vec3(0,0,20),vec3(1,1,20)),
	};
	for(int i = 0; i < 5; i++) {
		EXPECT_STREQ(mesh.getSurfaceName(i),names[i]);
		EXPECT_TRUE(compare(mesh.getBoundBox(i).getMin(),boxes[i].getMin(),1e-5f)) << i;
		EXPECT_TRUE(compare(mesh.getBoundBox(i).getMax(),boxes[i].getMax(),1e-5f)) << i;
	}
	// normals turn with the object
	{ vec3 n = mesh.getVertex(2)[0].normal; EXPECT_TRUE(compare(n,vec3(0,-1,0),1e-3f)) << n.x << " " << n.y << " " << n.z; }
	
	// nothing to export still writes a file
	Vector<Node*> nothing;
	nothing.append(dummy);
	std::string empty = dir + "empty.mesh";
	ASSERT_EQ(engine.editor->saveMesh(empty.c_str(),nothing),1);
	ASSERT_EQ(mesh.load(empty.c_str()),1);
	EXPECT_EQ(mesh.getNumSurfaces(),0);
	// a name the writer refuses
	std::string log = logOf([&] { EXPECT_EQ(engine.editor->saveMesh((dir + "x.obj").c_str(),list),0); });
	EXPECT_NE(log.size(),0u);
}

TEST_F(EditorToolsTest,ExportTakesTheSkinnedPose) {
	MeshSkinned skinned;
	skinned.addBone("root",-1);
	for(int f = 0; f < 5; f++) {
		MeshSkinned::Frame frame;
		frame.position = vec4((float)f,0.0f,0.0f,1.0f);
		skinned.addFrame(&frame);
	}
	std::vector<MeshSkinned::Vertex> v;
	const vec3 p[6] = { vec3(0,0,0), vec3(1,0,0), vec3(1,1,0), vec3(1,1,0), vec3(0,1,0), vec3(0,0,0) };
	for(int k = 0; k < 6; k++) {
		MeshSkinned::Vertex vertex;
		vertex.position = p[k];
		vertex.normal = vec3(0,0,1);
		vertex.texcoord = vec4(p[k].x,p[k].y,0,0);
		vertex.num_weights = 1;
		vertex.weights[0].bone = 0;
		vertex.weights[0].weight = 1.0f;
		v.push_back(vertex);
	}
	skinned.addTriangleSurface("body",v.data(),(int)v.size(),0);
	std::string name = dir + "walk.smesh";
	ASSERT_EQ(skinned.save(name.c_str()),1);
	
	Object *loaded = engine.editor->loadMesh(name.c_str());
	ASSERT_NE(loaded,nullptr);
	ASSERT_EQ(loaded->getType(),Node::OBJECT_MESH_SKINNED);
	ObjectMeshSkinned *object = keep(static_cast<ObjectMeshSkinned*>(loaded));
	object->setFrame(3.0f);
	object->setWorldTransform(translate(0.0f,0.0f,2.0f));
	Vector<Node*> list;
	list.append(object);
	std::string out = dir + "pose.mesh";
	ASSERT_EQ(engine.editor->saveMesh(out.c_str(),list),1);
	Mesh mesh;
	ASSERT_EQ(mesh.load(out.c_str()),1);
	ASSERT_EQ(mesh.getNumSurfaces(),1);
	EXPECT_STREQ(mesh.getSurfaceName(0),"body");
	EXPECT_EQ(mesh.getNumTriangles(0),2);
	EXPECT_TRUE(compare(mesh.getBoundBox(0).getMin(),vec3(3,0,2),1e-5f));
	EXPECT_TRUE(compare(mesh.getBoundBox(0).getMax(),vec3(4,1,2),1e-5f));
	
	// a frame set just before the export, with no other call between
	object->setFrame(1.0f);
	ASSERT_EQ(engine.editor->saveMesh(out.c_str(),list),1);
	ASSERT_EQ(mesh.load(out.c_str()),1);
	ASSERT_EQ(mesh.getNumSurfaces(),1);
	EXPECT_TRUE(compare(mesh.getBoundBox(0).getMin(),vec3(1,0,2),1e-5f));
	EXPECT_TRUE(compare(mesh.getBoundBox(0).getMax(),vec3(2,1,2),1e-5f));
}

TEST_F(EditorToolsTest,ImportChoosesTheClassByName) {
	struct Case {
		const char *name;
		int type;
	};
	const Case cases[] = {
		{ "a.mesh", Node::OBJECT_MESH },
		{ "A.MESH", Node::OBJECT_MESH },
		{ "a.smesh", Node::OBJECT_MESH_SKINNED },
		{ "B.SMESH", Node::OBJECT_MESH_SKINNED },
		{ "a.mesh.smesh", Node::OBJECT_MESH },
		{ "x.obj", -1 },
		{ "", -1 },
		{ "mesh", -1 },
	};
	for(const Case &c : cases) {
		Object *object = nullptr;
		std::string log = logOf([&] { object = engine.editor->loadMesh((dir + c.name).c_str()); });
		if(c.type == -1) {
			EXPECT_EQ(object,nullptr) << c.name;
			EXPECT_NE(log.find("EditorMesh::load(): unknown type of \"" + dir + c.name + "\" file\n"),std::string::npos) << log;
		} else {
			ASSERT_NE(object,nullptr) << c.name;
			EXPECT_EQ(object->getType(),c.type) << c.name;
			delete object;
		}
	}
}

/******************************************************************************\
*
* Script bindings
*
\******************************************************************************/

TEST_F(EditorToolsTest,ScriptBindings) {
	std::string name = writeMesh("quad.mesh",{ { "up", quad(vec3(0,0,1)) } });
	ObjectMesh *object = new ObjectMesh(name.c_str());
	object->setName("quad");
	engine.editor->addNode(object);
	NodeDummy *dummy = new NodeDummy();
	dummy->setName("dummy");
	engine.editor->addNode(dummy);
	keep(new LightWorld(vec4(1.0f)));
	spatial()->update();
	std::string out = dir + "out.mesh";
	EngineInterpreter *h = host(
		"int map() { Image image = new Image(); int s[0]; s.append(0); int r = engine.editor.renderLightMap(engine.editor.getNodeByName(\"quad\"),s,8,image); vec4 c = image.get2D(3,3); int w = image.getWidth(); delete image; return r * 1000 + w * 10 + (c.x > 0.99); }\n"
		"int zero() { Image image = new Image(); int s[0]; int r = engine.editor.renderLightMap(0,s,8,image); delete image; return r; }\n"
		"int past() { Image image = new Image(); int s[0]; s.append(3); int r = engine.editor.renderLightMap(engine.editor.getNodeByName(\"quad\"),s,8,image); delete image; return r; }\n"
		"int noimage() { int s[0]; return engine.editor.renderLightMap(engine.editor.getNodeByName(\"quad\"),s,8,0); }\n"
		"int save() { Node a[0]; a.append(0); a.append(engine.editor.getNodeByName(\"quad\")); a.append(engine.editor.getNodeByName(\"dummy\")); return engine.editor.saveMesh(\"" + out + "\",a); }\n"
		"int obj() { Node n = engine.editor.loadMesh(\"x.obj\"); return n == 0; }\n"
		"int load() { Node m = engine.editor.loadMesh(\"" + name + "\"); return m.getType(); }\n"
		"int probe() { LightProb p = new LightProb(vec4(1.0,1.0,1.0,1.0),vec3(5.0,5.0,5.0)); int r = engine.editor.renderLightProb(p,0.1,10.0,2) * 10 + engine.editor.renderLightProb(p,1.0,1.0,2); delete p; return r; }\n");
	EXPECT_EQ(call(h,"map"),"int: 1081");
	std::string zero = call(h,"zero");
	EXPECT_NE(zero.find("EditorLightMap::render(): object is NULL"),std::string::npos) << zero;
	std::string past = call(h,"past");
	EXPECT_NE(past.find("EditorLightMap::render(): bad surface number 3"),std::string::npos) << past;
	std::string noimage = call(h,"noimage");
	EXPECT_NE(noimage.find("engine.editor.renderLightMap(): image is NULL"),std::string::npos) << noimage;
	EXPECT_EQ(call(h,"save"),"int: 1") << "the 0 element is dropped";
	Mesh mesh;
	ASSERT_EQ(mesh.load(out.c_str()),1);
	EXPECT_EQ(mesh.getNumSurfaces(),1);
	std::string obj = call(h,"obj");
	EXPECT_NE(obj.find("EditorMesh::load(): unknown type of \"x.obj\" file"),std::string::npos) << obj;
	EXPECT_EQ(call(h,"load"),"int: 23");
	std::string probe = call(h,"probe");
	EXPECT_NE(probe.find("EditorLightProb::render(): bad clipping distances 1 1"),std::string::npos) << probe;
	EXPECT_EQ(render->modelviews.size(),6u);
}
