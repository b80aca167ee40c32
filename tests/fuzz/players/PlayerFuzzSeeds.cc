// Writes seeds for the camera player state target with the engine's own
// writer: a fresh camera of each kind and one with its fields set, and the
// hierarchy records of each kind.

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "base/Buffer.h"
#include "math/Transform.h"
#include "players/Controls.h"
#include "players/Player.h"
#include "players/PlayerActor.h"
#include "players/PlayerPersecutor.h"
#include "players/PlayerSpectator.h"
#include "world/NodeDummy.h"

#include "PlayerFuzz.h"

static void put(const std::string &path, unsigned char kind, const Buffer &buffer) {
	FILE *file = fopen(path.c_str(), "wb");
	if(file == nullptr) exit(1);
	fwrite(&kind, 1, 1, file);
	fwrite(buffer.getData(), 1, buffer.getSize(), file);
	fclose(file);
}

// hierarchy records: the target is the first node of the run, as in the
// target program; a plain record of each kind, one that waits for its
// controls and a fixed chase camera's with what it held
static void put_records(const std::string &out, Node *target) {
	target->setWorldTransform(rotateZ(30.0f));
	for(int kind = 0; kind < 5; kind++) {
		Player *player = player_fuzz_make((unsigned char)kind);
		PlayerPersecutor *chase = dynamic_cast<PlayerPersecutor*>(player);
		if(chase) {
			chase->setFixed(1);
			chase->setCollision(0);
			chase->setWorldTransform(translate(-3.0f, 1.0f, 2.0f));
			chase->setTarget(target);
			chase->updateControls(1.0f / 60.0f);
		}
		Buffer record;
		player->saveHierarchy(record);
		put(out + "/fuzz_player_hierarchy/kind" + std::to_string(kind), (unsigned char)kind, record);
		delete player;
	}
}

int main(int argc, char **argv) {
	if(argc < 2) return 1;
	std::string out = argv[1];
	NodeDummy target;
	put_records(out, &target);
	Controls *controls = Controls::createControls(CONTROLS_DUMMY);
	for(int seed = 0; seed < 8; seed++) {
		int kind = seed & 3;
		PlayerDummy dummy;
		PlayerSpectator spectator;
		PlayerPersecutor persecutor;
		PlayerActor actor;
		Player *players[4] = { &dummy, &spectator, &persecutor, &actor };
		Player &player = *players[kind];
		if(seed & 4) {
			player.setFov(45.0f);
			player.setWorldTransform(translate(1.0f, 2.0f, 3.0f));
			player.setOffset(translate(0.0f, 0.0f, -1.0f));
			player.setMaterials("post_a,post_b");
			player.setControls(controls);
			player.setName("eye");
			persecutor.setTarget(&dummy);
			persecutor.setMaxDistance(7.0f);
			actor.setPhysical(0);
			actor.setCollisionHeight(1.5f);
			actor.setJumping(2.0f);
		}
		Buffer state;
		player.saveState(state);
		put(out + "/fuzz_player_state/kind" + std::to_string(seed), (unsigned char)kind, state);
	}
	delete controls;
	return 0;
}
