// The cloth body: settings, building from a mesh, the passes, tearing,
// contacts and the three record forms with their refusals.

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "physics/PhysicsSceneFixture.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "game/Game.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeBox.h"
#include "players/Player.h"

using namespace scene_test;
using test_common::logOf;

namespace {

const float BODY_CLOTH_IFPS = 1.0f / 60.0f;

class ClothTest : public SceneFixture {
	protected:
		void SetUp() override {
			SceneFixture::SetUp();
			loadEmptyWorld();
			saved_physics = engine.physics;
			engine.physics = new Physics();
			engine.game = new Game();
			player = new Player();
			engine.game->setPlayer(player);
		}
		void TearDown() override {
			reset();
			engine.game->setPlayer(nullptr);
			delete player;
			delete engine.game;
			engine.game = nullptr;
			delete engine.physics;
			engine.physics = saved_physics;
			SceneFixture::TearDown();
		}
		
		// (nx + 1) x (ny + 1) vertices in the xy plane at height z, each
		// cell split along its diagonal from (i, j) to (i + 1, j + 1)
		ObjectMeshDynamic *grid(int nx,int ny,float step = 1.0f,float z = 0.0f) {
			ObjectMeshDynamic *object = new ObjectMeshDynamic();
			nodes.push_back(object);
			for(int j = 0; j <= ny; j++) {
				for(int i = 0; i <= nx; i++) {
					object->addVertex(vec3(i * step,j * step,z));
					object->addTexCoord(vec4((float)i,(float)j,0.0f,0.0f));
				}
			}
			for(int j = 0; j < ny; j++) {
				for(int i = 0; i < nx; i++) {
					int a = j * (nx + 1) + i;
					int b = a + 1;
					int c = a + nx + 2;
					int d = a + nx + 1;
					int t[6] = { a, b, c, a, c, d };
					for(int k = 0; k < 6; k++) object->addIndex((unsigned short)t[k]);
				}
			}
			return object;
		}
		BodyCloth *clothOn(ObjectMeshDynamic *object) {
			return new BodyCloth(object);
		}
		void step(BodyCloth *cloth) {
			cloth->update(BODY_CLOTH_IFPS);
			cloth->response(BODY_CLOTH_IFPS);
			cloth->integrate(BODY_CLOTH_IFPS);
		}
		// a cloth read from a world element, bound to an object without linking
		BodyCloth *fromXml(const std::string &inner) {
			ObjectMeshDynamic *object = new ObjectMeshDynamic();
			nodes.push_back(object);
			BodyCloth *cloth = new BodyCloth();
			object->setBody(cloth,0);
			cloth->setObject(object,0);
			Xml xml;
			xml.parse(("<body type=\"BodyCloth\">" + inner + "</body>").c_str());
			EXPECT_EQ(cloth->loadWorld(&xml),1) << inner;
			return cloth;
		}
		
		Physics *saved_physics = nullptr;
		Player *player = nullptr;
};

float massSum(const BodyCloth *cloth) {
	float sum = 0.0f;
	for(int i = 0; i < cloth->getNumParticles(); i++) sum += cloth->getParticleMass(i);
	return sum;
}

}

