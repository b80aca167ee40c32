/* Joint: the base of the constraints between two bodies.
 *
 * A joint has a kind (type number and class name), an id among live joints,
 * two end bodies (either may be null) with the rigid body behind each end,
 * anchors in the ends' frames, flags, solver settings and a broken event.
 * Its bodies own it: a body deletes its joints when it goes, and a joint
 * takes itself out of both bodies when it is deleted. The kinds fill the
 * step's virtual phases; the base does nothing in them.
 */

#ifndef __VELMORA_JOINT_H__
#define __VELMORA_JOINT_H__

#include "base/Base.h"
#include "base/Factory.h"
#include "base/Instance.h"
#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Quat.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

class Body;
class BodyRigid;
class Joint;
struct JointAxis;
class Stream;
class String;
class Visualizer;
class Xml;

/* The event object run (through the physics event queue) when a joint
 * breaks; the joint owns it.
 */
class VELMORA_API JointBrokenCallbackBase {
	public:
		virtual ~JointBrokenCallbackBase() { }
		virtual void operator()(Joint *joint) = 0;
};

/*
 */
class VELMORA_API Joint : public Factory<Joint>, public Instance<Joint> {
	public:
		enum {
			JOINT_FIXED = 0,
			JOINT_BALL,
			JOINT_HINGE,
			JOINT_PRISMATIC,
			JOINT_CYLINDRICAL,
			JOINT_SUSPENSION,
			JOINT_WHEEL,
			JOINT_PIN,
			NUM_JOINTS,
		};
		
		explicit Joint(int type);
		// leaves the physics scene and both bodies
		virtual ~Joint();
		
		// a new joint of a kind; null with a log entry when unknown
		static Joint *createJoint(int type);
		static Joint *createJoint(const char *name);
		static int isJoint(const Joint *joint);
		static Joint *getJoint(int id);
		static void clearID();
		static int savePointer(const Stream &stream,const Joint *joint);
		static Joint *restorePointer(const Stream &stream);
		
		int getType() const { return type; }
		const char *getTypeName() const;
		static const char *getTypeName(int type);
		
		// the two ends: a body that is the other end, or the same end, is refused
		void setBody0(Body *body);
		void setBody1(Body *body);
		Body *getBody0() const { return body_0; }
		Body *getBody1() const { return body_1; }
		BodyRigid *getBodyRigid0() const { return body_rigid_0; }
		BodyRigid *getBodyRigid1() const { return body_rigid_1; }
		
		// the own flag, both ends set and enabled, and the rigid ends enabled
		void setEnabled(int enable) { enabled = (unsigned char)enable; }
		int isEnabled() const;
		int isEnabledSelf() const { return enabled; }
		void setCollision(int c) { collision = (unsigned char)c; }
		int getCollision() const { return collision; }
		// any value queues the broken event when one is set
		void setBroken(int broken);
		int isBroken() const { return broken; }
		void setFrozen(int f) { frozen = (unsigned char)f; }
		int isFrozen() const { return frozen; }
		void setName(const char *name);
		const char *getName() const;
		
		void setNumIterations(int num) { num_iterations = (num < 1) ? 1 : num; }
		int getNumIterations() const { return num_iterations; }
		void setMaxForce(float force);
		float getMaxForce() const { return max_force; }
		void setMaxTorque(float torque);
		float getMaxTorque() const { return max_torque; }
		void setLinearRestitution(float r) { linear_restitution = clamp01(r); }
		float getLinearRestitution() const { return linear_restitution; }
		void setAngularRestitution(float r) { angular_restitution = clamp01(r); }
		float getAngularRestitution() const { return angular_restitution; }
		void setLinearSoftness(float s) { linear_softness = clamp01(s); }
		float getLinearSoftness() const { return linear_softness; }
		void setAngularSoftness(float s) { angular_softness = clamp01(s); }
		float getAngularSoftness() const { return angular_softness; }
		
		void setAnchor0(const vec3 &anchor) { anchor_0 = anchor; }
		const vec3 &getAnchor0() const { return anchor_0; }
		void setAnchor1(const vec3 &anchor) { anchor_1 = anchor; }
		const vec3 &getAnchor1() const { return anchor_1; }
		void setWorldAnchor(const vec3 &point);
		vec3 getWorldAnchor() const;
		
		// the step's ordering key: the error the last update or response corrected
		float getError() const { return error; }
		
		// the scene's gathering counter at the joint's last visit
		void setStamp(int s) { stamp = s; }
		int getStamp() const { return stamp; }
		
		void setBrokenCallback(JointBrokenCallbackBase *callback);
		JointBrokenCallbackBase *getBrokenCallback() const { return broken_callback; }
		void runBrokenCallback();
		
