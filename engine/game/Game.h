/* Game: the game clock (registry slot `engine.game`).
 *
 * For now only the accumulated game time; the rest of the game module grows
 * here.
 */

#ifndef __VELMORA_GAME_H__
#define __VELMORA_GAME_H__

#include "base/Base.h"

/*
 */
class VELMORA_API Game {
	public:
		Game() : time(0.0f) { }
		virtual ~Game() { }
		
		// seconds of game time so far
		void setTime(float t) { time = t; }
		float getTime() const { return time; }
		
	private:
		float time;
};

#endif /* __VELMORA_GAME_H__ */