TEST_F(ClothTest,DefaultsAndClamps) {
	BodyCloth cloth;
	EXPECT_EQ(cloth.getType(),Body::BODY_CLOTH);
	EXPECT_STREQ(cloth.getTypeName(),"BodyCloth");
	EXPECT_EQ(cloth.getCollision(),1);
	EXPECT_EQ(cloth.getCollisionMask(),-1);
	EXPECT_EQ(cloth.getNumIterations(),1);
	EXPECT_EQ(cloth.getDistance(),1e8f);
	EXPECT_EQ(cloth.getMass(),1.0f);
	EXPECT_EQ(cloth.getRadius(),0.5f);
	EXPECT_EQ(cloth.getFriction(),0.5f);
	EXPECT_EQ(cloth.getRestitution(),0.5f);
	EXPECT_EQ(cloth.getLinearThreshold(),1e8f);
	EXPECT_EQ(cloth.getLinearRestitution(),1.0f);
	EXPECT_EQ(cloth.getITransform(),mat4_identity);
	// nothing differs from the defaults: no cloth key
	Xml xml("body");
	cloth.saveWorld(&xml);
	for(const char *key : { "collision_mask", "num_iterations", "distance", "mass", "radius", "rigidity", "friction", "itransform", "particles", "linear", "triangles" }) {
		EXPECT_EQ(xml.isChild(key),0) << key;
	}
	EXPECT_EQ(xml.isArg("collision"),0);
	struct Case { const char *what; std::function<void()> set; std::function<float()> get; float expected; } cases[] = {
		{ "iterations 0", [&] { cloth.setNumIterations(0); }, [&] { return (float)cloth.getNumIterations(); }, 1.0f },
		{ "iterations -3", [&] { cloth.setNumIterations(-3); }, [&] { return (float)cloth.getNumIterations(); }, 1.0f },
		{ "rigidity 2", [&] { cloth.setRigidity(2.0f); }, [&] { return cloth.getRigidity(); }, 1.0f },
		{ "mass -1", [&] { cloth.setMass(-1.0f); }, [&] { return cloth.getMass(); }, 0.0f },
		{ "imass of mass -1", [&] { cloth.setMass(-1.0f); }, [&] { return cloth.getIMass(); }, 0.0f },
		{ "mass 4", [&] { cloth.setMass(4.0f); }, [&] { return cloth.getIMass(); }, 0.25f },
		{ "radius -1", [&] { cloth.setRadius(-1.0f); }, [&] { return cloth.getRadius(); }, 0.0f },
		{ "distance -5", [&] { cloth.setDistance(-5.0f); }, [&] { return cloth.getDistance(); }, 0.0f },
		{ "restitution 3", [&] { cloth.setRestitution(3.0f); }, [&] { return cloth.getRestitution(); }, 1.0f },
		{ "friction -1", [&] { cloth.setFriction(-1.0f); }, [&] { return cloth.getFriction(); }, 0.0f },
		{ "angular restitution -1", [&] { cloth.setAngularRestitution(-1.0f); }, [&] { return cloth.getAngularRestitution(); }, 0.0f },
	};
	for(const Case &c : cases) {
		c.set();
		EXPECT_EQ(c.get(),c.expected) << c.what;
	}
	// a shape is refused and deleted
	std::string log = logOf([&] { cloth.addShape(new ShapeBox(vec3(1.0f))); });
	EXPECT_NE(log.find("BodyCloth::update_shapes(): can't create shape"),std::string::npos);
	EXPECT_EQ(cloth.getNumShapes(),0);
	// the factory makes it by number and name
	std::unique_ptr<Body> made(Body::createBody("BodyCloth"));
	ASSERT_NE(made,nullptr);
	EXPECT_EQ(made->getType(),Body::BODY_CLOTH);
}

TEST_F(ClothTest,GridBuildsParticlesLinksAndMasses) {
	BodyCloth *cloth = clothOn(grid(2,2));
	EXPECT_EQ(cloth->getNumParticles(),9);
	EXPECT_EQ(cloth->getNumLinearJoints(),16);
	EXPECT_EQ(cloth->getNumAngularJoints(),8);
	EXPECT_EQ(cloth->getNumTriangles(),8);
	EXPECT_EQ(cloth->getNumVertex(),9);
	EXPECT_NEAR(massSum(cloth),1.0f,1e-6f);
	// the corner of one triangle gets a sixth of a triangle's share, the
	// centre six triangles' worth
	for(int i = 0; i < 9; i++) EXPECT_GT(cloth->getParticleIMass(i),0.0f);
	// every distinct edge once, with its length
	for(int i = 0; i < cloth->getNumLinearJoints(); i++) {
		const BodyCloth::JointLinear &j = cloth->getLinearJoint(i);
		float l = length(cloth->getParticlePosition(j.p1) - cloth->getParticlePosition(j.p0));
		EXPECT_FLOAT_EQ(j.length,l);
		for(int k = 0; k < i; k++) {
			const BodyCloth::JointLinear &o = cloth->getLinearJoint(k);
			EXPECT_FALSE(o.p0 == j.p0 && o.p1 == j.p1) << i << " " << k;
		}
	}
	// a flat sheet: the two triangles' normals towards their far corners are opposite
	for(int i = 0; i < cloth->getNumAngularJoints(); i++) EXPECT_NEAR(cloth->getAngularJoint(i).angle,3.14159265f,1e-3f);
	// texture coordinates come from the mesh vertices
	EXPECT_EQ(cloth->getVertex(4).texcoord,vec4(1.0f,1.0f,0.0f,0.0f));
	// the same links in the same order when built again
	BodyCloth *again = clothOn(grid(2,2));
	ASSERT_EQ(again->getNumLinearJoints(),cloth->getNumLinearJoints());
	for(int i = 0; i < cloth->getNumLinearJoints(); i++) {
		EXPECT_EQ(again->getLinearJoint(i).p0,cloth->getLinearJoint(i).p0);
		EXPECT_EQ(again->getLinearJoint(i).p1,cloth->getLinearJoint(i).p1);
	}
	for(int i = 0; i < cloth->getNumAngularJoints(); i++) EXPECT_EQ(again->getAngularJoint(i).p2,cloth->getAngularJoint(i).p2);
}

