// libFuzzer target for a camera player's hierarchy record, the part of a
// world state read once every node and script object is back: the chase
// camera's target, the direction, elevation, view and leash it held, and
// the controls a world state waits for. The first byte picks the kind (two
// bits) and whether the player's controls wait for the record (bit 2); the
// rest is the record. A chase camera that takes it steps once and must
// stay where numbers are.

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "base/Buffer.h"
#include "physics/bodies/Body.h"
#include "physics/shapes/Shape.h"
#include "players/Controls.h"
#include "world/NodeDummy.h"

#include "PlayerFuzz.h"

static Controls *fuzz_controls = nullptr;
static NodeDummy *fuzz_target = nullptr;
static Buffer *fuzz_waiting = nullptr;

// the seeds name the target by the id the first node of a run takes
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	fuzz_target = new NodeDummy();
	fuzz_controls = Controls::createControls(CONTROLS_DUMMY);
	if(fuzz_controls == nullptr) abort();
	// a plain camera's state with the controls, read as a world state reads it
	PlayerDummy player;
	player.setControls(fuzz_controls);
	fuzz_waiting = new Buffer();
	if(player.saveState(*fuzz_waiting) == 0) abort();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if(size == 0) return 0;
	Player *player = player_fuzz_make(data[0]);
	if((data[0] & 4) && (data[0] & 3) == 0) {
		fuzz_waiting->seekSet(0);
		Node::setRestoringWorld(1);
		int restored = player->restoreState(*fuzz_waiting);
		Node::setRestoringWorld(0);
		if(restored == 0 || player->getControls() != nullptr) abort();
	}
	Buffer buffer;
	if(size > 1) buffer.write(data + 1, 1, (int)(size - 1));
	buffer.seekSet(0);
	int ret = player->restoreHierarchy(buffer);
	if(ret && (data[0] & 4) && (data[0] & 3) == 0 && player->getControls() != fuzz_controls) abort();
	PlayerPersecutor *chase = dynamic_cast<PlayerPersecutor*>(player);
	if(ret && chase && chase->getTarget()) {
		chase->setCollision(0);
		chase->updateControls(1.0f / 60.0f);
		vec3 eye = chase->getWorldTransform().getColumn3(3);
		if(!isfinite(eye.x) || !isfinite(eye.y) || !isfinite(eye.z)) abort();
		if(!isfinite(chase->getPhiAngle()) || !isfinite(chase->getThetaAngle())) abort();
	}
	// the record may have made the player the target's parent or child
	if(fuzz_target->getParent()) fuzz_target->getParent()->removeChild(fuzz_target);
	delete player;
	Body::clearID();
	Shape::clearID();
	return 0;
}
