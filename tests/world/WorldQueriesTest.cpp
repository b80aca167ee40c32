// The world's segment intersections against object surfaces: the surface
// filter, exclusions, first against nearest hits and world-bounds objects.

#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <vector>

#include "common/PropertyLibrary.h"
#include "common/SegmentGrids.h"
#include "WorldFixture.h"

#include "base/Xml.h"
#include "game/Property.h"
#include "render/materials/Material.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "objects/ObjectMesh.h"
#include "render/RenderManager.h"
#include "render/null/NULLAppWindow.h"
#include "render/null/NULLRenderManager.h"
#include "world/NodeDummy.h"
#include "terrain/ObjectTerrain.h"
#include "../terrain/TerrainTestUtil.h"

using namespace world_test;

namespace {

/* An object whose surfaces are boxes in its own space, each with the
 * settings the filter reads.
 */
class BoxObject : public Object {
	public:
		// The defaults pass a filter with mask 1 as far as the flags go, but a surface also needs
		// a non-null material and property before the world's query returns it.
		struct Surface {
			BoundBox box;
			int enabled = 1;
			int intersection = 1;
			int mask = 1;
			Material *material = nullptr;
			Property *property = nullptr;
		};
		BoxObject() : Object(OBJECT_MESH), world_bounds(0) { }
		// Bounds and sphere grow with each added box, and update_world_position comes last because
		// it must see the new local bounds. Code that writes to surfaces directly skips these
		// steps and has to redo them when a box changes.
		void addSurface(const BoundBox &box,Material *material,Property *property) {
			Surface s;
			s.box = box;
			s.material = material;
			s.property = property;
			surfaces.push_back(s);
			bounds.expand(box);
			sphere.set(bounds);
			update_world_position();
		}
		int isWorldBounds() const override { return world_bounds; }
		using Object::getBoundBox;
		using Object::getBoundSphere;
		const BoundBox &getBoundBox() const override { return bounds; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		int getNumSurfaces() const override { return (int)surfaces.size(); }
		int isEnabled(int s) const override { return surfaces[s].enabled; }
		int getIntersection(int s) const override { return surfaces[s].intersection; }
		int getIntersectionMask(int s) const override { return surfaces[s].mask; }
		Material *getMaterial(int s) const override { return surfaces[s].material; }
		Property *getProperty(int s) const override { return surfaces[s].property; }
		int getIntersection(const vec3 &p0,const vec3 &p1,int s) const override {
			vec3 point,normal;
			return hit(p0,p1,s,point,normal);
		}
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int s) const override {
			vec3 normal;
			if(hit(p0,p1,s,point,normal) == 0) return 0;
			// The plane holds the normal and minus its dot product with the hit point, so points
			// on the face give zero. For normal (-1,0,0) at x = -0.5 the last component is -0.5.
			plane = vec4(normal.x,normal.y,normal.z,-(normal.x * point.x + normal.y * point.y + normal.z * point.z));
			triangle = 0;
			return 1;
		}
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int s) const override {
			if(hit(p0,p1,s,point,normal) == 0) return 0;
			// Recognisable values: x carries the surface index and y is a fixed 0.5, which lets a
			// test see that the query passed this texcoord through.
			texcoord = vec4((float)s,0.5f,0.0f,0.0f);
			return 1;
		}
		// entry of the segment into the box, with the face normal
		int hit(const vec3 &p0,const vec3 &p1,int s,vec3 &point,vec3 &normal) const {
			// Clips the segment p0 + (p1 - p0) * t against the box one axis at a time, with t0 to
			// t1 as the part still inside. From x = -10 to x = 10 through a box of -0.5 to 0.5,
			// the x axis gives 0.475 to 0.525, so the hit lies at x = -0.5 with normal x = -1.
			const BoundBox &b = surfaces[s].box;
			float t0 = 0.0f,t1 = 1.0f;
			int axis = -1;
			float sign = 0.0f;
			for(int i = 0; i < 3; i++) {
				float a = (&p0.x)[i],d = (&p1.x)[i] - a;
				float lo = (&b.getMin().x)[i],hi = (&b.getMax().x)[i];
				// A segment parallel to this pair of faces would divide by zero below. It either
				// lies outside them and misses, or this axis sets no limit; lying exactly on a
				// face counts as inside.
				if(d == 0.0f) {
					if(a < lo || a > hi) return 0;
					continue;
				}
				float ta = (lo - a) / d,tb = (hi - a) / d;
				// Moving up the axis, the segment enters through the low face, whose outward
				// normal is -1. Moving down, the two parameters come out in reverse order, so they
				// are swapped and the sign becomes +1.
				float sg = -1.0f;
				if(ta > tb) { float t = ta; ta = tb; tb = t; sg = 1.0f; }
				// The latest entry over the three axes is the real one. The strict comparison
				// keeps the earlier axis on a tie, and leaves axis at -1 when p0 is already inside
				// the box.
				if(ta > t0) { t0 = ta; axis = i; sign = sg; }
				if(tb < t1) t1 = tb;
				// Equal values still pass, so a segment that only touches an edge or a corner is a
				// hit.
				if(t0 > t1) return 0;
			}
			// With p0 inside the box t0 is still 0: the hit is p0 itself and the normal stays
			// zero.
			point = p0 + (p1 - p0) * t0;
			normal = vec3_zero;
			if(axis >= 0) (&normal.x)[axis] = sign;
			return 1;
		}
		std::vector<Surface> surfaces;
		BoundBox bounds;
		BoundSphere sphere;
		int world_bounds;
};

