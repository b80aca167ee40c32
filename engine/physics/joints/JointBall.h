/* JointBall: a ball and socket.
 *
 * The two anchors are kept together while the bodies turn freely about them,
 * with three optional angular rules: damping of the relative rotation, a cone
 * on the angle between the two bodies' axes, and a twist range about their
 * mean axis, relative to the twist at which the axes were set.
 */

#ifndef __VELMORA_JOINT_BALL_H__
#define __VELMORA_JOINT_BALL_H__

#include "base/Allocator.h"
#include "physics/joints/Joint.h"

/*
 */
class VELMORA_API JointBall : public Joint, public Allocator<JointBall,64> {
	public:
		VELMORA_JOINT_KIND(JointBall)
		
		JointBall();
		JointBall(Body *b0,Body *b1);
		JointBall(Body *b0,Body *b1,const vec3 &anchor);
		JointBall(Body *b0,Body *b1,const vec3 &anchor,const vec3 &axis);
		
		// axes in the ends' frames; each set records the twist of that moment
		void setAxis0(const vec3 &axis);
		const vec3 &getAxis0() const { return axis_0; }
		void setAxis1(const vec3 &axis);
		const vec3 &getAxis1() const { return axis_1; }
		void setWorldAxis(const vec3 &axis);
		vec3 getWorldAxis() const;
		
		void setAngularDamping(float damping);
		float getAngularDamping() const { return angular_damping; }
		// the cone: 0 is off
		void setAngularLimitAngle(float angle);
		float getAngularLimitAngle() const { return angular_limit_angle; }
		// the twist range: on while neither end is at its extreme
		void setAngularLimitFrom(float angle);
		float getAngularLimitFrom() const { return angular_limit_from; }
		void setAngularLimitTo(float angle);
		float getAngularLimitTo() const { return angular_limit_to; }
		float getAngularOffset() const { return angular_offset; }
		
		void update_angular_offset();
		
		void clear() override;
		void accumulate(float ifps) override;
		void update(float ifps) override;
		void response(float ifps) override;
		
		int saveScene(const Stream &stream) const override;
		int restoreScene(const Stream &stream) override;
		
	private:
		void init(const vec3 &anchor,const vec3 &axis);
		vec3 get_position_velocity() const;
		
		vec3 axis_0;
		vec3 axis_1;
		float angular_damping;
		float angular_limit_angle;
		float angular_limit_from;
		float angular_limit_to;
		float angular_offset;
		unsigned char has_damping;
		unsigned char has_cone_limit;
		unsigned char has_twist_limit;
		// the step's masses; a singular one leaves its rows out of the step
		unsigned char has_position_mass;
		unsigned char has_rotation_mass;
		float damping_factor;
		mat3 position_mass;
		mat3 rotation_mass;
		vec3 linear_bias;
		vec3 linear_impulse;
};

#endif /* __VELMORA_JOINT_BALL_H__ */
