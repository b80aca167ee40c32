// Projected volumes on the do-nothing back end: the slice count and growth,
// clamped settings, bounds along the shaft, slices facing the camera that
// scroll with the game time, runs drawn in one call, and persistence.

#include <memory>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "game/Game.h"
#include "mesh/MeshDynamic.h"
#include "objects/volumes/ObjectVolumeProj.h"
#include "render/renderer/RenderRenderer.h"
#include "math/Transform.h"
#include "common/LogCapture.h"
#include "objects/ObjectMeshFixture.h"

using namespace objects_test;

namespace {

// Checks how projected volumes build a shaft of growing, camera-facing slices. The slice count and
// growth come from static functions and are tested as plain numbers; the drawing tests set the
// camera, render a Chain record and read the slices back from the named dynamic mesh, four
// vertices to a slice. Scrolling depends on the time of the Game that engine.game points to, so
// those tests install a local one and take it out before it goes out of scope.
class ObjectVolumeProjTest : public ObjectMeshFixture {
	protected:
		void camera(const vec3 &eye) {
			ASSERT_NE(render->getRenderer(),nullptr);
			// The target is half way up a shaft of radius 1 along z. With z as the up vector the
			// eye has to stay off that axis, or the view has no defined roll.
			render->getRenderer()->setModelview(lookAt(eye,vec3(0.0f,0.0f,0.5f),vec3(0.0f,0.0f,1.0f)));
		}
		// Has to use the name and mode the volume draws with, so that the manager hands back the
		// mesh render() filled. keep owns the handle, and the pointer is good while it does.
		MeshDynamic *mesh() {
			keep = manager->createMeshDynamic(1,"object_volume_proj");
			return keep.get();
		}
		// the handle goes before the manager does
		void TearDown() override {
			keep = RenderManagedPtr<MeshDynamic>();
			ObjectMeshFixture::TearDown();
		}
		RenderManagedPtr<MeshDynamic> keep;
};

Material *objectVolumeProjMaterial(int n) { return reinterpret_cast<Material*>((size_t)(0x1000 * n)); }

TEST_F(ObjectVolumeProjTest,SlicesAndClamps) {
	// The growth is 1 + step * tan(fov / 2): 1 + 0.2 * 0.57735 = 1.11547 for 60 degrees.
	EXPECT_NEAR(ObjectVolumeProj::getGrowth(0.2f,60.0f),1.11547f,1e-5f);
	// A radius of 0 gives no slices. A narrow shaft grows slowly: at 10 degrees and step 0.1 each
	// slice is less than 1 % larger than the last, so a huge radius runs into the cap of 1024.
	struct Case { float size, radius, fov, step; int n; } cases[] = {
		{ 0.01f, 1.0f, 60.0f, 0.2f, 37 },
		{ 0.01f, 0.0f, 60.0f, 0.2f, 0 },
		{ 0.001f, 1e9f, 90.0f, 0.1f, 289 },
		{ 0.001f, 1e9f, 10.0f, 0.1f, 1024 },
	};
	for(const Case &c : cases) EXPECT_EQ(ObjectVolumeProj::getNumSlices(c.size,c.radius,c.fov,c.step),c.n) << c.radius;
	ObjectVolumeProj v;
	// The angle is held within 10 and 90 degrees and the step within 0.1 and 1; NaN ends at the
	// lower bound.
	v.setFov(120.0f);
	EXPECT_EQ(v.getFov(),90.0f);
	v.setFov(1.0f);
	EXPECT_EQ(v.getFov(),10.0f);
	v.setStep(0.01f);
	EXPECT_FLOAT_EQ(v.getStep(),0.1f);
	v.setStep(5.0f);
	EXPECT_EQ(v.getStep(),1.0f);
	v.setSize(0.0f);
	EXPECT_FLOAT_EQ(v.getSize(),0.001f);
	v.setRadius(-1.0f);
	EXPECT_EQ(v.getRadius(),0.0f);
	v.setFov(NAN);
	EXPECT_EQ(v.getFov(),10.0f);
}

TEST_F(ObjectVolumeProjTest,BoundsFollowTheShaft) {
	ObjectVolumeProj v(0.01f,1.0f,60.0f);
	const BoundBox &box = v.getBoundBox();
	// the slices reach past the radius by at most one slice
	EXPECT_GT(box.getMax().z,1.0f);
	EXPECT_LT(box.getMax().z,1.3f);
	EXPECT_FLOAT_EQ(box.getMin().z,-0.01f);
	EXPECT_GT(box.getMax().x,0.05f);
	EXPECT_FLOAT_EQ(box.getMax().x,-box.getMin().x);
	// With a radius of 0 there are no slices, and the box falls back to the size alone.
	ObjectVolumeProj empty(0.5f,0.0f,60.0f);
	EXPECT_FLOAT_EQ(empty.getBoundBox().getMax().z,0.5f);
}

TEST_F(ObjectVolumeProjTest,SlicesFaceTheCameraAndScroll) {
	camera(vec3(10.0f,0.0f,0.5f));
	ObjectVolumeProj v(0.01f,1.0f,60.0f);
	v.setWorldTransform(mat4_identity);
	Chain chain;
	chain.add(&v,0,objectVolumeProjMaterial(1));
	EXPECT_EQ(v.render(0,chain.records[0]),1);
	MeshDynamic *m = mesh();
	ASSERT_NE(m,nullptr);
	EXPECT_EQ(m->getVertexSize(),32);
	int slices = m->getNumVertex() / 4;
	EXPECT_GT(slices,20);
	EXPECT_LE(slices,37);
	EXPECT_EQ(v.getNumTriangles(0),slices * 2);
	const ObjectVolumeProj::Vertex *vertex = (const ObjectVolumeProj::Vertex*)m->getVertex();
	// every slice faces the camera: its corners lie across the view line
	std::vector<float> still;
	// Must be the same point as the camera above, since the view lines are worked out from it.
	vec3 eye(10.0f,0.0f,0.5f);
	for(int i = 0; i < slices; i++) {
		vec3 corner[4];
		for(int j = 0; j < 4; j++) corner[j] = vec3(vertex[i * 4 + j].xyz[0],vertex[i * 4 + j].xyz[1],vertex[i * 4 + j].xyz[2]);
		vec3 centre = (corner[0] + corner[1] + corner[2] + corner[3]) * 0.25f;
		vec3 view = eye - centre;
		view = view * (1.0f / view.length());
		// The allowed error grows with the slice, because slices near the far end are many times
		// larger than the first; the constant covers the tiny ones.
		for(int j = 0; j < 4; j++) EXPECT_NEAR(dot(corner[j] - centre,view),0.0f,1e-3f * (corner[j] - centre).length() + 1e-6f) << i;
		EXPECT_NEAR(centre.x,0.0f,1e-5f);
		EXPECT_FLOAT_EQ(vertex[i * 4].xyz[3],1.0f);
		EXPECT_GE(vertex[i * 4].texcoord[2],0.0f);
		EXPECT_LE(vertex[i * 4].texcoord[2],1.0f);
		// This component holds the size of the slice, so the first one equals the size given to
		// the constructor.
		still.push_back(vertex[i * 4].texcoord[3]);
	}
	EXPECT_FLOAT_EQ(still[0],0.01f);
	// half a slice spacing of scrolling makes every slice larger
	Game game;
	// The volume reads its time through this pointer. The Game is a local, so the pointer has to
	// be cleared before the test returns.
	engine.game = &game;
	// Scrolling moves velocity / slice count spacings a second: 37 / 37 * 0.5 is half a spacing,
	// which puts the first slice between the old first and second sizes.
	v.setVelocity(37.0f);
	game.setTime(0.5f);
	v.render(0,chain.records[0]);
	// The vertices were rebuilt by the second render(), so their address is asked for again.
	vertex = (const ObjectVolumeProj::Vertex*)m->getVertex();
	EXPECT_GT(vertex[0].texcoord[3],still[0]);
	EXPECT_LT(vertex[0].texcoord[3],still[1]);
	engine.game = nullptr;
}

/* With a velocity of one slice count a second the slices scroll through one
 * spacing a second: after long uptimes of whole seconds they stand as they
 * do at the same fraction of a second.
 */
TEST_F(ObjectVolumeProjTest,ScrollKeepsItsPhaseAfterLongUptimes) {
	camera(vec3(10.0f,0.0f,0.5f));
	ObjectVolumeProj v(0.01f,1.0f,60.0f);
	v.setWorldTransform(mat4_identity);
	v.setVelocity((float)ObjectVolumeProj::getNumSlices(0.01f,1.0f,60.0f,v.getStep()));
	Game game;
	engine.game = &game;
	// Gives the size of the first slice at a time, which stands for the scroll phase: over one
	// spacing it grows from 0.01 to about 0.01115.
	auto first = [&](double time) {
		game.setTime(time);
		Chain chain;
		chain.add(&v,0,objectVolumeProjMaterial(1));
		v.render(0,chain.records[0]);
		return ((const ObjectVolumeProj::Vertex*)mesh()->getVertex())[0].texcoord[3];
	};
	float expected = first(0.3);
	// The phase has to be reduced in double. As a float 864000.3 becomes 864000.3125, an error of
	// 0.0125 spacings or about 1.4e-5 in size, far over the tolerance of 2e-7.
	for(double uptime : { 36000.0, 131072.0, 864000.0 }) {
		EXPECT_NEAR(first(uptime + 0.3),expected,2e-7f) << uptime;
	}
	engine.game = nullptr;
}

TEST_F(ObjectVolumeProjTest,RunsDrawOnceAndFadedAddNothing) {
	camera(vec3(10.0f,0.0f,0.5f));
	ObjectVolumeProj a, b, faded;
	// The fade ends at 1 + 1 = 2, much nearer than the camera. The volume still counts in the run
	// of 3, or the run would break at it.
	faded.setVisibleDistance(1.0f);
	faded.setFadeDistance(1.0f);
	for(ObjectVolumeProj *v : { &a, &b, &faded }) v->setWorldTransform(mat4_identity);
	Chain chain;
	chain.add(&a,0,objectVolumeProjMaterial(1));
	chain.add(&faded,0,objectVolumeProjMaterial(1));
	chain.add(&b,0,objectVolumeProjMaterial(1));
	int dips = render->getNumDips();
	EXPECT_EQ(chain.draw([](ObjectSurface *s) { return s->object->render(0,s); }),std::vector<int>({ 3 }));
	EXPECT_EQ(render->getNumDips() - dips,1);
	// A slice has four vertices and two triangles, hence two vertices a triangle.
	EXPECT_EQ(mesh()->getNumVertex(),a.getNumTriangles(0) * 2 + b.getNumTriangles(0) * 2);
	EXPECT_EQ(faded.getNumTriangles(0),0);
}

TEST_F(ObjectVolumeProjTest,Persistence) {
	std::unique_ptr<Node> made(Node::createNode("ObjectVolumeProj"));
	ASSERT_NE(made,nullptr);
	EXPECT_EQ(made->getType(),Node::OBJECT_VOLUME_PROJ);
	ObjectVolumeProj v(0.05f,3.0f,45.0f);
	v.setStep(0.5f);
	v.setVelocity(2.0f);
	v.setRotation(90.0f);
	v.setVisibleDistance(30.0f);
	v.setFadeDistance(5.0f);
	v.setFadeAttenuation(1.5f);
	Xml xml("node");
	ASSERT_EQ(v.saveWorld(&xml),1);
	ObjectVolumeProj loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	Buffer buffer;
	ASSERT_EQ(loaded.saveState(buffer),1);
	buffer.seekSet(0);
	ObjectVolumeProj restored;
	ASSERT_EQ(restored.restoreState(buffer),1);
	std::unique_ptr<Node> copy(restored.clone());
	ObjectVolumeProj *c = static_cast<ObjectVolumeProj*>(copy.get());
	const float got[9] = { c->getSize(), c->getRadius(), c->getFov(), c->getStep(), c->getVelocity(), c->getRotation(),
		c->getVisibleDistance(), c->getFadeDistance(), c->getFadeAttenuation() };
	// The nine values differ from one another, so two settings swapped on the way would be noticed
	// as well as a lost one.
	const float expected[9] = { 0.05f, 3.0f, 45.0f, 0.5f, 2.0f, 90.0f, 30.0f, 5.0f, 1.5f };
	for(int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(got[i],expected[i]) << i;
	Buffer cut;
	// Nine floats need 36 bytes; 20 hold five of them.
	cut.write(buffer.getData(),1,20);
	cut.seekSet(0);
	int ret = -1;
	test_common::logOf([&] { ret = restored.restoreState(cut); });
	EXPECT_EQ(ret,0);
}

} // namespace
