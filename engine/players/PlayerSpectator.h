/* PlayerSpectator: the free-flying camera.
 *
 * Turns by mouse and turn keys, accelerates towards the speed its movement
 * keys ask for, damps, and slides a sphere out of collidable geometry in
 * sub-steps of at most 1/60 s.
 */

#ifndef __VELMORA_PLAYER_SPECTATOR_H__
#define __VELMORA_PLAYER_SPECTATOR_H__

#include "players/Player.h"
#include "physics/shapes/Shape.h"

class ShapeSphere;

/*
 */
class VELMORA_API PlayerSpectator : public Player {
		
	public:
		
		PlayerSpectator();
		~PlayerSpectator() override;
		
		void setCollision(int c) { collision = c; }
		int getCollision() const { return collision; }
		void setCollisionMask(int mask);
		int getCollisionMask() const;
		void setCollisionRadius(float radius);
		float getCollisionRadius() const;
		
		// each kept at or above 0
		void setMinVelocity(float v);
		float getMinVelocity() const { return min_velocity; }
		void setMaxVelocity(float v);
		float getMaxVelocity() const { return max_velocity; }
		void setAcceleration(float a);
		float getAcceleration() const { return acceleration; }
		void setDamping(float d);
		float getDamping() const { return damping; }
		void setTurning(float t);
		float getTurning() const { return turning; }
		
		// kept in [-89.9, 89.9]
		void setMinThetaAngle(float angle);
		float getMinThetaAngle() const { return min_theta_angle; }
		void setMaxThetaAngle(float angle);
		float getMaxThetaAngle() const { return max_theta_angle; }
		
		void setPhiAngle(float angle);
		float getPhiAngle() const { return phi_angle; }
		void setThetaAngle(float angle);
		float getThetaAngle() const { return theta_angle; }
		
		const vec3 &getViewDirection() const { return direction; }
		
		// contacts of the last collision pass; outside the list reads none
		int getNumContacts() const { return contacts.size(); }
		static const char *script_name() { return "PlayerSpectator"; }
		const Shape::Contact *getContact(int num) const;
		
		PlayerSpectator *clone() const override;
		void copy(PlayerSpectator *spectator) const;
		
		int isWorldBounds() const override { return 1; }
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		
		void updateControls(float ifps) override;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	protected:
		
		void update_transform() override;
		
	private:
		
		class SpherePush;
		
		vec3 get_direction(float phi,float theta) const;
		void set_look_at();
		
		int collision;
		ShapeSphere *shape;
		float min_velocity;
		float max_velocity;
		float min_theta_angle;
		float max_theta_angle;
		float acceleration;
		float damping;
		float turning;
		int guard;
		vec3 position;
		vec3 direction;
		float phi_angle;
		float theta_angle;
		Vector<Shape::Contact> contacts;
};


#endif /* __VELMORA_PLAYER_SPECTATOR_H__ */
