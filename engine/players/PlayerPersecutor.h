/* PlayerPersecutor: the chase camera.
 *
 * Looks at a point fixed to a target node and stays on a leash around it,
 * turned by mouse and turn keys in steps small enough that its sphere never
 * jumps by more than about half its radius; in fixed mode it turns with the
 * target and holds its elevation.
 */

#ifndef __VELMORA_PLAYER_PERSECUTOR_H__
#define __VELMORA_PLAYER_PERSECUTOR_H__

#include "players/Player.h"
#include "physics/shapes/Shape.h"

class ShapeSphere;

/*
 */
class VELMORA_API PlayerPersecutor : public Player {
		
	public:
		
		PlayerPersecutor();
		~PlayerPersecutor() override;
		
		void setFixed(int fixed);
		int isFixed() const { return fixed; }
		// not owned; a target deleted since reads as none
		void setTarget(Node *target);
		Node *getTarget() const;
		void setAnchor(const vec3 &anchor);
		const vec3 &getAnchor() const { return anchor; }
		
		void setCollision(int c) { collision = c; }
		int getCollision() const { return collision; }
		void setCollisionMask(int mask);
		int getCollisionMask() const;
		void setCollisionRadius(float radius);
		float getCollisionRadius() const;
		
		// the leash; kept at or above 0
		void setMinDistance(float distance);
		float getMinDistance() const override { return min_distance; }
		void setMaxDistance(float distance);
		float getMaxDistance() const override { return max_distance; }
		
		void setMinThetaAngle(float angle);
		float getMinThetaAngle() const { return min_theta_angle; }
		void setMaxThetaAngle(float angle);
		float getMaxThetaAngle() const { return max_theta_angle; }
		void setTurning(float t);
		float getTurning() const { return turning; }
		
		void setDistance(float distance);
		float getDistance() const { return distance; }
		void setPhiAngle(float angle);
		float getPhiAngle() const;
		void setThetaAngle(float angle);
		float getThetaAngle() const;
		
		const vec3 &getViewDirection() const { return direction; }
		
		int getNumContacts() const { return contacts.size(); }
		static const char *script_name() { return "PlayerPersecutor"; }
		const Shape::Contact *getContact(int num) const;
		
		PlayerPersecutor *clone() const override;
		void copy(PlayerPersecutor *persecutor) const;
		
		int isWorldBounds() const override { return 1; }
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		
		void updateControls(float ifps) override;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		int saveHierarchy(const Stream &stream) const override;
		int restoreHierarchy(const Stream &stream) override;
		
	protected:
		
		void update_transform() override;
		
	private:
		
		class LeashPush;
		friend class LeashPush;
		
		int is_target() const;
		void update_distance();
		void update_angles(float dphi,float dtheta);
		void set_look_at();
		
		int fixed;
		int collision;
		ShapeSphere *shape;
		Node *target;
		vec3 anchor;
		float min_distance;
		float max_distance;
		float min_theta_angle;
		float max_theta_angle;
		float turning;
		int guard;
		vec3 point;
		vec3 position;
		vec3 direction;
		float distance;
		vec3 held_direction;
		float held_theta;
		// the held direction and elevation of a world file wait for the
		// target, which the file does not name
		int held_loaded;
		Vector<Shape::Contact> contacts;
};

#endif /* __VELMORA_PLAYER_PERSECUTOR_H__ */
