// Omni volumes on the do-nothing back end: the rectangle and its skirt,
// intensity by viewing angle and distance fade, nothing from behind, runs
// drawn in one call, settings, world elements and states.

#include <memory>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "mesh/MeshDynamic.h"
#include "objects/volumes/ObjectVolume.h"
#include "objects/volumes/ObjectVolumeOmni.h"
#include "render/renderer/RenderRenderer.h"
#include "math/Transform.h"
#include "common/LogCapture.h"
#include "objects/ObjectMeshFixture.h"

using namespace objects_test;

namespace {

// Renders omni volumes and checks the vertices they leave in a dynamic mesh that the manager finds
// by name. A drawing test first sets the camera, because viewing angle and distance are measured
// from it, then renders the records of a Chain and reads the mesh or the draw counters back. The
// fixture's handle keeps the mesh alive while its vertices are read. The other tests call the
// static fade functions with plain numbers, and send settings through a world, a state and a
// clone.
class ObjectVolumeOmniTest : public ObjectMeshFixture {
	protected:
		void camera(const vec3 &eye) {
			ASSERT_NE(render->getRenderer(),nullptr);
			// lookAt() needs an up vector that is not parallel to the view. An eye at (0, 0, 10)
			// looks straight down z, so y has to be up there; elsewhere z will do.
			vec3 up = (fabsf(eye.x) < 1e-6f && fabsf(eye.y) < 1e-6f) ? vec3(0.0f,1.0f,0.0f) : vec3(0.0f,0.0f,1.0f);
			render->getRenderer()->setModelview(lookAt(eye,vec3(0.0f,0.0f,0.0f),up));
		}
		// The name and mode have to match those the volume draws with, or this would be a
		// different mesh from the one render() filled. The returned pointer stays good as long as
		// keep holds the handle.
		MeshDynamic *mesh() {
			keep = manager->createMeshDynamic(1,"object_volume_omni");
			return keep.get();
		}
		// the handle goes before the manager does
		void TearDown() override {
			keep = RenderManagedPtr<MeshDynamic>();
			ObjectMeshFixture::TearDown();
		}
		RenderManagedPtr<MeshDynamic> keep;
};

// A made-up address that serves as an identity: 1 gives 0x1000, 2 gives 0x2000. Volumes with equal
// values can share a run. It must not be dereferenced.
Material *objectVolumeOmniMaterial(int n) { return reinterpret_cast<Material*>((size_t)(0x1000 * n)); }

TEST_F(ObjectVolumeOmniTest,SkirtAndIntensity) {
	// The intensity column is the angle part alone, the cosine raised to the attenuation: for the
	// grazing eye z / distance is 5 / 10, and 0.5 squared is 0.25. The distance fade is multiplied
	// in further down.
	struct Case { const char *name; vec3 eye; float size, attenuation, visible, fade_distance, fade_attenuation; int vertices; float intensity; } cases[] = {
		{ "on the axis", vec3(0.0f,0.0f,10.0f), 1.0f, 3.0f, 1e8f, 1e8f, 2.0f, 36, 1.0f },
		{ "grazing", vec3(0.0f,10.0f * 0.8660254f,10.0f * 0.5f), 1.0f, 2.0f, 1e8f, 1e8f, 2.0f, 36, 0.25f },
		{ "grazing and half faded", vec3(0.0f,20.0f * 0.8660254f,20.0f * 0.5f), 1.0f, 2.0f, 10.0f, 10.0f, 1.0f, 36, 0.25f },
		{ "behind", vec3(0.0f,0.0f,-10.0f), 1.0f, 1.0f, 1e8f, 1e8f, 2.0f, 0, 0.0f },
		{ "in the plane", vec3(10.0f,0.0f,0.0f), 1.0f, 1.0f, 1e8f, 1e8f, 2.0f, 0, 0.0f },
		{ "faded out", vec3(0.0f,0.0f,50.0f), 1.0f, 1.0f, 10.0f, 10.0f, 2.0f, 0, 0.0f },
		{ "a point", vec3(0.0f,0.0f,10.0f), 0.0f, 1.0f, 1e8f, 1e8f, 2.0f, 36, 1.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		camera(c.eye);
		ObjectVolumeOmni v(c.size,c.size,1.0f);
		v.setWorldTransform(mat4_identity);
		v.setAttenuation(c.attenuation);
		v.setVisibleDistance(c.visible);
		v.setFadeDistance(c.fade_distance);
		v.setFadeAttenuation(c.fade_attenuation);
		Chain chain;
		chain.add(&v,0,objectVolumeOmniMaterial(1));
		EXPECT_EQ(v.render(0,chain.records[0]),1);
		MeshDynamic *m = mesh();
		ASSERT_NE(m,nullptr);
		EXPECT_EQ(m->getVertexSize(),32);
		ASSERT_EQ(m->getNumVertex(),c.vertices);
		// A culled volume leaves an empty mesh, so there are no vertices to look at below.
		if(c.vertices == 0) continue;
		EXPECT_EQ(v.getNumTriangles(0),18);
		EXPECT_EQ(m->getNumIndices(),54);
		const ObjectVolumeOmni::Vertex *vertex = (const ObjectVolumeOmni::Vertex*)m->getVertex();
		float expected = c.intensity;
		// Cases with the 1e8 distance are not faded. The other one that gets here is 7.7 past the
		// visible distance of 10, with 10 to fade over, which leaves about 1 - 0.77 = 0.23.
		if(c.visible < 1e7f) {
			// about 17.7 from the bound sphere: a quarter of the way in
			float fade = v.getFade();
			EXPECT_GT(fade,0.2f);
			EXPECT_LT(fade,0.3f);
			expected *= fade;
		}
		for(int i = 0; i < 36; i++) {
			EXPECT_NEAR(vertex[i].param[0],expected,1e-4f) << i;
			EXPECT_FLOAT_EQ(vertex[i].param[1],1.0f);
		}
		// the rectangle first, its corners counter-clockwise from (-w/2, -h/2)
		EXPECT_FLOAT_EQ(vertex[0].xyz[0],-c.size * 0.5f);
		EXPECT_FLOAT_EQ(vertex[2].xyz[1],c.size * 0.5f);
		// skirt points lie radius x sqrt(2) from their corner
		for(int i = 4; i < 36; i++) {
			// Each vertex also carries the rectangle corner it grew from, so the skirt can be
			// measured without knowing the order of its points.
			vec3 p(vertex[i].xyz[0],vertex[i].xyz[1],vertex[i].xyz[2]);
			vec3 corner(vertex[i].corner[0],vertex[i].corner[1],vertex[i].corner[2]);
			float d = (p - corner).length();
			// one Newton step of the fast inverse square root: within 0.2 %
			EXPECT_TRUE(d < 1e-4f || fabsf(d - 1.4142135f) < 3e-3f) << i << " " << d;
		}
	}
}

// The fade is 1 - (d - visible) / fade, held within 0 and 1 and raised to the attenuation: 15 with
// 10 and 10 gives 0.5, and squared 0.25.
TEST_F(ObjectVolumeOmniTest,FadeForm) {
	struct Case { float d, visible, fade, attenuation, expected; } cases[] = {
		{ 5.0f, 10.0f, 10.0f, 2.0f, 1.0f },
		{ 15.0f, 10.0f, 10.0f, 2.0f, 0.25f },
		{ 25.0f, 10.0f, 10.0f, 2.0f, 0.0f },
		{ 15.0f, 10.0f, 10.0f, 1.0f, 0.5f },
		// no fade distance: a cut at the visible distance, no NaN
		{ 10.0f, 10.0f, 0.0f, 2.0f, 1.0f },
		{ 10.5f, 10.0f, 0.0f, 2.0f, 0.0f },
	};
	for(const Case &c : cases) EXPECT_FLOAT_EQ(ObjectVolume::fade(c.d,c.visible,c.fade,c.attenuation),c.expected) << c.d << " " << c.fade;
	// The tolerance is relative: 2e-4 around 0.1 for 100, but 0.02 around 10 for 0.01.
	for(float s : { 1.0f, 2.0f, 100.0f, 0.01f }) EXPECT_NEAR(ObjectVolume::rsqrt(s),1.0f / sqrtf(s),2e-3f / sqrtf(s)) << s;
}

TEST_F(ObjectVolumeOmniTest,RunsDrawOnceAndBehindStillCounts) {
	camera(vec3(0.0f,0.0f,10.0f));
	ObjectVolumeOmni a, b, behind, other;
	// Turned half round x, its front points to -z, away from the camera at z = 10.
	behind.setWorldTransform(rotateX(180.0f));
	Chain chain;
	chain.add(&a,0,objectVolumeOmniMaterial(1));
	chain.add(&behind,0,objectVolumeOmniMaterial(1));
	chain.add(&b,0,objectVolumeOmniMaterial(1));
	chain.add(&other,0,objectVolumeOmniMaterial(2));
	int dips = render->getNumDips();
	std::vector<int> counts = chain.draw([](ObjectSurface *s) { return s->object->render(0,s); });
	// render() returns how many records it took. The volume facing away has to be counted, so the
	// first run is 3 long; the second material starts a new run of 1.
	EXPECT_EQ(counts,std::vector<int>({ 3, 1 }));
	EXPECT_EQ(render->getNumDips() - dips,2);
	EXPECT_EQ(a.getNumTriangles(0),18);
	EXPECT_EQ(behind.getNumTriangles(0),0);
}

TEST_F(ObjectVolumeOmniTest,SettingsAndPersistence) {
	std::unique_ptr<Node> made(Node::createNode(Node::OBJECT_VOLUME_OMNI));
	ASSERT_NE(made,nullptr);
	EXPECT_STREQ(made->getTypeName(),"ObjectVolumeOmni");
	ObjectVolumeOmni v(2.0f,4.0f,1.0f);
	// The box is the rectangle grown by the radius: 2 / 2 + 1 = 2 in x, 4 / 2 + 1 = 3 in y, and
	// the radius alone in z.
	const BoundBox &box = v.getBoundBox();
	EXPECT_FLOAT_EQ(box.getMax().x,2.0f);
	EXPECT_FLOAT_EQ(box.getMin().y,-3.0f);
	EXPECT_FLOAT_EQ(box.getMax().z,1.0f);
	v.setSize(-1.0f,NAN);
	v.setRadius(-2.0f);
	v.setAttenuation(0.0f);
	EXPECT_EQ(v.getWidth(),0.0f);
	EXPECT_EQ(v.getHeight(),0.0f);
	EXPECT_EQ(v.getRadius(),0.0f);
	EXPECT_FLOAT_EQ(v.getAttenuation(),1e-6f);
	v.setSize(3.0f,5.0f);
	v.setRadius(0.5f);
	v.setAttenuation(4.0f);
	v.setVisibleDistance(20.0f);
	v.setFadeDistance(7.0f);
	v.setFadeAttenuation(3.0f);
	Xml xml("node");
	ASSERT_EQ(v.saveWorld(&xml),1);
	// World, state and clone are chained, so a setting lost in one of the steps shows up as a
	// wrong value in the last copy.
	ObjectVolumeOmni loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	Buffer buffer;
	ASSERT_EQ(loaded.saveState(buffer),1);
	buffer.seekSet(0);
	ObjectVolumeOmni restored;
	ASSERT_EQ(restored.restoreState(buffer),1);
	std::unique_ptr<Node> copy(restored.clone());
	ObjectVolumeOmni *c = static_cast<ObjectVolumeOmni*>(copy.get());
	EXPECT_EQ(c->getWidth(),3.0f);
	EXPECT_EQ(c->getHeight(),5.0f);
	EXPECT_EQ(c->getRadius(),0.5f);
	EXPECT_EQ(c->getAttenuation(),4.0f);
	EXPECT_EQ(c->getVisibleDistance(),20.0f);
	EXPECT_EQ(c->getFadeDistance(),7.0f);
	EXPECT_EQ(c->getFadeAttenuation(),3.0f);
	// The state is seven floats, 28 bytes; the cuts of 0 to 25 bytes each end before the last
	// float is complete.
	for(int size = 0; size < 28; size += 5) {
		Buffer cut;
		cut.write(buffer.getData(),1,size);
		cut.seekSet(0);
		ObjectVolumeOmni target;
		int ret = -1;
		test_common::logOf([&] { ret = target.restoreState(cut); });
		EXPECT_EQ(ret,0) << size;
	}
}

} // namespace
