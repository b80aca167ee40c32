// Billboards on the do-nothing back end: runs of chained billboards drawn in
// one call through the shared mesh, flushes of full batches, the corners
// and their world data, bounds, world elements and saved states.

#include <memory>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "mesh/MeshDynamic.h"
#include "objects/volumes/ObjectBillboard.h"
#include "objects/ObjectDummy.h"
#include "render/RenderState.h"
#include "math/Transform.h"
#include "common/LogCapture.h"
#include "objects/ObjectMeshFixture.h"

using namespace objects_test;

namespace {

// TEST_F uses the fixture's token as the suite name, so the alias gives these tests a suite of
// their own while the fixture stays as it is.
typedef ObjectMeshFixture ObjectBillboardTest;

// materials are compared by pointer only
Material *objectBillboardMaterial(int n) { return reinterpret_cast<Material*>((size_t)(0x1000 * n)); }

// The caller passes the handle in because the returned raw pointer is good only while something
// holds the mesh.
MeshDynamic *sharedMesh(RenderManager *manager,RenderManagedPtr<MeshDynamic> &keep) {
	keep = manager->createMeshDynamic(1,"object_billboard");
	return keep.get();
}

TEST_F(ObjectBillboardTest,RunsOfOneMaterialDrawOnce) {
	// Each entry of counts is what one render call returned, that is, how many surfaces it took
	// from the chain. In the last case the middle surface takes a call of its own but draws
	// nothing, hence three counts and two dips.
	struct Case { const char *name; std::vector<int> kinds; std::vector<int> counts; int dips; } cases[] = {
		// kind: a material number, or 0 for a surface of another node type
		{ "ten", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, { 10 }, 1 },
		{ "another material", { 1, 1, 2, 1 }, { 2, 1, 1 }, 3 },
		{ "another node type", { 1, 1, 0, 1, 1 }, { 2, 1, 2 }, 2 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The counters run on across the cases, so each case compares differences.
		int dips = render->getNumDips();
		int surfaces = render->getNumSurfaces();
		std::vector<std::unique_ptr<Object>> objects;
		Chain chain;
		int billboards = 0;
		for(int kind : c.kinds) {
			if(kind) objects.emplace_back(new ObjectBillboard());
			else objects.emplace_back(new ObjectDummy());
			billboards += (kind != 0);
			// The dummy gets material 1 like its neighbours, so only its node type can break the
			// run.
			chain.add(objects.back().get(),0,kind ? objectBillboardMaterial(kind) : objectBillboardMaterial(1));
		}
		std::vector<int> counts = chain.draw([](ObjectSurface *s) { return s->object->render(0,s); });
		EXPECT_EQ(counts,c.counts);
		EXPECT_EQ(render->getNumDips() - dips,c.dips);
		EXPECT_EQ(render->getNumSurfaces() - surfaces,billboards);
		// the shared mesh lives while billboards hold it
		RenderManagedPtr<MeshDynamic> keep;
		MeshDynamic *mesh = sharedMesh(manager,keep);
		ASSERT_NE(mesh,nullptr);
		// Three attributes of four floats: 3 * 16 = 48 bytes.
		EXPECT_EQ(mesh->getVertexSize(),48);
		EXPECT_EQ(mesh->getNumVertexAttributes(),3);
	}
}

TEST_F(ObjectBillboardTest,FullBatchesFlushBeforeTheNextQuad) {
	// A batch holds 2049 quads, 2049 * 4 = 8196 vertices. Filling it exactly causes no extra
	// flush; quad 2050 does, and starts the next batch with its own 4 vertices. 4099 is two full
	// batches and one quad, so three dips.
	struct Case { int num; int dips; int left; } cases[] = {
		{ 2049, 1, 8196 },
		{ 2050, 2, 4 },
		{ 4099, 3, 4 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.num);
		std::vector<std::unique_ptr<ObjectBillboard>> objects;
		Chain chain;
		for(int i = 0; i < c.num; i++) {
			objects.emplace_back(new ObjectBillboard());
			chain.add(objects.back().get(),0,objectBillboardMaterial(1));
		}
		int dips = render->getNumDips();
		std::vector<int> counts = chain.draw([](ObjectSurface *s) { return s->object->render(0,s); });
		EXPECT_EQ(counts,std::vector<int>({ c.num }));
		EXPECT_EQ(render->getNumDips() - dips,c.dips);
		RenderManagedPtr<MeshDynamic> keep;
		// After the last draw the mesh still holds that batch's vertices; the billboards in
		// objects must be alive here to keep it.
		EXPECT_EQ(sharedMesh(manager,keep)->getNumVertex(),c.left);
	}
}

TEST_F(ObjectBillboardTest,CornersCarryTheWorldData) {
	ObjectBillboard b(2.0f,4.0f);
	b.setOffset(vec3(1.0f,0.5f,7.0f));
	b.setTexCoord(vec4(0.1f,0.2f,0.3f,0.4f));
	b.setWorldTransform(translate(10.0f,20.0f,30.0f) * scale(1.0f,1.0f,2.0f));
	// The mode packs both flags as axis + 2 * screen.
	struct Case { int axis, screen; float mode; } cases[] = { { 0, 0, 0.0f }, { 1, 0, 1.0f }, { 0, 1, 2.0f }, { 1, 1, 3.0f } };
	for(const Case &c : cases) {
		b.setAxis(c.axis);
		b.setScreen(c.screen);
		ObjectBillboard::Vertex v[4];
		b.getVertices(v);
		// right top, left top, left bottom, right bottom
		const float expected[4][4] = {
			{ 2.0f, 2.5f, 0.3f, 0.2f }, { 0.0f, 2.5f, 0.1f, 0.2f }, { 0.0f, -1.5f, 0.1f, 0.4f }, { 2.0f, -1.5f, 0.3f, 0.4f },
		};
		for(int i = 0; i < 4; i++) {
			for(int j = 0; j < 4; j++) EXPECT_FLOAT_EQ(v[i].corner[j],expected[i][j]) << i << " " << j;
			EXPECT_FLOAT_EQ(v[i].position[0],10.0f);
			EXPECT_FLOAT_EQ(v[i].position[2],30.0f);
			EXPECT_FLOAT_EQ(v[i].position[3],c.mode);
			// The third axis component shows the z scale of 2, so the axis is not normalized; the
			// offset's z travels in the fourth.
			EXPECT_FLOAT_EQ(v[i].axis[2],2.0f);
			EXPECT_FLOAT_EQ(v[i].axis[3],7.0f);
		}
	}
	EXPECT_EQ(b.isWorldRender(),1);
}

TEST_F(ObjectBillboardTest,TheCullModeComesBack) {
	RenderState *state = render->getState();
	ASSERT_NE(state,nullptr);
	// The cull mode is set before the draw, so render has to put back the caller's value.
	state->setPolygonCull(2);
	ObjectBillboard b;
	Chain chain;
	chain.add(&b,0,objectBillboardMaterial(1));
	EXPECT_EQ(b.render(0,chain.records[0]),1);
	EXPECT_EQ(state->getPolygonCull(),2);
}

TEST_F(ObjectBillboardTest,SizesAndBounds) {
	ObjectBillboard b;
	b.setSize(-1.0f,2.0f);
	EXPECT_EQ(b.getWidth(),0.0f);
	EXPECT_EQ(b.getHeight(),2.0f);
	// With axis set the quad turns about z, so the radius is the length of offset x and z plus
	// half the width, 5 + 1 = 6, and z spans offset y ± half the height. Without it the box covers
	// a sphere: offset length 5 plus half diagonal 5 gives 10.
	struct Case { int axis; vec3 offset; float w, h; vec3 min, max; } cases[] = {
		{ 1, vec3(3.0f,0.0f,4.0f), 2.0f, 1.0f, vec3(-6.0f,-6.0f,-0.5f), vec3(6.0f,6.0f,0.5f) },
		{ 1, vec3(0.0f,2.0f,0.0f), 2.0f, 4.0f, vec3(-1.0f,-1.0f,0.0f), vec3(1.0f,1.0f,4.0f) },
		{ 0, vec3(0.0f,3.0f,4.0f), 6.0f, 8.0f, vec3(-10.0f), vec3(10.0f) },
	};
	for(const Case &c : cases) {
		b.setSize(c.w,c.h);
		b.setOffset(c.offset);
		b.setAxis(c.axis);
		const BoundBox &box = b.getBoundBox();
		for(int i = 0; i < 3; i++) {
			EXPECT_FLOAT_EQ(box.getMin()[i],c.min[i]) << c.axis << " " << i;
			EXPECT_FLOAT_EQ(box.getMax()[i],c.max[i]) << c.axis << " " << i;
		}
		// The surface index makes no difference: the same box object comes back.
		EXPECT_EQ(&b.getBoundBox(3),&box);
	}
	EXPECT_EQ(b.getNumSurfaces(),1);
	EXPECT_STREQ(b.getSurfaceName(0),"billboard");
	EXPECT_EQ(b.getSurfaceName(1),nullptr);
	EXPECT_EQ(b.getNumTriangles(0),2);
	EXPECT_EQ(b.getNumTriangles(1),0);
}

TEST_F(ObjectBillboardTest,WorldElementsAndStates) {
	std::unique_ptr<Node> made(Node::createNode("ObjectBillboard"));
	ASSERT_NE(made,nullptr);
	EXPECT_EQ(made->getType(),Node::OBJECT_BILLBOARD);
	// defaults write only the size
	ObjectBillboard plain;
	Xml xml("node");
	ASSERT_EQ(plain.saveWorld(&xml),1);
	for(const char *key : { "offset", "axis", "screen", "texcoord" }) EXPECT_EQ(xml.isChild(key),0) << key;
	EXPECT_NE(xml.isChild("width"),0);
	
	ObjectBillboard b(3.0f,5.0f);
	b.setOffset(vec3(1.0f,2.0f,3.0f));
	b.setAxis(1);
	b.setScreen(1);
	b.setTexCoord(vec4(0.5f,0.25f,0.75f,1.0f));
	Xml full("node");
	ASSERT_EQ(b.saveWorld(&full),1);
	ObjectBillboard loaded;
	ASSERT_EQ(loaded.loadWorld(&full),1);
	EXPECT_EQ(loaded.getWidth(),3.0f);
	EXPECT_EQ(loaded.getHeight(),5.0f);
	EXPECT_EQ(loaded.getOffset().z,3.0f);
	EXPECT_EQ(loaded.getAxis(),1);
	EXPECT_EQ(loaded.getScreen(),1);
	EXPECT_EQ(loaded.getTexCoord().y,0.25f);
	// an element without texcoord leaves the rectangle as it was
	ObjectBillboard partial;
	// This reuses the element saved from the plain billboard, which has only the size.
	ASSERT_EQ(partial.loadWorld(&xml),1);
	EXPECT_EQ(partial.getTexCoord().z,1.0f);
	
	Buffer buffer;
	ASSERT_EQ(b.saveState(buffer),1);
	buffer.seekSet(0);
	ObjectBillboard restored;
	ASSERT_EQ(restored.restoreState(buffer),1);
	// Restoring must consume exactly what was saved, or whatever follows in a larger state would
	// be read from the wrong place.
	EXPECT_EQ(buffer.tell(),buffer.getSize());
	EXPECT_EQ(restored.getWidth(),3.0f);
	EXPECT_EQ(restored.getOffset().y,2.0f);
	EXPECT_EQ(restored.getScreen(),1);
	EXPECT_EQ(restored.getTexCoord().x,0.5f);
	std::unique_ptr<Node> copy(b.clone());
	ObjectBillboard *c = static_cast<ObjectBillboard*>(copy.get());
	EXPECT_EQ(c->getHeight(),5.0f);
	EXPECT_EQ(c->getAxis(),1);
	// every cut of the record fails cleanly
	for(int size = 0; size < buffer.getSize(); size += 3) {
		SCOPED_TRACE(size);
		Buffer cut;
		cut.write(buffer.getData(),1,size);
		cut.seekSet(0);
		ObjectBillboard target;
		// Starting at -1 keeps a call that never ran from passing as a failed restore.
		int ret = -1;
		test_common::logOf([&] { ret = target.restoreState(cut); });
		EXPECT_EQ(ret,0);
	}
}

} // namespace