class WorldQueriesTest : public WorldFixture {
	protected:
		void SetUp() override {
			// The base goes first, so that the engine's world and property manager exist before
			// the test property is added.
			WorldFixture::SetUp();
			property = addTestProperty("hit");
		}
		void TearDown() override {
			// The objects must die before the base TearDown, which expects no live nodes and then
			// deletes the world. Left to the destructor of this class, they would go too late.
			objects.clear();
			WorldFixture::TearDown();
		}
		// a unit box surface at x on the segment's axis
		BoxObject *add(float x) {
			// The fixture owns the object, and the returned pointer is good until TearDown. The
			// box spans x - 0.5 to x + 0.5 in the world, and the spatial update comes after the
			// move so that queries find it there.
			BoxObject *object = new BoxObject();
			object->addSurface(BoundBox(vec3(-0.5f),vec3(0.5f)),&material,property);
			object->setWorldTransform(translate(x,0.0f,0.0f));
			objects.emplace_back(object);
			engine.world->getSpatial()->update();
			return object;
		}
		Material material;
		Property *property = nullptr;
		std::vector<std::unique_ptr<BoxObject> > objects;
};

} // namespace

TEST_F(WorldQueriesTest,MissesLeaveTheOutputs) {
	add(10.0f);
	// Sevens are values neither query would produce here, which tells an untouched output from a
	// reset one.
	vec3 point(7.0f),normal(7.0f);
	int surface = 7;
	// no bounds crossed: nothing written
	EXPECT_EQ(engine.world->getIntersection(vec3(0.0f,5.0f,0.0f),vec3(20.0f,5.0f,0.0f),1,point,normal,surface),nullptr);
	EXPECT_EQ(surface,7);
	EXPECT_EQ(point.x,7.0f);
	// bounds crossed, surface filtered out: the outputs are reset
	objects[0]->surfaces[0].mask = 2;
	vec4 texcoord(7.0f,7.0f,7.0f,7.0f);
	EXPECT_EQ(engine.world->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),1,point,normal,texcoord,surface),nullptr);
	EXPECT_EQ(surface,-1);
	// A reset puts the point at p1, the far end of the segment, and zeroes the normal and the
	// texcoord.
	EXPECT_EQ(point.x,20.0f);
	EXPECT_EQ(normal.x,0.0f);
	EXPECT_EQ(texcoord.x,0.0f);
}

TEST_F(WorldQueriesTest,SurfaceFilter) {
	BoxObject *object = add(10.0f);
	Property off;
	off.setIntersection(0);
	// Each case spoils one setting of a surface that otherwise passes, so a null result can only
	// come from that setting. The lambdas capture nothing, as a plain function pointer requires,
	// and get the switched-off property as an argument.
	struct Case {
		const char *name;
		void (*change)(BoxObject::Surface &s,Property *off);
	};
	const Case cases[] = {
		{ "disabled", [](BoxObject::Surface &s,Property*) { s.enabled = 0; } },
		{ "intersection off", [](BoxObject::Surface &s,Property*) { s.intersection = 0; } },
		{ "mask", [](BoxObject::Surface &s,Property*) { s.mask = 4; } },
		{ "no material", [](BoxObject::Surface &s,Property*) { s.material = nullptr; } },
		{ "no property", [](BoxObject::Surface &s,Property*) { s.property = nullptr; } },
		{ "property off", [](BoxObject::Surface &s,Property *p) { s.property = p; } },
	};
	int surface = 0;
	// The baseline: surface mask 1 shares a bit with query mask 3, so the object is found. The
	// "mask" case sets 4, which shares none with 3.
	ASSERT_EQ(engine.world->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),1 | 2,surface),object);
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		BoxObject::Surface saved = object->surfaces[0];
		c.change(object->surfaces[0],&off);
		vec3 point,normal;
		EXPECT_EQ(engine.world->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),3,surface),nullptr);
		EXPECT_EQ(engine.world->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),3,point,normal,surface),nullptr);
		// Putting the whole surface back keeps one case from hiding the result of the next.
		object->surfaces[0] = saved;
	}
}

