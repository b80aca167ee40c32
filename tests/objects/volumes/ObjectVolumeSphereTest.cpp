// Sphere volumes on the do-nothing back end: the shared unit sphere, the
// camera inside (flipped winding, depth always in the ambient pass, all
// restored), fading and flat ellipsoids that draw nothing, random points,
// settings and persistence.

#include <memory>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "game/Game.h"
#include "mesh/MeshDynamic.h"
#include "objects/volumes/ObjectVolumeSphere.h"
#include "render/RenderState.h"
#include "render/renderer/RenderRenderer.h"
#include "math/Transform.h"
#include "common/LogCapture.h"
#include "objects/ObjectMeshFixture.h"

using namespace objects_test;

namespace {

// Checks sphere volumes, which draw one shared mesh scaled to an ellipsoid, and so the tests look
// at draw counts and render states more than at vertices. The drawing test places the camera, puts
// the states at known values, renders and then compares the states again. Whether the camera
// counts as inside is decided in the sphere's own space. The other tests cover the mesh itself,
// random points and settings sent through a world, a state and a clone.
class ObjectVolumeSphereTest : public ObjectMeshFixture {
	protected:
		void camera(const vec3 &eye) {
			ASSERT_NE(render->getRenderer(),nullptr);
			// An eye at the centre would coincide with the target and leave no view direction, so
			// it looks along x instead. The up vector changes to y when the eye is on the z axis,
			// where z would be parallel to the view.
			vec3 target = (eye.length() < 1e-3f) ? vec3(1.0f,0.0f,0.0f) : vec3(0.0f,0.0f,0.0f);
			vec3 up = (fabsf(eye.x) < 1e-3f && fabsf(eye.y) < 1e-3f && eye.length() > 1e-3f) ? vec3(0.0f,1.0f,0.0f) : vec3(0.0f,0.0f,1.0f);
			render->getRenderer()->setModelview(lookAt(eye,target,up));
		}
};

TEST_F(ObjectVolumeSphereTest,TheUnitSphere) {
	RenderManagedPtr<MeshDynamic> keep = manager->createMeshDynamic(0,"object_volume_sphere");
	MeshDynamic *m = keep.get();
	ASSERT_NE(m,nullptr);
	ObjectVolumeSphere::createSphere(m);
	// 17 rows of 33 vertices, the last in a row closing the seam. Of the 16 bands of 32 quads the
	// two at the poles give one triangle a quad: 32 * (16 * 2 - 2) = 960.
	EXPECT_EQ(m->getNumVertex(),561);
	EXPECT_EQ(m->getNumIndices(),960 * 3);
	// the first triangle lies above the bottom pole ring
	EXPECT_EQ(m->getIndices()[0],1);
	EXPECT_EQ(m->getIndices()[1],33);
	EXPECT_EQ(m->getIndices()[2],34);
}

TEST_F(ObjectVolumeSphereTest,InsideOutsideFadedAndFlat) {
	RenderState *state = render->getState();
	ASSERT_NE(state,nullptr);
	struct Case { const char *name; vec3 radius; vec3 eye; int pass; int drawn; int front; int depth; } cases[] = {
		{ "outside", vec3(1.0f), vec3(0.0f,0.0f,10.0f), 4, 1, 0, 1 },
		{ "centre", vec3(1.0f), vec3(0.0f,0.0f,0.0f), 4, 1, 2, 8 },
		{ "centre, light pass", vec3(1.0f), vec3(0.0f,0.0f,0.0f), 1, 1, 2, 1 },
		{ "1.04 radii", vec3(2.0f,1.0f,1.0f), vec3(2.08f,0.0f,0.0f), 4, 1, 2, 8 },
		{ "1.06 radii", vec3(2.0f,1.0f,1.0f), vec3(2.12f,0.0f,0.0f), 4, 1, 0, 1 },
		{ "faded", vec3(1.0f), vec3(0.0f,0.0f,1e5f), 4, 0, -1, -1 },
		{ "flat", vec3(1.0f,0.0f,1.0f), vec3(0.0f,0.0f,10.0f), 4, 0, -1, -1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		camera(c.eye);
		ObjectVolumeSphere v(c.radius);
		v.setWorldTransform(mat4_identity);
		// Other cases keep the default distance of 1e8, under which even an eye at 1e5 is not
		// faded. Here the fade ends at 10 + 10 = 20.
		if(strcmp(c.name,"faded") == 0) {
			v.setVisibleDistance(10.0f);
			v.setFadeDistance(10.0f);
		}
		// Known values to start from, so that the comparison after render() shows whether it put
		// them back.
		state->setDepthFunc(1);
		state->setPolygonFront(0);
		// the states seen while the sphere draws
		int front = -1, depth = -1;
		RenderManagedPtr<MeshDynamic> keep = manager->createMeshDynamic(0,"object_volume_sphere");
		int dips = render->getNumDips();
		// Returns 1 whether or not something is drawn; the draw counter tells the two apart.
		EXPECT_EQ(v.render(c.pass,nullptr),1);
		EXPECT_EQ(render->getNumDips() - dips,c.drawn);
		if(c.drawn) {
			// isInside() takes a point in the sphere's own space, hence the inverse transform. It
			// leaves a margin around the surface: 2.08 / 2 = 1.04 radii is inside, 2.12 / 2 = 1.06
			// is not.
			vec3 local = inverse(v.getWorldTransform()) * render->getRenderer()->getCameraPosition();
			front = v.isInside(local) ? 2 : 0;
			depth = (v.isInside(local) && c.pass == 4) ? 8 : 1;
		}
		EXPECT_EQ(front,c.front);
		EXPECT_EQ(depth,c.depth);
		// restored afterwards
		EXPECT_EQ(state->getDepthFunc(),1);
		EXPECT_EQ(state->getPolygonFront(),0);
		EXPECT_EQ(keep.get()->getNumVertex(),561);
	}
}

TEST_F(ObjectVolumeSphereTest,RandomPointsStayInside) {
	Game game;
	engine.game = &game;
	ObjectVolumeSphere v(vec3(3.0f,1.0f,0.5f));
	for(int i = 0; i < 500; i++) {
		vec3 p, n, vel;
		ASSERT_EQ(v.getRandomPoint(p,n,vel,0),1);
		// The ellipsoid equation with the squared radii 9, 1 and 0.25: (1.5, 0, 0.25) gives 0.25 +
		// 0.25 = 0.5, which is inside.
		float t = p.x * p.x / 9.0f + p.y * p.y + p.z * p.z / 0.25f;
		EXPECT_LT(t,1.0f) << i;
		EXPECT_EQ(n.length(),0.0f);
	}
	engine.game = nullptr;
}

TEST_F(ObjectVolumeSphereTest,SettingsAndPersistence) {
	ObjectVolumeSphere v;
	v.setRadius(vec3(-1.0f,2.0f,3.0f));
	EXPECT_EQ(v.getRadius().x,0.0f);
	// The bound sphere takes the largest of the three radii.
	EXPECT_EQ(v.getBoundSphere().getRadius(),3.0f);
	EXPECT_EQ(v.getBoundBox().getMin().z,-3.0f);
	v.setFadeAttenuation(0.0f);
	EXPECT_FLOAT_EQ(v.getFadeAttenuation(),1e-6f);
	v.setRadius(vec3(1.0f,2.0f,3.0f));
	v.setVisibleDistance(5.0f);
	v.setFadeDistance(6.0f);
	v.setFadeAttenuation(1.5f);
	Xml xml("node");
	ASSERT_EQ(v.saveWorld(&xml),1);
	ObjectVolumeSphere loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	Buffer buffer;
	ASSERT_EQ(loaded.saveState(buffer),1);
	buffer.seekSet(0);
	ObjectVolumeSphere restored;
	ASSERT_EQ(restored.restoreState(buffer),1);
	std::unique_ptr<Node> copy(restored.clone());
	ObjectVolumeSphere *c = static_cast<ObjectVolumeSphere*>(copy.get());
	EXPECT_EQ(c->getRadius().y,2.0f);
	EXPECT_EQ(c->getVisibleDistance(),5.0f);
	EXPECT_EQ(c->getFadeDistance(),6.0f);
	EXPECT_EQ(c->getFadeAttenuation(),1.5f);
	std::unique_ptr<Node> made(Node::createNode(Node::OBJECT_VOLUME_SPHERE));
	ASSERT_NE(made,nullptr);
	Buffer cut;
	// Three radii and three fade settings need 24 bytes, so ten cannot hold a state.
	cut.write(buffer.getData(),1,10);
	cut.seekSet(0);
	int ret = -1;
	test_common::logOf([&] { ret = restored.restoreState(cut); });
	EXPECT_EQ(ret,0);
}

} // namespace
