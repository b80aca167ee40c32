/* Game: the game clock.
 *
 * Decides how much game time passes per frame (the engine's frame time or a
 * fixed step of the application's, times a scale), accumulates it, holds
 * frames to a floor, and owns the game-wide seeded random and noise
 * generators and the current player.
 */

#ifndef __VELMORA_GAME_H__
#define __VELMORA_GAME_H__

#include <atomic>

#include "base/Base.h"
#include "math/MathLib.h"
#include "math/Noise.h"

class Xml;
class Stream;
class Node;
class Player;

/*
 */
class VELMORA_API Game {
		
	public:
		
		Game();
		virtual ~Game();
		
		void setEnabled(int enabled) { this->enabled = enabled; }
		int isEnabled() const { return enabled; }
		
		// the own fixed frame time, used when above 1e-6
		void setIFps(float ifps) { this->ifps = ifps; }
		float getIFps() const;
		
		// the frame floor that flush holds to
		void setFTime(float ftime) { this->ftime = ftime; }
		float getFTime() const;
		
		// clamped to 0..16; not a number gives 16
		void setScale(float scale);
		float getScale() const { return scale; }
		
		// the accumulated game time; set directly where a clock is staged.
		// A double: a frame of 1/240 s still adds to it after weeks
		void setTime(double time) { this->time = time; }
		double getTime() const { return time; }
		// the game time within its day, for readers that hand it on as a float
		// (shaders, expressions) and need its fraction; a day is whole minutes
		// and hours, so motions whose period divides it do not jump
		double getDayTime() const;
		
		// the random state word: every draw changes it
		void setSeed(unsigned int seed) { random.store(seed); }
		unsigned int getSeed() const { return random.load(); }
		
		// one step: the new state word
		unsigned int getRandom();
		// [from, to); a range below 2 gives from without a step
		int getRandomInt(int from,int to);
		// [from, to)
		float getRandomFloat(float from,float to);
		
		float getNoise1(float x,float size,float frequency) const;
		float getNoise2(const vec2 &point,const vec2 &size,float frequency) const;
		float getNoise3(const vec3 &point,const vec3 &size,float frequency) const;
		
		// not owned; whoever deletes the node clears it (see removeNode)
		void setPlayer(Player *player) { this->player = player; }
		Player *getPlayer() const { return player; }
		// forgets the player when it is the node
		void removeNode(const Node *node);
		
		void clear();
		void update();
		// the frame limiter: spent is the time already taken by the frame
		void flush(float spent);
		
		int loadWorld(const Xml *xml);
		int saveWorld(Xml *xml) const;
		
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
	private:
		
		Game(const Game&) = delete;
		Game &operator=(const Game&) = delete;
		
		unsigned int step();
		void set_noise_seed(unsigned int seed);
		
		int enabled;
		float ifps;
		float ftime;
		float scale;
		double time;
		
		// draws may come from job threads: the word advances atomically
		std::atomic<unsigned int> random;
		
		unsigned int noise_seed;
		Noise noise;
		
		Player *player;
};

#endif /* __VELMORA_GAME_H__ */