TEST_F(ClothTest,WeldingAndZeroArea) {
	struct Case { float offset; int particles; } cases[] = { { 1e-7f, 3 }, { 1e-5f, 4 } };
	for(const Case &c : cases) {
		ObjectMeshDynamic *object = new ObjectMeshDynamic();
		nodes.push_back(object);
		// two triangles sharing one corner, the second copy of it moved by the offset
		const vec3 p[6] = { vec3(0,0,0), vec3(1,0,0), vec3(0,1,0), vec3(c.offset,c.offset,c.offset), vec3(0,1,0), vec3(1,0,0) };
		for(int i = 0; i < 6; i++) {
			object->addVertex(p[i]);
			object->addIndex((unsigned short)i);
		}
		BodyCloth *cloth = clothOn(object);
		EXPECT_EQ(cloth->getNumParticles(),c.particles) << c.offset;
		// one render vertex per mesh vertex, welded or not
		EXPECT_EQ(cloth->getNumVertex(),6);
		EXPECT_NEAR(massSum(cloth),1.0f,1e-6f);
	}
	// no area at all: every particle the same share instead of a division by zero
	ObjectMeshDynamic *line = new ObjectMeshDynamic();
	nodes.push_back(line);
	const vec3 q[3] = { vec3(0,0,0), vec3(1,0,0), vec3(2,0,0) };
	for(int i = 0; i < 3; i++) {
		line->addVertex(q[i]);
		line->addIndex((unsigned short)i);
	}
	BodyCloth *flat = clothOn(line);
	ASSERT_EQ(flat->getNumParticles(),3);
	for(int i = 0; i < 3; i++) {
		EXPECT_FLOAT_EQ(flat->getParticleMass(i),1.0f / 3.0f);
		EXPECT_TRUE(std::isfinite(flat->getParticleIMass(i)));
	}
	// a degenerate triangle adds no link between welded corners
	ObjectMeshDynamic *collapsed = new ObjectMeshDynamic();
	nodes.push_back(collapsed);
	const vec3 r[3] = { vec3(0,0,0), vec3(0,0,0), vec3(1,0,0) };
	for(int i = 0; i < 3; i++) {
		collapsed->addVertex(r[i]);
		collapsed->addIndex((unsigned short)i);
	}
	BodyCloth *two = clothOn(collapsed);
	EXPECT_EQ(two->getNumParticles(),2);
	EXPECT_EQ(two->getNumLinearJoints(),1);
	EXPECT_EQ(two->getNumAngularJoints(),0);
}

