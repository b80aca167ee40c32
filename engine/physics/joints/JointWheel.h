/* JointWheel: a ray-cast vehicle wheel.
 *
 * Body 0 is the chassis, body 1 the wheel body; both are rigid. Each step a
 * ray along the suspension axis finds the ground; each solver call turns the
 * compression into a spring and damper load and the slip into tire forces,
 * applied to the chassis at the wheel centre, and spins the wheel as one
 * number driven by a motor and braked by damping and the tire. After the
 * solve the wheel body is placed at the wheel centre, turned by its spin.
 */

#ifndef __VELMORA_JOINT_WHEEL_H__
#define __VELMORA_JOINT_WHEEL_H__

#include "base/Allocator.h"
#include "physics/joints/Joint.h"
#include "physics/joints/JointAxis.h"
#include "physics/joints/JointWheelAxes.h"

class Object;
class Shape;

/*
 */
class VELMORA_API JointWheel : public JointWheelAxes<Joint>, public JointLinearTravel, public JointAngularSpin, public Allocator<JointWheel,64> {
	public:
		VELMORA_JOINT_KIND(JointWheel)
		
		JointWheel();
		JointWheel(Body *b0,Body *b1);
		JointWheel(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis0,const vec3 &axis1);
		
		void setIntersectionMask(int mask) { intersection_mask = mask; }
		int getIntersectionMask() const { return intersection_mask; }
		void setWorldAxis1(const vec3 &axis);
		
		void setTangentAngle(float v);
		float getTangentAngle() const { return tangent_angle; }
		void setTangentFriction(float v);
		float getTangentFriction() const { return tangent_friction; }
		void setBinormalAngle(float v);
		float getBinormalAngle() const { return binormal_angle; }
		void setBinormalFriction(float v);
		float getBinormalFriction() const { return binormal_friction; }
		void setWheelThreshold(float v);
		float getWheelThreshold() const { return wheel_threshold; }
		void setWheelMass(float v);
		float getWheelMass() const { return wheel_mass; }
		void setWheelRadius(float v);
		float getWheelRadius() const { return wheel_radius; }
		void setWheelWidth(float v);
		float getWheelWidth() const { return wheel_width; }
		
		float getCurrentLinearDistance() const { return current_linear_distance; }
		float getCurrentAngularVelocity() const { return current_angular_velocity; }
		float getCurrentSlipRatio() const { return current_slip_ratio; }
		float getCurrentSlipAngle() const { return current_slip_angle; }
		const vec3 &getContactPoint() const { return contact_point; }
		const vec3 &getContactNormal() const { return contact_normal; }
		float getContactFriction() const { return contact_friction; }
		Body *getContactBody() const { return contact_body; }
		Shape *getContactShape() const { return contact_shape; }
		Object *getContactObject() const { return contact_object; }
		int getContactSurface() const { return contact_surface; }
		
		void update(float ifps) override;
		void response(float ifps) override;
		void integrate(float ifps) override;
		
		// the slip ratio (percent) of a rim speed against a longitudinal speed
		static float get_slip_ratio(float rim,float speed);
		
	private:
		void init(const vec3 &anchor,const vec3 &axis0,const vec3 &axis1);
		// the travel's five settings, the turning's three and the wheel's own eight
		enum {
			NUM_WHEEL_SETTINGS = 8,
			NUM_SETTINGS = 16,
		};
		void get_settings(float *values) const;
		void set_settings(const float *values);
		void set_wheel_settings(const float *values);
		
		int intersection_mask;
		float tangent_angle;
		float tangent_friction;
		float binormal_angle;
		float binormal_friction;
		float wheel_threshold;
		float wheel_mass;
		float wheel_radius;
		float wheel_width;
		mat4 wheel_transform;
		float current_linear_distance;
		float current_angular_velocity;
		float wheel_angle;
		float current_slip_ratio;
		float current_slip_angle;
		vec3 world_axis_0;
		vec3 world_axis_1;
		vec3 contact_point;
		vec3 contact_normal;
		float contact_friction;
		Body *contact_body;
		Shape *contact_shape;
		Object *contact_object;
		int contact_surface;
};

#endif /* __VELMORA_JOINT_WHEEL_H__ */