TEST_F(WorldQueriesTest,NearestAndFirstHitsAndExclusions) {
	// The far object is added first, so a query that merely took objects in the order they were
	// added would fail the nearest-hit check. The entry faces lie at 10 - 0.5 = 9.5 and 4 - 0.5 =
	// 3.5.
	BoxObject *far = add(10.0f);
	BoxObject *near = add(4.0f);
	vec3 point,normal;
	int surface = -2;
	EXPECT_EQ(engine.world->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),1,point,normal,surface),near);
	EXPECT_FLOAT_EQ(point.x,3.5f);
	EXPECT_EQ(normal.x,-1.0f);
	EXPECT_EQ(surface,0);
	// the first-hit form returns whichever the query lists first
	Vector<Object*> listed;
	engine.world->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),listed);
	ASSERT_EQ(listed.size(),2);
	EXPECT_EQ(engine.world->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),1,surface),listed[0]);
	// an excluded object is never returned
	Vector<Node*> exclude;
	exclude.append(near);
	vec4 texcoord;
	EXPECT_EQ(engine.world->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),1,exclude,point,normal,texcoord,surface),far);
	EXPECT_FLOAT_EQ(point.x,9.5f);
	// The 0.5 is what BoxObject writes, so the texcoord really comes from the object that was hit.
	EXPECT_EQ(texcoord.y,0.5f);
}

TEST_F(WorldQueriesTest,RotatedAndWorldBoundsObjects) {
	BoxObject *object = add(10.0f);
	// In the object's space the segment now runs along -y and enters through the +y face with
	// normal (0,1,0). Turned by 90 degrees about z, that normal becomes (-1,0,0) in the world, as
	// checked below within rounding.
	object->setWorldTransform(translate(10.0f,0.0f,0.0f) * rotateZ(90.0f));
	vec3 point,normal;
	int surface = -1;
	EXPECT_EQ(engine.world->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),1,point,normal,surface),object);
	EXPECT_NEAR(point.x,9.5f,1e-5f);
	EXPECT_NEAR(normal.x,-1.0f,1e-5f) << "the normal turns with the object";
	// world bounds: the surfaces are taken as world-space boxes
	object->world_bounds = 1;
	// The object's transform is still the turn and the shift to x = 10. Applied to this box, it
	// would move it to y 5.5 to 6.5, off the segment, so a hit at x = 5.5 proves that the
	// transform was left out.
	object->surfaces[0].box = BoundBox(vec3(5.5f,-0.5f,-0.5f),vec3(6.5f,0.5f,0.5f));
	// Written past addSurface, so bounds, sphere, world position and the spatial structure are
	// brought up to date by hand, in that order.
	object->bounds = object->surfaces[0].box;
	object->sphere.set(object->bounds);
	object->update_world_position();
	engine.world->getSpatial()->update();
	EXPECT_EQ(engine.world->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),1,point,normal,surface),object);
	EXPECT_NEAR(point.x,5.5f,1e-5f);
}

namespace {

// a material drawn in the given pass only, with do-nothing programs
struct DrawnMaterial {
	// The shader description is built in memory. The object argument names the kind of object the
	// shader draws and has to fit the one under test: "mesh" by default, "terrain" for the ground.
	explicit DrawnMaterial(int pass,const char *object = "mesh") {
		Xml xml("material","name=drawn");
		Xml *shader = xml.addChild("shader");
		shader->setArg("pass",material.get_render_pass_name(pass));
		shader->setArg("object",object);
		shader->setArg("vertex","drawn.vert");
		material.load(&xml);
	}
	Material material;
};

// a terrain object drawn with the test's material
class DrawnTerrain : public ObjectTerrain {
	public:
		explicit DrawnTerrain(const char *name) : ObjectTerrain(name) { }
		Material *getMaterial(int) const override { return material; }
		Material *material = nullptr;
};

// a static mesh object whose surfaces all take part in intersections
class HittableMesh : public ObjectMesh {
	public:
		// The material and the property are borrowed and must outlive the object. With every mask
		// bit set, any non-zero query mask accepts its surfaces.
		HittableMesh(const char *name,Material *material,Property *property) : ObjectMesh(name), material(material), property(property) { }
		using ObjectMesh::getIntersection;
		int getIntersection(int) const override { return 1; }
		int getIntersectionMask(int) const override { return ~0; }
		Material *getMaterial(int) const override { return material; }
		Property *getProperty(int) const override { return property; }
		Material *material;
		Property *property;
};

} // namespace