TEST_F(ClothTest,LinearPassClosesTheStretchByRestitution) {
	// two particles 2 apart with a rest length of 1, no gravity effect in a pass
	BodyCloth *cloth = fromXml("<particles num_particles=\"2\">0 0 0 0.5 2 0 0 0.5</particles>"
		"<linear num_linear=\"1\"><indices>0 1</indices><lengths>1</lengths></linear>");
	cloth->setLinearRestitution(0.5f);
	cloth->response(BODY_CLOTH_IFPS);
	// half the stretch closed, a quarter at each end
	EXPECT_NEAR(cloth->getParticlePosition(0).x,0.25f,1e-6f);
	EXPECT_NEAR(cloth->getParticlePosition(1).x,1.75f,1e-6f);
	// one end immovable: all of the correction to the other
	cloth->setParticlePosition(0,vec3_zero);
	cloth->setParticlePosition(1,vec3(2.0f,0.0f,0.0f));
	cloth->setParticleMass(0,0.0f);
	cloth->response(BODY_CLOTH_IFPS);
	EXPECT_EQ(cloth->getParticlePosition(0),vec3_zero);
	EXPECT_NEAR(cloth->getParticlePosition(1).x,1.5f,1e-6f);
	// both ends pinned: never corrected
	cloth->setParticleMass(0,0.5f);
	cloth->setParticlePosition(1,vec3(2.0f,0.0f,0.0f));
	cloth->setParticlePinned(0,1);
	cloth->setParticlePinned(1,1);
	cloth->response(BODY_CLOTH_IFPS);
	EXPECT_EQ(cloth->getParticlePosition(1),vec3(2.0f,0.0f,0.0f));
}

TEST_F(ClothTest,TearingAtTheThreshold) {
	struct Case { float x; int particles; } cases[] = {
		{ 1.5f, 2 },		// stretched by exactly the threshold
		{ 1.75f, 3 },		// beyond it
	};
	for(const Case &c : cases) {
		BodyCloth *cloth = fromXml("<particles num_particles=\"2\">0 0 0 0.5 1 0 0 0.5</particles>"
			"<linear num_linear=\"1\"><indices>0 1</indices><lengths>1</lengths></linear>");
		cloth->setLinearThreshold(0.5f);
		cloth->setLinearRestitution(1e-5f);
		cloth->setParticlePosition(1,vec3(c.x,0.0f,0.0f));
		cloth->response(BODY_CLOTH_IFPS);
		EXPECT_EQ(cloth->getNumParticles(),c.particles) << c.x;
		// a free copy without triangles takes no link
		EXPECT_EQ(cloth->getNumLinearJoints(),c.particles == 2 ? 1 : 0) << c.x;
	}
	// a threshold of 1e8 never tears
	BodyCloth *never = fromXml("<particles num_particles=\"2\">0 0 0 0.5 1 0 0 0.5</particles>"
		"<linear num_linear=\"1\"><indices>0 1</indices><lengths>1</lengths></linear>");
	never->setParticlePosition(1,vec3(1e6f,0.0f,0.0f));
	never->response(BODY_CLOTH_IFPS);
	EXPECT_EQ(never->getNumParticles(),2);
}

TEST_F(ClothTest,TearSplitsTheGridAndDuplicatesEachVertexOnce) {
	BodyCloth *cloth = clothOn(grid(2,2));
	ASSERT_EQ(cloth->getNumParticles(),9);
	// the centre particle and its right neighbour
	int centre = -1;
	int right = -1;
	for(int i = 0; i < 9; i++) {
		if(cloth->getParticlePosition(i) == vec3(1.0f,1.0f,0.0f)) centre = i;
		if(cloth->getParticlePosition(i) == vec3(2.0f,1.0f,0.0f)) right = i;
	}
	ASSERT_GE(centre,0);
	ASSERT_GE(right,0);
	cloth->tear_joint(centre,right);
	EXPECT_EQ(cloth->getNumParticles(),10);
	// the centre's render vertex once, though three triangles moved
	EXPECT_EQ(cloth->getNumVertex(),10);
	int moved = 0;
	for(int t = 0; t < cloth->getNumTriangles(); t++) {
		for(int k = 0; k < 3; k++) {
			if(cloth->getTriangleParticle(t,k) == 9) {
				moved++;
				EXPECT_EQ(cloth->getTriangleVertex(t,k),9);
				// the moved triangles lie left of the plane
				for(int m = 0; m < 3; m++) EXPECT_LE(cloth->getParticlePosition(cloth->getTriangleParticle(t,m)).x,1.0f);
			}
		}
	}
	EXPECT_EQ(moved,3);
	// links rebuilt from the triangles: every triangle edge has a link
	for(int t = 0; t < cloth->getNumTriangles(); t++) {
		for(int k = 0; k < 3; k++) {
			int a = cloth->getTriangleParticle(t,k);
			int b = cloth->getTriangleParticle(t,(k + 1) % 3);
			int found = 0;
			for(int i = 0; i < cloth->getNumLinearJoints(); i++) {
				const BodyCloth::JointLinear &j = cloth->getLinearJoint(i);
				if((j.p0 == a && j.p1 == b) || (j.p0 == b && j.p1 == a)) found = 1;
			}
			EXPECT_TRUE(found) << a << " " << b;
		}
	}
	// the copy's links are no angular links of the torn particle
	for(int i = 0; i < cloth->getNumAngularJoints(); i++) {
		const BodyCloth::JointAngular &j = cloth->getAngularJoint(i);
		EXPECT_TRUE(j.p0 != centre && j.p1 != centre && j.p2 != centre && j.p3 != centre);
	}
}