		// the step's phases, in the order the physics calls them
		virtual void clear() { }
		virtual void accumulate(float ifps) { }
		virtual void update(float ifps) { }
		virtual void response(float ifps) { }
		virtual void integrate(float ifps) { }
		
		virtual void renderVisualizer(const vec4 &color) { }
		
		// a joint of the same kind and settings without bodies
		virtual Joint *clone() const { return nullptr; }
		Joint *copy(Joint *joint) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveScene(const Stream &stream) const;
		virtual int restoreScene(const Stream &stream);
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
		// world anchors and their offsets from the rigid ends' centres of mass
		void update_anchors();
		
	protected:
		
		// both ends at once; the second form also gives the anchor halfway
		// between the two centres of mass and an axis across the line joining
		// them in the xy plane (the origin and z without two bodies)
		void set_bodies(Body *b0,Body *b1);
		void set_bodies(Body *b0,Body *b1,vec3 &anchor,vec3 &axis);
		
		// a world direction or rotation in an end's frame (as given without
		// the body) and back; the world direction of an axis of each end is
		// their mean with both bodies, the two as given otherwise
		vec3 get_end_axis_0(const vec3 &axis) const;
		vec3 get_end_axis_1(const vec3 &axis) const;
		vec3 get_world_axis_0(const vec3 &axis) const;
		vec3 get_world_axis(const vec3 &axis_0,const vec3 &axis_1) const;
		mat3 get_end_rotation_0(const mat3 &rotation) const;
		mat3 get_end_rotation_1(const mat3 &rotation) const;
		mat3 get_world_rotation(const mat3 &rotation_0,const mat3 &rotation_1) const;
		
		// measured between the ends, 0 without two bodies: the anchors'
		// separation along an axis, the turn of end 0 against end 1 about it
		// (degrees), and their angular velocities' difference along it (0
		// without two rigid ends)
		float get_distance_along(const vec3 &axis) const;
		float get_turn_about(const vec3 &axis) const;
		float get_turn_velocity_about(const vec3 &axis) const;
		// the turn about the axis from an offset, in -180..180, and the
		// anchors' ends' linear velocities' difference along it (0 without
		// two rigid ends)
		float get_turn_from(const vec3 &axis,float offset) const;
		float get_velocity_along(const vec3 &axis) const;
		
		// per-end queries; an end without a rigid body gives zeros (the
		// transform and orientation of a body that is not rigid, the identity
		// without a body)
		const mat4 &get_transform_0() const;
		const mat4 &get_transform_1() const;
		vec3 get_center_of_mass_0() const;
		vec3 get_center_of_mass_1() const;
		quat get_orientation_0() const;
		quat get_orientation_1() const;
		quat get_predicted_orientation_0(float ifps) const;
		quat get_predicted_orientation_1(float ifps) const;
		vec3 get_predicted_position_0(float ifps) const;
		vec3 get_predicted_position_1(float ifps) const;
		vec3 get_linear_velocity_0() const;
		vec3 get_linear_velocity_1() const;
		const vec3 &get_angular_velocity_0() const;
		const vec3 &get_angular_velocity_1() const;
		float get_mass_0() const;
		float get_mass_1() const;
		
		// blocks of the effective mass matrix of each end (zero without a rigid end)
		void get_position_mass_matrix_0(mat3 &ret) const;
		void get_position_mass_matrix_1(mat3 &ret) const;
		void get_rotation_mass_matrix_0(mat3 &ret) const;
		void get_rotation_mass_matrix_1(mat3 &ret) const;
		void get_position_rotation_mass_matrix_0(mat3 &ret) const;
		void get_position_rotation_mass_matrix_1(mat3 &ret) const;
		void get_rotation_position_mass_matrix_0(mat3 &ret) const;
		void get_rotation_position_mass_matrix_1(mat3 &ret) const;
		
		// drawing: the anchors p0 and p1, the ends' axes d0 and d1 from them
		// (points of sizes ps0 and ps1), and the lines from the centres of mass
		void render_axes(Visualizer *visualizer,const vec3 &p0,const vec3 &p1,const vec3 &d0,const vec3 &d1,float ps0,float ps1,const vec4 &color) const;
		// the frame a limit is drawn in at anchor p0 about its axis d0 (of length
		// s), end 0's z axis turned into it where the two are not parallel
		mat4 get_limit_frame(const vec3 &p0,const vec3 &d0,float s) const;
		// end 1's z axis either side of its anchor p1, against a limit's drawing
		void render_limit_marks(Visualizer *visualizer,const vec3 &p1,float s,float ps,const vec4 &color) const;
		