TEST_F(WorldQueriesTest,PickingTakesDrawnSurfacesAndGrips) {
	Editor *editor = engine.editor;
	vec3 point(9.0f),normal(9.0f);
	int surface = 9;
	// With nothing to hit, picking still resets its outputs: the point goes to p1, the normal to
	// zero and the surface to -1. The world's query leaves them alone when no bounds are crossed.
	EXPECT_EQ(editor->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),point,normal,surface),nullptr);
	EXPECT_EQ(point.x,20.0f);
	EXPECT_EQ(normal.y,0.0f);
	EXPECT_EQ(surface,-1);
	
	BoxObject *object = add(10.0f);
	NULLRenderManager manager;
	engine.render_manager = &manager;
	// Pass 6 lies within the range 4 to 9 that picking accepts, and pass 12 outside it. The render
	// manager is already in place when these materials load.
	DrawnMaterial drawn(6),hidden(12);
	object->surfaces[0].material = &hidden.material;
	EXPECT_EQ(editor->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),point,normal,surface),nullptr) << "not drawn in passes 4 to 9";
	object->surfaces[0].material = &drawn.material;
	// A null property or a zero mask would each make the world's query skip this surface.
	object->surfaces[0].property = nullptr;
	object->surfaces[0].mask = 0;
	EXPECT_EQ(editor->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),point,normal,surface),object) << "masks and properties play no part";
	EXPECT_FLOAT_EQ(point.x,9.5f);
	
	// a grip nearer than the surface wins; one behind p0 does not
	NodeDummy front,behind;
	// On the segment's line, front at x = 3 comes before the box face at 9.5, while behind at x =
	// -3 lies before the start p0.
	front.setWorldTransform(translate(3.0f,0.0f,0.0f));
	behind.setWorldTransform(translate(-3.0f,0.0f,0.0f));
	// grips keep their size on screen: a window and a camera looking at them
	NULLAppWindow window;
	window.setVideoMode(800,600,0,0);
	App *app = engine.app;
	engine.app = &window;
	engine.visualizer->setEnabled(1);
	engine.visualizer->setProjection(perspective(60.0f,800.0f / 600.0f,0.1f,100.0f));
	// The camera looks at the origin from 10 units away, and at that distance the view reaches
	// more than 5 units to either side, so both grips at x = -3 and 3 are in sight.
	engine.visualizer->setModelview(lookAt(vec3(0.0f,10.0f,0.0f),vec3(0.0f),vec3(0.0f,0.0f,1.0f)));
	// the picking reads the grips of the last drawn frame
	engine.visualizer->renderBoxHandler(&behind,vec3(0.5f),vec4(1.0f));
	engine.visualizer->clear();
	EXPECT_EQ(editor->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),point,normal,surface),object);
	engine.visualizer->renderBoxHandler(&behind,vec3(0.5f),vec4(1.0f));
	engine.visualizer->renderBoxHandler(&front,vec3(0.5f),vec4(1.0f));
	engine.visualizer->clear();
	EXPECT_EQ(editor->getIntersection(vec3(0.0f),vec3(20.0f,0.0f,0.0f),point,normal,surface),&front);
	EXPECT_FLOAT_EQ(point.x,3.0f);
	// A grip has no surface, so the index goes back to -1 from the 0 of the earlier object hit.
	EXPECT_EQ(surface,-1);
	// One clear turns the grips just drawn into the set that picking reads. The second, with
	// nothing drawn in between, replaces that set with an empty one, so no grip still refers to
	// the local nodes.
	engine.visualizer->clear();
	engine.visualizer->clear();
	// Both pointers refer to locals of this test and must be put back before those go out of
	// scope.
	engine.app = app;
	engine.render_manager = nullptr;
}

