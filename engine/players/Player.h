/* Player: the camera node.
 *
 * The node the game moves each frame and the renderer looks through. Its
 * inverse modelview is the camera's frame in the world: column 3 is the
 * camera position.
 */

#ifndef __VELMORA_PLAYER_H__
#define __VELMORA_PLAYER_H__

#include "world/Node.h"

/*
 */
class VELMORA_API Player : public Node {
		
	public:
		
		explicit Player(int type = PLAYER_DUMMY);
		virtual ~Player();
		
		// camera to world
		const mat4 &getIModelview() const { return getWorldTransform(); }
		
		// world units a second; the sound listener moves with it
		void setVelocity(const vec3 &v) { velocity = v; }
		const vec3 &getVelocity() const { return velocity; }
		
		// applies the controls for the frame, then the node update
		virtual void update(float ifps);
		
	protected:
		
		// the controls of one frame; the plain player has none
		virtual void update_controls(float ifps);
		
	private:
		vec3 velocity;
};

#endif /* __VELMORA_PLAYER_H__ */
