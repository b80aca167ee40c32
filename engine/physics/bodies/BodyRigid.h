/* BodyRigid: the simulated rigid body.
 *
 * Mass, centre of mass and inertia come from the enabled shapes (or are
 * given), forces gather until the next update, contacts persist from step
 * to step so that the solver starts from the previous impulses, and a body
 * resting in contact freezes until something wakes it. Each step the
 * physics calls, in order: updateBounds, addContacts (narrow phase),
 * restoreContacts, update, the solver, integrate, saveContacts; flush at
 * buffer swap writes the pose, extrapolated by the step remainder.
 *
 * A stored contact whose shape, body or object has been deleted is
 * recognised by the registries and never read through again.
 */

#ifndef __VELMORA_BODY_RIGID_H__
#define __VELMORA_BODY_RIGID_H__

#include "base/Allocator.h"
#include "physics/bodies/Body.h"

/*
 */
class VELMORA_API BodyRigid : public Body, public Allocator<BodyRigid,64> {
	public:
		using Allocator<BodyRigid,64>::operator new;
		using Allocator<BodyRigid,64>::operator delete;
		
		BodyRigid();
		explicit BodyRigid(Object *object);
		virtual ~BodyRigid();
		
		// settings
		void setFrozenable(int frozenable);
		int isFrozenable() const { return frozenable; }
		void setShapeBased(int based);
		int isShapeBased() const { return shape_based; }
		void setMass(float mass);
		float getMass() const { return mass; }
		float getIMass() const { return imass; }
		void setInertia(const mat3 &inertia);
		const mat3 &getInertia() const { return inertia; }
		const mat3 &getIWorldInertia() const { return iworld_inertia; }
		void setCenterOfMass(const vec3 &center);
		const vec3 &getCenterOfMass() const { return center_of_mass; }
		const vec3 &getWorldCenterOfMass() const { return world_center_of_mass; }
		void setLinearDamping(float damping) { linear_damping = at_least0(damping); }
		float getLinearDamping() const { return linear_damping; }
		void setAngularDamping(float damping) { angular_damping = at_least0(damping); }
		float getAngularDamping() const { return angular_damping; }
		void setMaxLinearVelocity(float velocity) { max_linear_velocity = at_least0(velocity); }
		float getMaxLinearVelocity() const { return max_linear_velocity; }
		void setMaxAngularVelocity(float velocity) { max_angular_velocity = at_least0(velocity); }
		float getMaxAngularVelocity() const { return max_angular_velocity; }
		void setFrozenLinearVelocity(float velocity) { frozen_linear_velocity = at_least0(velocity); }
		float getFrozenLinearVelocity() const { return frozen_linear_velocity; }
		void setFrozenAngularVelocity(float velocity) { frozen_angular_velocity = at_least0(velocity); }
		float getFrozenAngularVelocity() const { return frozen_angular_velocity; }
		
		// motion, world axes; r is an offset from the world centre of mass,
		// point a world position
		void setLinearVelocity(const vec3 &velocity) { linear_velocity = velocity; }
		const vec3 &getLinearVelocity() const { return linear_velocity; }
		void setAngularVelocity(const vec3 &velocity) { angular_velocity = velocity; }
		const vec3 &getAngularVelocity() const { return angular_velocity; }
		vec3 getVelocity(const vec3 &r) const;
		vec3 getWorldVelocity(const vec3 &point) const;
		void addForce(const vec3 &force) { this->force += force; }
		void addTorque(const vec3 &torque) { this->torque += torque; }
		void addForce(const vec3 &r,const vec3 &force);
		void addTorque(const vec3 &r,const vec3 &torque);
		void addWorldForce(const vec3 &point,const vec3 &force);
		void addWorldTorque(const vec3 &point,const vec3 &torque);
		void addImpulse(const vec3 &r,const vec3 &impulse);
		void addWorldImpulse(const vec3 &point,const vec3 &impulse);
		const vec3 &getForce() const { return force; }
		const vec3 &getTorque() const { return torque; }
		// the position correction of the solver's position pass
		void setLinearCorrectionVelocity(const vec3 &v) { linear_correction_velocity = v; }
		const vec3 &getLinearCorrectionVelocity() const { return linear_correction_velocity; }
		void setAngularCorrectionVelocity(const vec3 &v) { angular_correction_velocity = v; }
		const vec3 &getAngularCorrectionVelocity() const { return angular_correction_velocity; }
		
