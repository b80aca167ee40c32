/* PlayerActor: the first-person walking camera.
 *
 * The eye rides on an upright capsule that is either a rigid body the
 * physics moves (physical mode) or a dummy body the actor moves and collides
 * itself (kinematic mode); either way a frame's push goes in sub-steps of
 * 1/60 s. The controls' states become thirteen action states with phases
 * and times.
 */

#ifndef __VELMORA_PLAYER_ACTOR_H__
#define __VELMORA_PLAYER_ACTOR_H__

#include "players/Player.h"
#include "physics/shapes/Shape.h"

class ObjectDummy;
class Body;
class BodyRigid;
class BodyDummy;
class ShapeCapsule;

/*
 */
enum {
	PLAYER_ACTOR_STATE_FORWARD = 0,
	PLAYER_ACTOR_STATE_BACKWARD,
	PLAYER_ACTOR_STATE_MOVE_LEFT,
	PLAYER_ACTOR_STATE_MOVE_RIGHT,
	PLAYER_ACTOR_STATE_TURN_UP,
	PLAYER_ACTOR_STATE_TURN_DOWN,
	PLAYER_ACTOR_STATE_TURN_LEFT,
	PLAYER_ACTOR_STATE_TURN_RIGHT,
	PLAYER_ACTOR_STATE_CROUCH,
	PLAYER_ACTOR_STATE_JUMP,
	PLAYER_ACTOR_STATE_RUN,
	PLAYER_ACTOR_STATE_USE,
	PLAYER_ACTOR_STATE_FIRE,
	PLAYER_ACTOR_NUM_STATES,
};

enum {
	PLAYER_ACTOR_STATE_DISABLED = 0,
	PLAYER_ACTOR_STATE_ENABLED,
	PLAYER_ACTOR_STATE_BEGIN,
	PLAYER_ACTOR_STATE_END,
};

/*
 */
class VELMORA_API PlayerActor : public Player {
		
	public:
		
		PlayerActor();
		~PlayerActor() override;
		
		// the rigid body in physical mode, else the dummy body
		Body *getBody() const;
		ShapeCapsule *getShape() const { return shape; }
		
		// either body lives in the physics' time
		int isGameClock() const override { return 1; }
		
		void setPhysical(int p);
		int isPhysical() const { return physical; }
		
		// the capsule's own values
		void setPhysicalMass(float mass);
		float getPhysicalMass() const;
		void setCollisionMask(int mask);
		int getCollisionMask() const;
		// the feet stay where they are
		void setCollisionRadius(float radius);
		float getCollisionRadius() const;
		void setCollisionHeight(float height);
		float getCollisionHeight() const;
		
		// each kept at or above 0
		void setMinFriction(float f);
		float getMinFriction() const { return min_friction; }
		void setMaxFriction(float f);
		float getMaxFriction() const { return max_friction; }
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
		void setJumping(float j);
		float getJumping() const { return jumping; }
		
		// kept in [-89.9, 89.9]
		void setMinThetaAngle(float angle);
		float getMinThetaAngle() const { return min_theta_angle; }
		void setMaxThetaAngle(float angle);
		float getMaxThetaAngle() const { return max_theta_angle; }
		
		void setPhiAngle(float angle);
		float getPhiAngle() const { return phi_angle; }
		void setThetaAngle(float angle);
		float getThetaAngle() const { return theta_angle; }
		
		const vec3 &getPosition() const { return position; }
		const vec3 &getViewDirection() const { return direction; }
		
		// the phase and seconds of an action state; outside 0-12 reads 0
		int getState(int state) const;
		float getStateTime(int state) const;
		
		int getGround() const { return ground; }
		int getCeiling() const { return ceiling; }
		
		// contacts of the last kinematic pass; outside the list reads none
		int getNumContacts() const { return contacts.size(); }
		static const char *script_name() { return "PlayerActor"; }
		const Shape::Contact *getContact(int num) const;
		
		PlayerActor *clone() const override;
		PlayerActor *copy(PlayerActor *actor) const;
		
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
		
		class CapsulePush;
		friend class CapsulePush;
		
		int update_state(int pressed,int index,int begin,int end,float ifps);
		void update_states(int controlled,float ifps);
		void update_view(float ifps,vec3 &wish,int &jump);
		void update_rigid(float ifps);
		void update_dummy(float ifps);
		void scan_contact(const vec3 &point,const vec3 &normal);
		
		vec3 get_angles_direction() const;
		vec3 get_view_direction() const;
		mat4 get_modelview() const;
		mat4 get_body_transform() const;
		mat4 get_transform() const;
		void set_transform();
		void resize(const vec3 &offset);
		
		int physical;
		ObjectDummy *object;
		BodyRigid *rigid;
		BodyDummy *dummy;
		ShapeCapsule *shape;
		float min_friction;
		float max_friction;
		float min_velocity;
		float max_velocity;
		float min_theta_angle;
		float max_theta_angle;
		float acceleration;
		float damping;
		float turning;
		float jumping;
		int guard;
		vec3 position;
		vec3 direction;
		float phi_angle;
		float theta_angle;
		int states[PLAYER_ACTOR_NUM_STATES];
		float times[PLAYER_ACTOR_NUM_STATES];
		int ground;
		int ceiling;
		Vector<Shape::Contact> contacts;
		// the frame's vectors: forward, side and up
		vec3 forward;
		vec3 side;
		vec3 head;
};

#endif /* __VELMORA_PLAYER_ACTOR_H__ */
