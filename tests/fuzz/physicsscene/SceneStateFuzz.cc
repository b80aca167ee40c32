// libFuzzer target of the physics scene's state block: the snapshots a saved
// state carries. Live bodies of ids 0 and 1 and a joint between them let
// records resolve, so that applying a restored snapshot runs their snapshot
// readers too; a block that reads is applied, written again and read back.

#include <stdint.h>
#include <stddef.h>

#include "base/Buffer.h"
#include "engine/Engine.h"
#include "physics/bodies/Body.h"
#include "physics/joints/Joint.h"
#include "physics/Physics.h"
#include "physics/PhysicsScene.h"

namespace {

struct Live {
	Live() {
		engine.physics = new Physics();
		Body::clearID();
		Joint::clearID();
		rigid = new BodyRigid();
		dummy = new BodyDummy();
		Joint *joint = Joint::createJoint(Joint::JOINT_BALL);
		if(joint) {
			rigid->addJoint(joint);
			dummy->addJoint(joint);
		}
	}
	BodyRigid *rigid;
	BodyDummy *dummy;
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static Live live;
	Buffer block;
	block.write(data, 1, (unsigned int)size);
	block.seekSet(0);
	PhysicsScene scene;
	if(scene.restoreState(block) == 0) return 0;
	for(int id = 0; id < 4; id++) scene.restoreScene(id, 0.0f);
	Buffer out;
	scene.saveState(out);
	out.seekSet(0);
	PhysicsScene again;
	again.restoreState(out);
	scene.removeScene(0);
	return 0;
}