		const vec3 &getPosition() const { return position; }
		const quat &getOrientation() const { return orientation; }
		vec3 getPredictedPosition(float time) const;
		vec3 getPredictedPosition(const quat &orientation,float time) const;
		vec3 getPredictedPosition(const vec3 &r,float time) const;
		quat getPredictedOrientation(float time) const;
		
		int isRested() const { return rested; }
		int getFrozenCounter() const { return frozen_counter; }
		int getContactTally() const { return contact_tally; }
		
		// replaces every shape by convex hulls of the object's mesh;
		// 1 when the body has shapes afterwards
		int createShapes(int depth,float error,float threshold);
		
		virtual void updateBounds(float ifps);
		
		virtual int getNumContacts() const { return contacts_index.size(); }
		virtual int getContactID(int num) const;
		virtual vec3 getContactPoint(int num) const;
		virtual vec3 getContactNormal(int num) const;
		virtual vec3 getContactVelocity(int num) const;
		virtual float getContactImpulse(int num) const;
		virtual float getContactTime(int num) const;
		virtual float getContactDepth(int num) const;
		virtual float getContactFriction(int num) const;
		virtual float getContactRestitution(int num) const;
		virtual Body *getContactBody0(int num) const;
		virtual Body *getContactBody1(int num) const;
		virtual Shape *getContactShape0(int num) const;
		virtual Shape *getContactShape1(int num) const;
		virtual Object *getContactObject(int num) const;
		virtual int getContactSurface(int num) const;
		
		virtual void addContacts(Vector<Shape::Contact> &contacts);
		virtual void restoreContacts(Vector<PhysicsContact> &contacts);
		virtual void saveContacts(Vector<PhysicsContact> &contacts);
		virtual void clear();
		virtual void update(float ifps);
		virtual void integrate(float ifps);
		virtual void flush(float time);
		
		virtual Body *clone(Object *object) const;
		BodyRigid *copy(BodyRigid *body) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveScene(const Stream &stream) const;
		virtual int restoreScene(const Stream &stream);
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		virtual int saveHierarchy(const Stream &stream) const;
		virtual int restoreHierarchy(const Stream &stream);
		
	protected:
		virtual void update_transform(int mode);
		virtual void update_shapes();
		
	private:
		static float at_least0(float v) { return (v > 0.0f) ? v : 0.0f; }
		
		// steps 2 to 6 of the mass properties, after the mass, centre and inertia are known
		void update_mass();
		void update_world_inertia();
		
		// the stored contact names only parties that still exist
		int is_contact_alive(int num) const;
		int is_contact_bound(int num) const;
		static unsigned long long get_num_removed();
		void remove_contact(int num);
		int save_contacts(const Stream &stream) const;
		int restore_contacts(const Stream &stream);
		
		struct ContactIndex {
			int id;
			Shape *shape0;
			Shape *shape1;
			Object *object;
			int surface;
		};
		struct ContactData {
			int age;				// -1 when generated in this step
			int solver_index;		// the step's solver record, -1 for none
			float time;
			float depth;
			float friction;
			float restitution;
			Body *body0;
			Body *body1;
			vec3 point;
			vec3 normal;
			vec3 velocity;
			float impulse_normal;
			float impulse_tangent1;
			float impulse_tangent2;
			float impulse_bias;
			float max_impulse;
		};
		
		int frozenable;
		int shape_based;
		float mass;
		float imass;
		mat3 inertia;
		mat3 iworld_inertia;
		vec3 center_of_mass;
		vec3 world_center_of_mass;
		float linear_damping;
		float angular_damping;
		float max_linear_velocity;
		float max_angular_velocity;
		float frozen_linear_velocity;
		float frozen_angular_velocity;
		vec3 linear_velocity;
		vec3 angular_velocity;
		vec3 linear_correction_velocity;
		vec3 angular_correction_velocity;
		vec3 force;
		vec3 torque;
		vec3 position;
		quat orientation;
		int rested;
		int frozen_counter;
		int contact_tally;
		int skip_integration;
		// the destructions of shapes, bodies and nodes when every stored
		// contact was last found alive
		unsigned long long contacts_checked;
		Vector<ContactIndex> contacts_index;
		Vector<ContactData> contacts_data;
};

#endif /* __VELMORA_BODY_RIGID_H__ */
