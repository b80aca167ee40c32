// The camera player of a kind the fuzz targets pick with two bits of their
// first byte: fixed, free-flying, chase or walking.

#ifndef VELMORA_TESTS_FUZZ_PLAYERS_PLAYER_FUZZ_H
#define VELMORA_TESTS_FUZZ_PLAYERS_PLAYER_FUZZ_H

#include <stdint.h>

#include "players/Player.h"
#include "players/PlayerActor.h"
#include "players/PlayerPersecutor.h"
#include "players/PlayerSpectator.h"

inline Player *player_fuzz_make(uint8_t kind) {
	switch(kind & 3) {
		case 1: return new PlayerSpectator();
		case 2: return new PlayerPersecutor();
		case 3: return new PlayerActor();
	}
	return new PlayerDummy();
}

#endif