TEST_F(ClothTest,GravityPinsForcesAndDistance) {
	BodyCloth *cloth = clothOn(grid(1,1));
	cloth->setCollision(0);
	// held as a static pin holds it: pinned and immovable for the links
	cloth->setParticlePinned(0,1);
	cloth->setParticleMass(0,0.0f);
	cloth->addParticleForce(0,vec3(100.0f));
	cloth->addParticleImpulse(0,vec3(100.0f));
	EXPECT_EQ(cloth->getParticleForce(0),vec3_zero);
	EXPECT_EQ(cloth->getParticleVelocity(0),vec3_zero);
	vec3 start = cloth->getParticlePosition(0);
	step(cloth);
	// the pinned particle stays, the others fall; the flag lasts one step
	EXPECT_EQ(cloth->getParticlePosition(0),start);
	EXPECT_LT(cloth->getParticlePosition(2).z,0.0f);
	EXPECT_EQ(cloth->isParticlePinned(0),0);
	// beyond the distance nothing moves, exactly at it neither
	BodyCloth *far = clothOn(grid(1,1,1.0f,10.0f));
	far->setCollision(0);
	float d = far->getObject()->getWorldBoundSphere().distanceValid(vec3_zero);
	for(float distance : { d, d * 0.5f }) {
		far->setDistance(distance);
		vec3 p = far->getParticlePosition(2);
		step(far);
		EXPECT_EQ(far->getParticlePosition(2),p) << distance;
	}
	far->setDistance(d * 2.0f);
	step(far);
	EXPECT_LT(far->getParticlePosition(2).z,10.0f);
	// with no player nothing runs
	engine.game->setPlayer(nullptr);
	vec3 p = far->getParticlePosition(2);
	step(far);
	EXPECT_EQ(far->getParticlePosition(2),p);
	engine.game->setPlayer(player);
}

TEST_F(ClothTest,ContactsPushOutAndAnswerOutOfRange) {
	// a static box under a small cloth falling onto it
	dummy(vec3(0.0f,0.0f,-0.5f),vec3(10.0f,10.0f,1.0f));
	BodyCloth *cloth = clothOn(grid(1,1,1.0f,0.2f));
	cloth->setRadius(0.1f);
	cloth->setRestitution(0.0f);
	refresh();
	for(int i = 0; i < 60; i++) step(cloth);
	// resting on the top face within the radius
	for(int i = 0; i < cloth->getNumParticles(); i++) {
		EXPECT_NEAR(cloth->getParticlePosition(i).z,0.1f,0.05f) << i;
	}
	ASSERT_GT(cloth->getNumContacts(),0);
	EXPECT_GT(cloth->getContactNormal(0).z,0.9f);
	EXPECT_NE(cloth->getContactShape1(0),nullptr);
	EXPECT_EQ(cloth->getContactShape0(0),nullptr);
	EXPECT_EQ(cloth->getContactID(0),0);
	// out of range: zeros and nulls, as a body answers
	for(int num : { -1, cloth->getNumContacts() }) {
		EXPECT_EQ(cloth->getContactPoint(num),vec3_zero);
		EXPECT_EQ(cloth->getContactDepth(num),0.0f);
		EXPECT_EQ(cloth->getContactBody1(num),nullptr);
		EXPECT_EQ(cloth->getContactObject(num),nullptr);
		EXPECT_EQ(cloth->getContactSurface(num),0);
	}
	cloth->clear();
	EXPECT_EQ(cloth->getNumContacts(),0);
}

