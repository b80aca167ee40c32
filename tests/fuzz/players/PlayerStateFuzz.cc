// libFuzzer target for a camera player's saved state: the first byte picks
// the kind (fixed, free-flying, chase or walking), the rest is restored beside one dummy
// controls object. A state that restores saves and restores to the same bytes
// (the walking actor from its second trip on).

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/Buffer.h"
#include "physics/bodies/Body.h"
#include "physics/shapes/Shape.h"
#include "players/Controls.h"

#include "PlayerFuzz.h"

static Controls *fuzz_controls = nullptr;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	fuzz_controls = Controls::createControls(CONTROLS_DUMMY);
	if(fuzz_controls == nullptr) abort();
	return 0;
}

static void round_trip(uint8_t kind, Buffer &in, Buffer &out) {
	in.seekSet(0);
	Player *copy = player_fuzz_make(kind);
	if(copy->restoreState(in) == 0) abort();
	copy->saveState(out);
	delete copy;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if(size == 0) return 0;
	Player *player = player_fuzz_make(data[0]);
	Buffer buffer;
	if(size > 1) buffer.write(data + 1, 1, (int)(size - 1));
	buffer.seekSet(0);
	if(player->restoreState(buffer)) {
		Buffer first;
		if(player->saveState(first) == 0) abort();
		// the copy takes the saved node id, so the first goes before it
		delete player;
		player = nullptr;
		Buffer second;
		round_trip(data[0], first, second);
		// the walking actor's setters settle its body (a mass the body takes
		// up, a capsule size it moves for) on the first trip: from there on
		// the state must keep
		Buffer *a = &first, *b = &second;
		Buffer third;
		if((data[0] & 3) == 3) {
			round_trip(data[0], second, third);
			a = &second;
			b = &third;
		}
		if(a->getSize() != b->getSize() || memcmp(a->getData(), b->getData(), a->getSize()) != 0) abort();
	}
	delete player;
	Node::clearID();
	Body::clearID();
	Shape::clearID();
	return 0;
}
