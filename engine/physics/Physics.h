/* Physics: the physics root's settings and the core's flush state.
 *
 * The settings are plain fields every body, joint and contact reads; each
 * setter clamps its value, clear() restores the defaults. World elements
 * write only the settings that differ from their defaults.
 *
 * While the core writes its bodies' transforms into their objects (at the end
 * of a step, and while a scene is restored) isFlush() answers 1, and moving a
 * parent then leaves the child objects that have bodies where physics put them.
 */

#ifndef __VELMORA_PHYSICS_H__
#define __VELMORA_PHYSICS_H__

#include "base/Base.h"
#include "base/Vector.h"
#include "math/Vec3.h"

class Body;
class BodyContactCallbackBase;
class BodyFrozenCallbackBase;
class BodyPositionCallbackBase;
class Joint;
class JointBrokenCallbackBase;
class Stream;
class Xml;

/*
 */
class VELMORA_API Physics {
	public:
		Physics();
		virtual ~Physics();
		
		// every setting back to its default, the flush flag cleared, body and
		// shape ids counted from 0 again
		void clear();
		
		void setEnabled(int enabled) { this->enabled = enabled; }
		int isEnabled() const { return enabled; }
		void setIFps(float ifps) { this->ifps = at_least(ifps,1e-6f); }
		float getIFps() const { return ifps; }
		void setScale(float scale) { this->scale = (scale > 16.0f) ? 16.0f : at_least(scale,0.0f); }
		float getScale() const { return scale; }
		void setTime(float time) { this->time = at_least(time,0.0f); }
		float getTime() const { return time; }
		void setFrame(int frame) { this->frame = frame; }
		int getFrame() const { return frame; }
		void setDistance(float distance) { this->distance = at_least(distance,0.0f); }
		float getDistance() const { return distance; }
		void setNumIterations(int num) { num_iterations = (num < 1) ? 1 : num; }
		int getNumIterations() const { return num_iterations; }
		void setLinearDamping(float damping) { linear_damping = at_least(damping,0.0f); }
		float getLinearDamping() const { return linear_damping; }
		void setAngularDamping(float damping) { angular_damping = at_least(damping,0.0f); }
		float getAngularDamping() const { return angular_damping; }
		void setMaxLinearVelocity(float velocity) { max_linear_velocity = at_least(velocity,0.0f); }
		float getMaxLinearVelocity() const { return max_linear_velocity; }
		void setMaxAngularVelocity(float velocity) { max_angular_velocity = at_least(velocity,0.0f); }
		float getMaxAngularVelocity() const { return max_angular_velocity; }
		void setFrozenLinearVelocity(float velocity) { frozen_linear_velocity = at_least(velocity,0.0f); }
		float getFrozenLinearVelocity() const { return frozen_linear_velocity; }
		void setFrozenAngularVelocity(float velocity) { frozen_angular_velocity = at_least(velocity,0.0f); }
		float getFrozenAngularVelocity() const { return frozen_angular_velocity; }
		void setNumFrozenFrames(int num) { num_frozen_frames = (num < 1) ? 1 : num; }
		int getNumFrozenFrames() const { return num_frozen_frames; }
		void setPenetrationFactor(float factor) { penetration_factor = (factor > 1.0f) ? 1.0f : at_least(factor,0.0f); }
		float getPenetrationFactor() const { return penetration_factor; }
		void setPenetrationTolerance(float tolerance) { penetration_tolerance = at_least(tolerance,0.0f); }
		float getPenetrationTolerance() const { return penetration_tolerance; }
		void setGravity(const vec3 &gravity) { this->gravity = gravity; }
		const vec3 &getGravity() const { return gravity; }
		
		// the physics element of a world file: keys present are set (and
		// clamped) on top of the current values; saving writes the changed ones
		int loadWorld(const Xml *xml);
		int saveWorld(Xml *xml) const;
		// a "settings" document with one "physics" element; needs a loaded world
		int loadSettings(const char *name);
		int saveSettings(const char *name);
		// the settings part of a saved state, time and frame included
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
		int isFlush() const { return flush_flag; }
		// set around the write-back of body transforms
		void setFlush(int flush) { flush_flag = (flush != 0); }
		
		// the event queue: bodies and joints append during a step, possibly
		// from several jobs; an exact duplicate of a queued event is dropped
		void add_body_frozen_callback(BodyFrozenCallbackBase *callback,Body *body);
		void add_body_position_callback(BodyPositionCallbackBase *callback,Body *body);
		void add_body_contact_callback(BodyContactCallbackBase *callback,Body *body,int contact);
		void add_joint_broken_callback(JointBrokenCallbackBase *callback,Joint *joint);
		// runs and empties the four lists: frozen, position, contact, broken
		void run_callbacks();
		int getNumCallbacks() const;
		
		// a body, joint or event object that goes leaves the queue and the scene
		void remove_body(Body *body);
		void remove_joint(Joint *joint);
		void remove_callback(const void *callback);
		
	private:
		struct BodyFrozenCallback {
			BodyFrozenCallbackBase *callback;
			Body *body;
		};
		struct BodyPositionCallback {
			BodyPositionCallbackBase *callback;
			Body *body;
		};
		struct BodyContactCallback {
			BodyContactCallbackBase *callback;
			Body *body;
			int contact;
		};
		struct JointBrokenCallback {
			JointBrokenCallbackBase *callback;
			Joint *joint;
		};
		
		void lock_events();
		void unlock_events();
		
		static float at_least(float value,float min) { return (value < min) ? min : value; }
		
		int enabled;
		float ifps;
		float scale;
		float time;
		int frame;
		float distance;
		int num_iterations;
		float linear_damping;
		float angular_damping;
		float max_linear_velocity;
		float max_angular_velocity;
		float frozen_linear_velocity;
		float frozen_angular_velocity;
		int num_frozen_frames;
		float penetration_factor;
		float penetration_tolerance;
		vec3 gravity;
		
		int flush_flag;
		
		int event_lock;
		Vector<BodyFrozenCallback> frozen_callbacks;
		Vector<BodyPositionCallback> position_callbacks;
		Vector<BodyContactCallback> contact_callbacks;
		Vector<JointBrokenCallback> broken_callbacks;
};

#endif /* __VELMORA_PHYSICS_H__ */