TEST_F(ClothTest,MeshRefreshWritesTheParticles) {
	ObjectMeshDynamic *object = grid(2,2);
	BodyCloth *cloth = clothOn(object);
	cloth->setParticlePosition(4,vec3(1.0f,1.0f,0.5f));
	cloth->updateMesh();
	EXPECT_EQ(cloth->getNumUpdates(),1);
	ASSERT_EQ(object->getNumVertex(),9);
	EXPECT_EQ(object->getNumIndices(),24);
	EXPECT_NEAR(object->getVertex(4).z,0.5f,1e-6f);
	// the word after the normal carries the position's z
	EXPECT_NEAR(object->getVertexArray()[4].normal.v[3],0.5f,1e-6f);
	// the corner's two faces lean towards the raised centre, their unit
	// normals (within the fast root's error) added unnormalised
	EXPECT_NEAR(object->getNormal(0).z,2.0f / sqrtf(1.25f),5e-3f);
	EXPECT_NEAR(object->getNormal(0).y,-0.5f / sqrtf(1.25f),5e-3f);
	EXPECT_NEAR(object->getNormal(0).x,-0.5f / sqrtf(1.25f),5e-3f);
	EXPECT_NEAR(object->getBoundBox().getMax().z,0.5f,1e-5f);
	// without a player: no refresh
	engine.game->setPlayer(nullptr);
	cloth->updateMesh();
	EXPECT_EQ(cloth->getNumUpdates(),1);
	engine.game->setPlayer(player);
}

