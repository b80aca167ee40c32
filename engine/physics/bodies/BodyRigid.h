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
		~BodyRigid() override;
		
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
		
		void updateBounds(float ifps) override;
		
		int getNumContacts() const override { return contacts_index.size(); }
		int getContactID(int num) const override;
		vec3 getContactPoint(int num) const override;
		vec3 getContactNormal(int num) const override;
		vec3 getContactVelocity(int num) const override;
		float getContactImpulse(int num) const override;
		float getContactTime(int num) const override;
		float getContactDepth(int num) const override;
		float getContactFriction(int num) const override;
		float getContactRestitution(int num) const override;
		Body *getContactBody0(int num) const override;
		Body *getContactBody1(int num) const override;
		Shape *getContactShape0(int num) const override;
		Shape *getContactShape1(int num) const override;
		Object *getContactObject(int num) const override;
		int getContactSurface(int num) const override;
		
		void addContacts(Vector<Shape::Contact> &contacts) override;
		void restoreContacts(Vector<PhysicsContact> &contacts) override;
		void saveContacts(Vector<PhysicsContact> &contacts) override;
		void clear() override;
		void update(float ifps) override;
		void integrate(float ifps) override;
		void flush(float time) override;
		
		Body *clone(Object *object) const override;
		BodyRigid *copy(BodyRigid *body) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveScene(const Stream &stream) const override;
		int restoreScene(const Stream &stream) override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		int saveHierarchy(const Stream &stream) const override;
		int restoreHierarchy(const Stream &stream) override;
		
	protected:
		void update_transform(int mode) override;
		void update_shapes() override;
		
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