		// -X to end 0 and +X to end 1, after the breaking test
		void add_position_impulse(const vec3 &impulse,float ifps);
		void add_rotation_impulse(const vec3 &impulse,float ifps);
		
		// the anchors' predicted separation along a unit axis, with the lever
		// arms from fresh world anchors; an impulse at those arms, after the
		// breaking test
		float get_predicted_separation(const vec3 &axis,float ifps,vec3 &r0,vec3 &r1) const;
		void add_position_impulse_at(const vec3 &impulse,const vec3 &r0,const vec3 &r1,float ifps);
		
		// one-dimensional rows along a unit world axis
		void response_linear_limits(float min,float max,const vec3 &axis,const mat3 &mass,float ifps);
		void response_linear_motor(float velocity,float force,const vec3 &axis,const mat3 &mass,float ifps);
		void response_linear_damping(float damping,const vec3 &axis,const mat3 &mass,float ifps);
		void response_linear_damping(float damping,const mat3 &mass,float ifps);
		void response_linear_spring(float distance,float spring,const vec3 &axis,const mat3 &mass,float ifps);
		void response_angular_motor(float velocity,float torque,const vec3 &axis,const mat3 &mass,float ifps);
		void response_angular_damping(float damping,const vec3 &axis,const mat3 &mass,float ifps);
		void response_angular_damping(float damping,const mat3 &mass,float ifps);
		void response_angular_spring(float angle,float spring,const vec3 &axis,const mat3 &mass,float ifps);
		void response_angular_limits(float min,float max,const vec3 &axis,const mat3 &mass,float ifps);
		
		// a free axis' drive: its masses and damping factor once per step
		// from the summed mass block, and its rows along a unit world axis,
		// each only when switched on and with a mass
		void update_axis(JointAxis &drive,const mat3 &sum,float ifps) const;
		void response_axis_motor(const JointAxis &drive,const vec3 &axis,float ifps);
		void response_axis_spring(const JointAxis &drive,const vec3 &axis,float ifps);
		void response_axis_damping(const JointAxis &drive,const vec3 &axis,float ifps);
		void response_axis_limits(const JointAxis &drive,const vec3 &axis,float ifps);
		// the four in turn: motor, spring, damping, limits
		void response_axis(const JointAxis &drive,const vec3 &axis,float ifps);
		
		// the predicted twist about the axis, degrees
		float get_predicted_twist(const vec3 &axis,float ifps) const;
		// the softness term's factor: softness over the summed masses, 0
		// without mass
		float get_softness(float softness) const;
		// the inverse of a summed mass block; 0 (and a zero matrix) when it
		// is singular, and the rows that need it are skipped
		static int inverse_mass(mat3 &ret,const mat3 &sum);
		// a range of twist angles wrapped into -180..180: the error towards
		// the nearer end, 0 inside
		static float get_angle_error(float angle,float min,float max);
		
		float error;
		vec3 world_anchor_0;
		vec3 world_anchor_1;
		vec3 anchor_offset_0;
		vec3 anchor_offset_1;
		
	private:
		Joint(const Joint&) = delete;
		Joint &operator=(const Joint&) = delete;
		
		static float clamp01(float v) { return (v > 1.0f) ? 1.0f : ((v > 0.0f) ? v : 0.0f); }
		static BodyRigid *get_body_rigid(Body *body);
		
		signed char type;
		unsigned char enabled;
		unsigned char collision;
		unsigned char broken;
		unsigned char frozen;
		unsigned char force_breakable;
		unsigned char torque_breakable;
		String *name;
		Body *body_0;
		Body *body_1;
		BodyRigid *body_rigid_0;
		BodyRigid *body_rigid_1;
		int stamp;
		int num_iterations;
		float max_force;
		float max_torque;
		float linear_restitution;
		float angular_restitution;
		float linear_softness;
		float angular_softness;
		vec3 anchor_0;
		vec3 anchor_1;
		JointBrokenCallbackBase *broken_callback;
};

/* The members every kind declares with its own settings: its allocator, its
 * drawing, its copy and its records. The step's phases a kind fills are its
 * own to declare.
 */
#define VELMORA_JOINT_KIND(KIND) \
	using Allocator<KIND,64>::operator new; \
	using Allocator<KIND,64>::operator delete; \
	void renderVisualizer(const vec4 &color) override; \
	Joint *clone() const override { return copy(new KIND()); } \
	KIND *copy(KIND *joint) const; \
	int loadWorld(const Xml *xml) override; \
	int saveWorld(Xml *xml) const override; \
	int saveState(const Stream &stream) const override; \
	int restoreState(const Stream &stream) override;

#endif /* __VELMORA_JOINT_H__ */