TEST_F(ClothTest,RecordsRoundTrip) {
	BodyCloth *cloth = clothOn(grid(2,2));
	cloth->setMass(3.0f);
	cloth->setRadius(0.25f);
	cloth->setLinearThreshold(0.75f);
	cloth->setCollision(0);
	cloth->tear_joint(4,5);
	cloth->setParticleVelocity(2,vec3(1.0f,2.0f,3.0f));
	
	auto same = [&](const BodyCloth *b) {
		EXPECT_EQ(b->getMass(),3.0f);
		EXPECT_EQ(b->getRadius(),0.25f);
		EXPECT_EQ(b->getLinearThreshold(),0.75f);
		EXPECT_EQ(b->getCollision(),0);
		ASSERT_EQ(b->getNumParticles(),cloth->getNumParticles());
		for(int i = 0; i < b->getNumParticles(); i++) {
			EXPECT_EQ(b->getParticlePosition(i),cloth->getParticlePosition(i));
			EXPECT_EQ(b->getParticleMass(i),cloth->getParticleMass(i));
			EXPECT_EQ(b->isParticlePinned(i),0);
			EXPECT_EQ(b->getParticleForce(i),vec3_zero);
		}
		ASSERT_EQ(b->getNumLinearJoints(),cloth->getNumLinearJoints());
		for(int i = 0; i < b->getNumLinearJoints(); i++) {
			EXPECT_EQ(b->getLinearJoint(i).p0,cloth->getLinearJoint(i).p0);
			EXPECT_EQ(b->getLinearJoint(i).length,cloth->getLinearJoint(i).length);
		}
		ASSERT_EQ(b->getNumAngularJoints(),cloth->getNumAngularJoints());
		for(int i = 0; i < b->getNumAngularJoints(); i++) EXPECT_EQ(b->getAngularJoint(i).p3,cloth->getAngularJoint(i).p3);
		ASSERT_EQ(b->getNumVertex(),cloth->getNumVertex());
		for(int i = 0; i < b->getNumVertex(); i++) EXPECT_EQ(b->getVertex(i).texcoord,cloth->getVertex(i).texcoord);
		ASSERT_EQ(b->getNumTriangles(),cloth->getNumTriangles());
		for(int t = 0; t < b->getNumTriangles(); t++) {
			for(int k = 0; k < 3; k++) {
				EXPECT_EQ(b->getTriangleParticle(t,k),cloth->getTriangleParticle(t,k));
				EXPECT_EQ(b->getTriangleVertex(t,k),cloth->getTriangleVertex(t,k));
			}
		}
	};
	
	// world element, read back without rebuilding from the mesh
	Xml xml("body");
	xml.setArg("type","BodyCloth");
	ASSERT_EQ(cloth->saveWorld(&xml),1);
	BodyCloth loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	same(&loaded);
	
	// state, with the velocities, ending right after the record
	Buffer state;
	ASSERT_EQ(cloth->saveState(state),1);
	state.writeInt(12345);
	state.seekSet(0);
	BodyCloth restored;
	ASSERT_EQ(restored.restoreState(state),1);
	same(&restored);
	EXPECT_EQ(restored.getParticleVelocity(2),vec3(1.0f,2.0f,3.0f));
	EXPECT_EQ(state.readInt(),12345);
	
	// scene snapshot likewise
	Buffer scene_buffer;
	ASSERT_EQ(cloth->saveScene(scene_buffer),1);
	scene_buffer.writeInt(777);
	scene_buffer.seekSet(0);
	BodyCloth snapshot;
	snapshot.setMass(3.0f);
	snapshot.setRadius(0.25f);
	snapshot.setLinearThreshold(0.75f);
	snapshot.setCollision(0);
	ASSERT_EQ(snapshot.restoreScene(scene_buffer),1);
	same(&snapshot);
	EXPECT_EQ(scene_buffer.readInt(),777);
	
	// a copy and a clone carry everything
	BodyCloth copied;
	cloth->copy(&copied);
	same(&copied);
	std::unique_ptr<Body> cloned(cloth->clone(nullptr));
	same(static_cast<BodyCloth*>(cloned.get()));
	
	// a "linear" element without "lengths" is not read
	BodyCloth partial;
	Xml part;
	part.parse("<body type=\"BodyCloth\"><particles num_particles=\"2\">0 0 0 1 1 0 0 1</particles><linear num_linear=\"1\"><indices>0 1</indices></linear></body>");
	ASSERT_EQ(partial.loadWorld(&part),1);
	EXPECT_EQ(partial.getNumParticles(),2);
	EXPECT_EQ(partial.getNumLinearJoints(),0);
}

