// The pin joint on a ragdoll holder with a skinned mesh: particles bind to
// the nearest coordinate vertex within the threshold, follow the skin as
// immovable particles, and bindings outside the skin are skipped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/ObjectMeshFixture.h"

#include "mesh/MeshSkinned.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/bodies/BodyRagDoll.h"
#include "physics/joints/JointPin.h"
#include "players/Player.h"

using namespace objects_test;

namespace {

class PinSkinTest : public ObjectMeshFixture {
	protected:
		// one bone holding a unit box of vertices
		std::string writeBox() {
			MeshSkinned mesh;
			mesh.addBone("root",-1);
			MeshSkinned::Frame frame;
			frame.position = vec4(0.0f,0.0f,0.0f,1.0f);
			mesh.addFrame(&frame);
			std::vector<MeshSkinned::Vertex> v;
			for(int c = 0; c < 9; c++) {
				MeshSkinned::Vertex vertex;
				vertex.position = vec3((float)(c & 1),(float)((c >> 1) & 1),(float)((c >> 2) & 1));
				vertex.normal = vec3(0,0,1);
				vertex.texcoord = vec4(0,0,0,0);
				vertex.num_weights = 1;
				vertex.weights[0].bone = 0;
				vertex.weights[0].weight = 1.0f;
				v.push_back(vertex);
			}
			mesh.addTriangleSurface("box",v.data(),(int)v.size(),0);
			std::string p = path("box.smesh");
			EXPECT_EQ(mesh.save(p.c_str()),1);
			return p;
		}
};

}

TEST_F(PinSkinTest,ParticlesBindToTheSkinWithinTheThreshold) {
	std::string name = writeBox();
	ObjectMeshSkinned *skinned = new ObjectMeshSkinned(name.c_str());
	ASSERT_NE(skinned->getMesh(),nullptr);
	BodyRagDoll *ragdoll = new BodyRagDoll(skinned);
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	BodyCloth *cloth = new BodyCloth();
	// one particle on a corner of the box, one 0.05 beside it, one far
	cloth->addParticle(vec3(0.0f,0.0f,0.0f),1.0f);
	cloth->addParticle(vec3(0.05f,0.0f,0.0f),1.0f);
	cloth->addParticle(vec3(5.0f,0.0f,0.0f),1.0f);
	cloth->addTriangle(0,1,2);
	object->setBody(cloth,0);
	JointPin *pin = new JointPin(ragdoll,cloth,vec3_zero,vec3(0.5f));
	EXPECT_EQ(pin->get_body_ragdoll(),ragdoll);
	// the default threshold keeps only the particle on the vertex
	ASSERT_EQ(pin->getNumParticles(),1);
	EXPECT_EQ(pin->getParticle(0).index,0);
	EXPECT_EQ(pin->getParticle(0).surface,0);
	int vertex = pin->getParticle(0).vertex;
	ASSERT_GE(vertex,0);
	// a larger threshold collects again and keeps both near ones
	pin->setThreshold(0.1f);
	ASSERT_EQ(pin->getNumParticles(),2);
	// the step places them on the skin, immovable and pinned
	cloth->setParticleVelocity(1,vec3(1.0f));
	pin->accumulate(0.01f);
	MeshSkinned *mesh = skinned->getMesh();
	for(int i = 0; i < 2; i++) {
		const JointPin::Particle &p = pin->getParticle(i);
		vec3 v;
		mesh->getCoordinateVertexSurface(v,skinned->getInstance(),p.vertex,p.surface);
		EXPECT_EQ(cloth->getParticlePosition(p.index),v) << i;
		EXPECT_EQ(cloth->getParticleMass(p.index),0.0f);
		EXPECT_EQ(cloth->isParticlePinned(p.index),1);
		EXPECT_EQ(cloth->getParticleVelocity(p.index),vec3_zero);
	}
	// masses come back after the step
	pin->integrate(0.01f);
	EXPECT_EQ(cloth->getParticleMass(0),1.0f);
	// updateMesh follows the skin too
	cloth->setParticlePosition(1,vec3(3.0f));
	pin->updateMesh();
	EXPECT_NE(cloth->getParticlePosition(1),vec3(3.0f));
	delete object;
	delete skinned;
}
