/* Helpers the joint kinds share: the normalising rule (a vector or quaternion
 * of squared length below 1e-8 is scaled by 1e8, so zero stays zero), clamps,
 * optional world-file children and a mat3 as its twelve stored floats.
 */

#ifndef __VELMORA_JOINT_COMMON_H__
#define __VELMORA_JOINT_COMMON_H__

#include <math.h>

#include "base/Stream.h"
#include "base/Xml.h"
#include "math/Mat3.h"
#include "math/Math.h"
#include "math/Quat.h"
#include "math/Vec3.h"

namespace joint_common {
	
	const float DEG2RAD = 0.017453292f;
	const float RAD2DEG = 57.29578f;
	
	inline vec3 unit(const vec3 &v) {
		return v * Math::rsqrtf(length2(v));
	}
	
	inline quat unit(const quat &q) {
		float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
		float k = (n < 1e-8f) ? 1e8f : 1.0f / sqrtf(n);
		return quat::fromComponents(q.x * k,q.y * k,q.z * k,q.w * k);
	}
	
	// axis times angle (radians) of a unit quaternion's rotation, the angle
	// in -pi..pi; near the identity the axis is not scaled up from a vector
	// part of rounding noise
	inline vec3 rotation_vector(const quat &q) {
		vec3 v(q.x,q.y,q.z);
		float s = sqrtf(length2(v));
		if(s < 1e-12f) return vec3_zero;
		float angle = 2.0f * atan2f(s,fabsf(q.w));
		if(q.w < 0.0f) angle = -angle;
		return v * (angle / s);
	}
	
	inline float clampf(float v,float lo,float hi) {
		return (v < lo) ? lo : ((v > hi) ? hi : v);
	}
	
	inline float at_least0(float v) {
		return (v > 0.0f) ? v : 0.0f;
	}
	
	inline const Xml *find_child(const Xml *xml,const char *name) {
		return xml->isChild(name) ? xml->getChild(name) : nullptr;
	}
	
	// a child's three floats, or the current value when absent
	inline int read_vec3(const Xml *xml,const char *name,vec3 &v) {
		const Xml *x = find_child(xml,name);
		if(x == nullptr) return 0;
		x->getFloatArrayData(v.v,3);
		return 1;
	}
	
	// a reference rotation kept orthonormal, with the inverse the rows use
	inline void set_reference(mat3 &rotation,quat &inverse_rotation,const mat3 &r) {
		rotation = orthonormalize(r);
		inverse_rotation = inverse(quat(rotation));
	}
	
	// a child's twelve floats, three columns with one padding float each
	// (read as 0); the current value where absent
	inline void read_mat3(const Xml *xml,const char *name,mat3 &m) {
		const Xml *x = find_child(xml,name);
		if(x == nullptr) return;
		float f[12];
		for(int i = 0; i < 12; i++) f[i] = m[i];
		x->getFloatArrayData(f,12);
		for(int i = 0; i < 12; i++) m[i] = ((i & 3) == 3) ? 0.0f : f[i];
	}
	
	inline void write_mat3(Xml *xml,const char *name,const mat3 &m) {
		float f[12];
		for(int i = 0; i < 12; i++) f[i] = ((i & 3) == 3) ? 0.0f : m[i];
		xml->addChild(name)->setFloatArrayData(f,12);
	}
	
	// the three columns of four floats, padding written as 0
	inline void write_mat3(const Stream &stream,const mat3 &m) {
		float f[12];
		for(int i = 0; i < 12; i++) f[i] = ((i & 3) == 3) ? 0.0f : m[i];
		stream.writeFloatArray(f,12);
	}
	
	inline int read_mat3(const Stream &stream,mat3 &m) {
		float f[12];
		if(stream.readFloatArray(f,12) == 0) return 0;
		for(int i = 0; i < 12; i++) m[i] = ((i & 3) == 3) ? 0.0f : f[i];
		return 1;
	}
	
	// the basis a joint's locked rows work in and the impulses it carries to
	// the next step, as snapshots and states hold them: the basis, then the
	// first components of each impulse (those left out read as 0)
	inline void write_impulses(const Stream &stream,const mat3 &basis,const vec3 &linear,int num_linear,const vec3 &angular,int num_angular) {
		write_mat3(stream,basis);
		stream.writeFloatArray(linear.v,num_linear);
		stream.writeFloatArray(angular.v,num_angular);
	}
	
	inline int read_impulses(const Stream &stream,mat3 &basis,vec3 &linear,int num_linear,vec3 &angular,int num_angular) {
		linear = vec3_zero;
		angular = vec3_zero;
		if(read_mat3(stream,basis) == 0) return 0;
		return stream.readFloatArray(linear.v,num_linear) != 0 && stream.readFloatArray(angular.v,num_angular) != 0;
	}
	
	// read into the joint's own members, all or none; the basis' transpose follows
	inline int restore_impulses(const Stream &stream,mat3 &basis,mat3 &transposed,vec3 &linear,int num_linear,vec3 &angular,int num_angular) {
		mat3 b;
		vec3 l,a;
		if(read_impulses(stream,b,l,num_linear,a,num_angular) == 0) return 0;
		basis = b;
		transposed = transpose(b);
		linear = l;
		angular = a;
		return 1;
	}
	
}

#endif /* __VELMORA_JOINT_COMMON_H__ */