TEST_F(ClothTest,BadRecordsAreRefusedAndLeaveTheClothEmpty) {
	struct Case { const char *what; const char *inner; } cases[] = {
		{ "triangle particle 70000", "<particles num_particles=\"3\">0 0 0 1 1 0 0 1 0 1 0 1</particles><vertex num_vertex=\"3\">0 0 0 0 0 0 0 0 0 0 0 0</vertex>"
			"<triangles num_triangles=\"1\">0 1 70000 0 1 2</triangles>" },
		{ "triangle vertex past the vertices", "<particles num_particles=\"3\">0 0 0 1 1 0 0 1 0 1 0 1</particles>"
			"<triangles num_triangles=\"1\">0 1 2 0 1 2</triangles>" },
		{ "link index -1", "<particles num_particles=\"2\">0 0 0 1 1 0 0 1</particles><linear num_linear=\"1\"><indices>-1 1</indices><lengths>1</lengths></linear>" },
		{ "angular index 2 of 2", "<particles num_particles=\"2\">0 0 0 1 1 0 0 1</particles><angular num_angular=\"1\"><indices>0 1 1 2</indices><angles>0</angles></angular>" },
		{ "num_particles 10^9", "<particles num_particles=\"1000000000\">0 0 0 1</particles>" },
		{ "num_particles -1", "<particles num_particles=\"-1\"></particles>" },
		{ "more particles than the text", "<particles num_particles=\"3\">0 0 0 1</particles>" },
		{ "65537 vertices", "<vertex num_vertex=\"65537\">0 0 0 0</vertex>" },
	};
	for(const Case &c : cases) {
		Xml xml;
		xml.parse((std::string("<body type=\"BodyCloth\">") + c.inner + "</body>").c_str());
		BodyCloth cloth;
		std::string log = logOf([&] { EXPECT_EQ(cloth.loadWorld(&xml),0) << c.what; });
		EXPECT_NE(log.find("BodyCloth::loadWorld(): bad cloth data"),std::string::npos) << c.what << log;
		EXPECT_EQ(cloth.getNumParticles(),0) << c.what;
		EXPECT_EQ(cloth.getNumTriangles(),0) << c.what;
		EXPECT_EQ(cloth.getNumLinearJoints(),0) << c.what;
	}
	// streams: a count of 10^9 or -1, a bad index and a cut record
	BodyCloth good;
	good.addParticle(vec3_zero,1.0f);
	good.addParticle(vec3(1.0f,0.0f,0.0f),1.0f);
	good.addParticle(vec3(0.0f,1.0f,0.0f),1.0f);
	good.addTriangle(0,1,2);
	Buffer base;
	ASSERT_EQ(good.saveState(base),1);
	int size = base.getSize();
	std::vector<unsigned char> bytes(size);
	base.seekSet(0);
	base.read(bytes.data(),1,size);
	// the particle count sits after 1 + 4 + 4 + 40 + 64 bytes
	const int count_at = 1 + 4 + 4 + 40 + 64;
	struct StreamCase { const char *what; int at; int value; int cut; } streams[] = {
		{ "num_particles 10^9", count_at, 1000000000, 0 },
		{ "num_particles -1", count_at, -1, 0 },
		// after the particles, no links, three texture coordinates: the third corner
		{ "triangle particle 3 of 3", count_at + 4 + 3 * 40 + 4 + 4 + 4 + 3 * 16 + 4 + 4, 3, 0 },
		{ "cut in the particles", 0, 0, count_at + 10 },
	};
	for(const StreamCase &c : streams) {
		std::vector<unsigned char> b = bytes;
		if(c.cut) b.resize(c.cut);
		else if(strstr(c.what,"triangle")) {
			unsigned short v = (unsigned short)c.value;
			memcpy(&b[c.at],&v,2);
		} else memcpy(&b[c.at],&c.value,4);
		Buffer stream;
		stream.write(b.data(),1,(unsigned int)b.size());
		stream.seekSet(0);
		BodyCloth cloth;
		cloth.addParticle(vec3_zero,1.0f);
		std::string log = logOf([&] { EXPECT_EQ(cloth.restoreState(stream),0) << c.what; });
		EXPECT_NE(log.find("BodyCloth::restoreState(): bad cloth data"),std::string::npos) << c.what;
		EXPECT_EQ(cloth.getNumParticles(),0) << c.what;
	}
}

TEST_F(ClothTest,AngularPassTurnsTheBendTowardsTheRestAngle) {
	// two triangles on the edge 0-1, the far corners 2 and 3 on either side;
	// flat at rest, then corner 3 lifted
	BodyCloth *cloth = fromXml("<particles num_particles=\"4\">0 0 0 1 1 0 0 1 0.5 1 0 1 0.5 -1 0 1</particles>"
		"<angular num_angular=\"1\"><indices>0 1 2 3</indices><angles>3.14159274</angles></angular>");
	cloth->setAngularRestitution(0.5f);
	auto angle = [&]() {
		vec3 e = cloth->getParticlePosition(1) - cloth->getParticlePosition(0);
		vec3 n1 = normalize(cross(e,cloth->getParticlePosition(2) - cloth->getParticlePosition(0)));
		vec3 n2 = normalize(cross(e,cloth->getParticlePosition(3) - cloth->getParticlePosition(0)));
		return acosf(std::max(-1.0f,std::min(1.0f,dot(n1,n2))));
	};
	// flat: nothing to correct
	cloth->response(BODY_CLOTH_IFPS);
	EXPECT_EQ(cloth->getParticlePosition(3),vec3(0.5f,-1.0f,0.0f));
	cloth->setParticlePosition(3,vec3(0.5f,-1.0f,0.5f));
	float before = angle();
	cloth->response(BODY_CLOTH_IFPS);
	float after = angle();
	EXPECT_GT(after,before);
	EXPECT_LT(after,3.14159274f);
}