TEST_F(WorldQueriesTest,PickingTakesTerrainHolesAsSolid) {
	NULLRenderManager manager;
	engine.render_manager = &manager;
	terrain_test::Folder folder;
	std::string name = folder.file("ground");
	{
		terrain_test::RecordingTerrain terrain;
		ASSERT_TRUE(terrain.create(257,257,1.0f,10.0f));
		// The holes form a 5 by 5 block centred on (10,10), where the first vertical segment comes
		// down.
		for(int y = 8; y <= 12; y++) {
			for(int x = 8; x <= 12; x++) terrain.setHole(x,y,1);
		}
		ASSERT_EQ(terrain.save(name.c_str()),1);
	}
	// Pass 4 is the lowest one picking accepts. The material is declared outside the block below
	// so that it outlives the terrain object pointing to it.
	DrawnMaterial drawn(4,"terrain");
	{
		DrawnTerrain ground(name.c_str());
		ASSERT_NE(ground.getTerrain(),nullptr);
		ground.material = &drawn.material;
		engine.world->getSpatial()->update();
		vec3 p0(10.0f,10.0f,50.0f),p1(10.0f,10.0f,-50.0f);
		vec3 point,normal;
		int surface = -1;
		// the object's own ray test falls through the hole; the editor's
		// picking does not
		vec4 plane;
		int triangle = -1;
		EXPECT_EQ(ground.getIntersection(p0,p1,point,plane,triangle,0),0);
		EXPECT_EQ(engine.editor->getIntersection(p0,p1,point,normal,surface),&ground);
		// No heights were set and the ground is flat at z = 0, so the segment from z = 50 to -50
		// meets it there with the normal pointing up.
		EXPECT_NEAR(point.z,0.0f,1e-3f);
		EXPECT_GT(normal.z,0.99f);
		EXPECT_EQ(surface,0);
		// away from the hole both find the ground
		p0 = vec3(100.0f,100.0f,50.0f);
		p1 = vec3(100.0f,100.0f,-50.0f);
		EXPECT_EQ(engine.editor->getIntersection(p0,p1,point,normal,surface),&ground);
		EXPECT_NEAR(point.z,0.0f,1e-3f);
	}
	engine.render_manager = nullptr;
}

/* A segment through an edge or a corner that triangles of a placed mesh
 * object share hits it, in the first-hit and both nearest-hit forms.
 */
TEST_F(WorldQueriesTest,SegmentsThroughSharedEdgesHit) {
	NULLRenderManager manager;
	engine.render_manager = &manager;
	render_manager_load_meshes.set(1);
	terrain_test::Folder folder;
	// Shared by both callbacks: the first replaces it for each grid, the second compares the hits
	// with it.
	std::unique_ptr<HittableMesh> object;
	int num = 0;
	test_common::SegmentGridMisses misses = test_common::segmentGridCampaign(1654,48,64,
		[&](const test_common::SegmentGrid &grid) {
			// Each index gets a vertex of its own. Triangles that meet at a corner hold exact
			// copies of the same position, so their shared edges have identical end points.
			std::vector<Mesh::Vertex> v(grid.indices.size());
			for(size_t i = 0; i < v.size(); i++) {
				v[i].position = grid.local[grid.indices[i]];
				v[i].normal = vec3(0.0f,0.0f,1.0f);
				v[i].texcoord = vec4(0.0f);
			}
			Mesh mesh;
			mesh.addTriangleSurface("grid",v.data(),(int)v.size(),0);
			// The counter gives each grid a new file name, so no object can pick up the mesh of an
			// earlier grid.
			std::string name = folder.file("grid" + std::to_string(num++) + ".mesh");
			EXPECT_EQ(mesh.save(name.c_str()),1);
			// The old object goes before the new one is built. The second reset alone would
			// construct the new one while the old still stood in the world.
			object.reset();
			object.reset(new HittableMesh(name.c_str(),&material,property));
			object->setWorldTransform(grid.transform);
			engine.world->getSpatial()->update();
		},
		[&](const test_common::SegmentGrid::Segment &s,int form,vec3 &at) {
			vec3 normal;
			vec4 texcoord;
			int surface = -1;
			// Form 0 is the first-hit query and does not write the position; forms 1 and 2 are the
			// nearest-hit queries, without and with a texcoord. The result is 1 only when this
			// very object is returned.
			if(form == 0) return (int)(engine.world->getIntersection(s.p0,s.p1,1,surface) == object.get());
			if(form == 1) return (int)(engine.world->getIntersection(s.p0,s.p1,1,at,normal,surface) == object.get());
			return (int)(engine.world->getIntersection(s.p0,s.p1,1,at,normal,texcoord,surface) == object.get());
		});
	// The object goes while the render manager it was created under is still set.
	object.reset();
	// 48 grids of 64 segments make 3072. Without this check, a run that tried no segments would
	// also report no misses.
	EXPECT_EQ(misses.total,48 * 64);
	for(int form = 0; form < 3; form++) EXPECT_EQ(misses.forms[form],0) << form << " " << misses.first;
	render_manager_load_meshes.set(0);
	engine.render_manager = nullptr;
}
