/* BodyFracture: a breakable body on a dynamic mesh object.
 *
 * While whole it is one rigid convex body: an inner rigid body, carried by a
 * dummy object of its own, holds the convex hull of the object's mesh and is
 * what the physics simulates; the fracture body follows it. Split, its pieces
 * are new dynamic mesh objects with fracture bodies of their own, and it is
 * marked broken: its object is hidden and its inner body stops.
 *
 * Sources: BodyFracture.cpp (state, forwarding, the step),
 *          BodyFractureSplit.cpp (shatter, slice, crack, clipping, pieces),
 *          BodyFractureRecords.cpp (world elements, states, copying)
 */

#ifndef __VELMORA_BODY_FRACTURE_H__
#define __VELMORA_BODY_FRACTURE_H__

#include "base/Allocator.h"
#include "base/String.h"
#include "base/Vector.h"
#include "physics/bodies/Body.h"
#include "physics/shapes/ShapeConvex.h"

class Convex;
class ObjectDummy;
class ObjectMeshDynamic;

/*
 */
class VELMORA_API BodyFracture : public Body, public Allocator<BodyFracture,64> {
	public:
		using Allocator<BodyFracture,64>::operator new;
		using Allocator<BodyFracture,64>::operator delete;
		
		enum {
			TYPE = BODY_FRACTURE,
		};
		
		BodyFracture();
		explicit BodyFracture(Object *object);
		~BodyFracture() override;
		
		// broken hides the object and stops the inner body; whole again
		// deletes the pieces
		void setBroken(int broken);
		int isBroken() const { return broken; }
		// rebuilds the hull from the object
		void setError(float error);
		float getError() const { return error; }
		void setThreshold(float threshold);
		float getThreshold() const { return threshold; }
		void setMaterial(const char *name) { material = name ? name : ""; }
		const char *getMaterialName() const { return material.get(); }
		void setProperty(const char *name) { property = name ? name : ""; }
		const char *getPropertyName() const { return property.get(); }
		
		// splits in the body's local frame; 1 when split, 0 leaves the body
		// whole (no object, broken, a shape volume below the threshold or 0,
		// a part too small, pieces beyond 16-bit vertex indices)
		int createShatterPieces(int num);
		int createSlicePieces(const vec3 &point,const vec3 &normal);
		int createCrackPieces(const vec3 &point,const vec3 &normal,int num_cuts,int num_rings,float step);
		
		// the parts on the positive (value > 0) and negative side of a
		// plane; either output may be null; 0 when a part's hull was refused
		int clip_convex(const Convex &src,const vec4 &plane,Convex *positive,Convex *negative) const;
		// the cut faces are capped; 0 when an output would need more
		// vertices than 16-bit indices reach
		int clip_object(const ObjectMeshDynamic *src,const vec4 &plane,ObjectMeshDynamic *positive,ObjectMeshDynamic *negative) const;
		// one piece per hull and object, which the pieces take over
		int create_pieces(Vector<Convex,int> &convexes,Vector<ObjectMeshDynamic*,int> &objects);
		
		BodyRigid *getBodyRigid() const { return rigid; }
		ObjectDummy *getDummy() const { return dummy; }
		ShapeConvex *getShapeConvex() const { return shape; }
		// 0 for a hull without volume
		float getDensity() const;
		int getNumPieces() const { return pieces.size(); }
		Object *getPiece(int num) const { return (num >= 0 && num < pieces.size()) ? pieces[num] : nullptr; }
		
		// the hull's parameters
		float getMass() const { return shape->getMass(); }
		void setMass(float mass) const { shape->setMass(mass); }
		float getFriction() const { return shape->getFriction(); }
		void setFriction(float friction) const { shape->setFriction(friction); }
		float getRestitution() const { return shape->getRestitution(); }
		void setRestitution(float restitution) const { shape->setRestitution(restitution); }
		int getCollisionMask() const { return shape->getCollisionMask(); }
		void setCollisionMask(int mask) const { shape->setCollisionMask(mask); }
		int getIntersectionMask() const { return shape->getIntersectionMask(); }
		void setIntersectionMask(int mask) const { shape->setIntersectionMask(mask); }
		void setDensity(float density) const { shape->setDensity(density); }
		
		// the inner body's dynamics
		float getLinearDamping() const { return rigid->getLinearDamping(); }
		void setLinearDamping(float damping) const { rigid->setLinearDamping(damping); }
		float getAngularDamping() const { return rigid->getAngularDamping(); }
		void setAngularDamping(float damping) const { rigid->setAngularDamping(damping); }
		float getMaxLinearVelocity() const { return rigid->getMaxLinearVelocity(); }
		void setMaxLinearVelocity(float velocity) const { rigid->setMaxLinearVelocity(velocity); }
		float getMaxAngularVelocity() const { return rigid->getMaxAngularVelocity(); }
		void setMaxAngularVelocity(float velocity) const { rigid->setMaxAngularVelocity(velocity); }
		float getFrozenLinearVelocity() const { return rigid->getFrozenLinearVelocity(); }
		void setFrozenLinearVelocity(float velocity) const { rigid->setFrozenLinearVelocity(velocity); }
		float getFrozenAngularVelocity() const { return rigid->getFrozenAngularVelocity(); }
		void setFrozenAngularVelocity(float velocity) const { rigid->setFrozenAngularVelocity(velocity); }
		void addForce(const vec3 &force) const { rigid->addForce(force); }
		void addTorque(const vec3 &torque) const { rigid->addTorque(torque); }
		void addForce(const vec3 &point,const vec3 &force) const { rigid->addForce(point,force); }
		void addTorque(const vec3 &point,const vec3 &torque) const { rigid->addTorque(point,torque); }
		void addImpulse(const vec3 &point,const vec3 &impulse) const { rigid->addImpulse(point,impulse); }
		void addWorldForce(const vec3 &point,const vec3 &force) const { rigid->addWorldForce(point,force); }
		void addWorldTorque(const vec3 &point,const vec3 &torque) const { rigid->addWorldTorque(point,torque); }
		void addWorldImpulse(const vec3 &point,const vec3 &impulse) const { rigid->addWorldImpulse(point,impulse); }
		vec3 getVelocity(const vec3 &point) const { return rigid->getVelocity(point); }
		vec3 getWorldVelocity(const vec3 &point) const { return rigid->getWorldVelocity(point); }
		
		int isChild(const Body *body) const override;
		int getNumChilds() const override { return pieces.size(); }
		int findChild(const char *name) const override;
		Body *getChild(int num) const override;
		
		void clear() override { }
		void integrate(float ifps) override;
		void flush(float time) override;
		
		Body *clone(Object *object) const override;
		BodyFracture *copy(BodyFracture *body) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	protected:
		void update_object() override;
		void update_enabled() override;
		void update_transform(int mode) override;
		void update_shapes() override;
		
	private:
		// takes a carrier whose body is a rigid body with a convex first shape
		void set_dummy(ObjectDummy *object);
		void clear_pieces();
		// the object to split, or null when a split is refused
		ObjectMeshDynamic *get_split_object() const;
		// the hull and bound box of the shape in the local frame
		void get_local_hull(Convex &hull,BoundBox &box) const;
		mat4 get_local_transform() const;
		void show_object();
		
		signed char broken;
		float error;
		float threshold;
		String material;
		String property;
		ObjectDummy *dummy;
		BodyRigid *rigid;
		ShapeConvex *shape;
		Vector<Object*,short> pieces;
};

#endif /* __VELMORA_BODY_FRACTURE_H__ */
