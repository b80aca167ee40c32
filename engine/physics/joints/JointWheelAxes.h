/* JointWheelAxes: the axes a vehicle wheel's joints keep, over the joint
 * they build on (the locked suspension, the ray-cast wheel).
 *
 * The suspension axis and the axle in body 0's frame, the axle in body 1's;
 * a kind sets the world axle itself, as it may keep more with it.
 */

#ifndef __VELMORA_JOINT_WHEEL_AXES_H__
#define __VELMORA_JOINT_WHEEL_AXES_H__

#include "base/Stream.h"
#include "base/Xml.h"
#include "physics/joints/JointCommon.h"
#include "render/renderer/Visualizer.h"

/*
 */
template <class Base> class JointWheelAxes : public Base {
	public:
		// the suspension axis and the axle in body 0's frame, the axle in body 1's
		void setAxis00(const vec3 &axis) { axis_00 = joint_common::unit(axis); }
		const vec3 &getAxis00() const { return axis_00; }
		void setAxis10(const vec3 &axis) { axis_10 = joint_common::unit(axis); }
		const vec3 &getAxis10() const { return axis_10; }
		void setAxis11(const vec3 &axis) { axis_11 = joint_common::unit(axis); }
		const vec3 &getAxis11() const { return axis_11; }
		void setWorldAxis0(const vec3 &axis) { setAxis00(this->get_end_axis_0(axis)); }
		vec3 getWorldAxis0() const { return this->get_world_axis_0(axis_00); }
		vec3 getWorldAxis1() const { return this->get_world_axis(axis_10,axis_11); }
		
	protected:
		using Base::Base;
		
		// the three axes, in records
		void copy_axes(JointWheelAxes *joint) const {
			joint->setAxis00(axis_00);
			joint->setAxis10(axis_10);
			joint->setAxis11(axis_11);
		}
		void load_axes(const Xml *xml) {
			vec3 a = axis_00;
			if(joint_common::read_vec3(xml,"axis_00",a)) setAxis00(a);
			a = axis_10;
			if(joint_common::read_vec3(xml,"axis_10",a)) setAxis10(a);
			a = axis_11;
			if(joint_common::read_vec3(xml,"axis_11",a)) setAxis11(a);
		}
		void save_axes(Xml *xml) const {
			xml->addChild("axis_00")->setFloatArrayData(axis_00.v,3);
			xml->addChild("axis_10")->setFloatArrayData(axis_10.v,3);
			xml->addChild("axis_11")->setFloatArrayData(axis_11.v,3);
		}
		void save_axes(const Stream &stream) const {
			stream.writeFloatArray(axis_00.v,3);
			stream.writeFloatArray(axis_10.v,3);
			stream.writeFloatArray(axis_11.v,3);
		}
		
		// the anchors with the suspension axis and the axles (a11 the one drawn
		// at end 1) and the lines from the centres of mass, end 1's if asked
		void render_wheel(Visualizer *visualizer,const vec3 &p0,const vec3 &p1,const vec3 &a00,const vec3 &a10,const vec3 &a11,int centre_1,const vec4 &color) const {
			float s0 = visualizer->getScale(p0) * 0.25f;
			float s1 = visualizer->getScale(p1) * 0.25f;
			visualizer->renderPoint3D(p0,s0 * 0.1f,color);
			visualizer->renderPoint3D(p0 + a00 * s0,s0 * 0.1f,color);
			visualizer->renderPoint3D(p0 + a10 * s0,s0 * 0.1f,color);
			visualizer->renderPoint3D(p1,s1 * 0.1f,color);
			visualizer->renderPoint3D(p1 + a00 * s1,s1 * 0.1f,color);
			visualizer->renderPoint3D(p1 + a11 * s1,s1 * 0.1f,color);
			visualizer->renderLine3D(this->get_center_of_mass_0(),p0,color);
			if(centre_1) visualizer->renderLine3D(this->get_center_of_mass_1(),p1,color);
			visualizer->renderLine3D(p0,p0 + a00 * s0,color);
			visualizer->renderLine3D(p1,p1 + a00 * s1,color);
			visualizer->renderLine3D(p0,p0 + a10 * s0,color);
			visualizer->renderLine3D(p1,p1 + a11 * s1,color);
			if(this->isBroken() == 0) visualizer->renderLine3D(p0,p1,vec4(1.0f,0.0f,0.0f,1.0f));
		}
		
		vec3 axis_00;
		vec3 axis_10;
		vec3 axis_11;
};

#endif /* __VELMORA_JOINT_WHEEL_AXES_H__ */
