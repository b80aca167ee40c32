/* Spline: a key-framed transform track (time, position, rotation, scale).
 *
 * Time queries find the two keys around a time by a binary search and blend
 * them; the ".spline" file ("sp02") stores each key against the previous one,
 * leaving unchanged components out, with 16-bit rotation components.
 * Keys are kept in the order given: the queries expect non-decreasing times.
 */

#ifndef __VELMORA_SPLINE_H__
#define __VELMORA_SPLINE_H__

#include "base/Vector.h"
#include "math/Mat4.h"

class Spline {
		
	public:
		
		Spline();
		explicit Spline(const char *name);
		virtual ~Spline();
		
		struct Frame {
			float time;
			vec3 position;
			quat rotation;
			vec3 scale;
		};
		
		void clear();
		int getNumFrames() const;
		
		int addFrame();
		// out of range indices and negative counts are refused with a message
		void removeFrame(int num);
		void setNumFrames(int num);
		
		void setFrameTime(int num,float time);
		float getFrameTime(int num) const;
		void setFramePosition(int num,const vec3 &position);
		const vec3 &getFramePosition(int num) const;
		void setFrameRotation(int num,const quat &rotation);
		const quat &getFrameRotation(int num) const;
		void setFrameScale(int num,const vec3 &scale);
		const vec3 &getFrameScale(int num) const;
		void setFrameTransform(int num,const mat4 &transform);
		mat4 getFrameTransform(int num) const;
		
		// time first, loop flag second
		mat4 getTransform(float time,int loop) const;
		vec3 getPosition(float time,int loop) const;
		quat getRotation(float time,int loop) const;
		vec3 getScale(float time,int loop) const;
		vec3 getAngularVelocity(float time,int loop) const;
		vec3 getLinearVelocity(float time,int loop) const;
		
		int save(const char *name);
		int load(const char *name);
		
		int save_spline(const char *name);
		int load_spline(const char *name);
		
	private:
		
		float get_frames(float time,int loop,int &frame0,int &frame1) const;
		int check_frame(const char *func,int num) const;
		
		Vector<Frame> frames;
};

#endif /* __VELMORA_SPLINE_H__ */
