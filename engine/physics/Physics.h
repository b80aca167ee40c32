/* Physics: the physics root. It keeps the settings every body, joint and
 * contact reads, owns the scene and the jobs, turns frame time into fixed
 * steps (on a job thread beside the render, or on the main thread), queues
 * the events of bodies and joints, writes the poses back at buffer swap and
 * answers ray queries.
 *
 * The settings are plain fields; each setter clamps its value, clear()
 * restores the defaults. World elements write only the settings that differ
 * from their defaults.
 *
 * While the core writes its bodies' transforms into their objects (at the end
 * of a step, and while a scene is restored) isFlush() answers 1, and moving a
 * parent then leaves the child objects that have bodies where physics put them.
 *
 * Sources: Physics.cpp (settings and persistence), PhysicsEvents.cpp (the
 * event queue), PhysicsStep.cpp (update, simulation, flush), PhysicsJobs.cpp
 * (the job classes), PhysicsQueries.cpp (rays and scene requests).
 */

#ifndef __VELMORA_PHYSICS_H__
#define __VELMORA_PHYSICS_H__

#include "base/Base.h"
#include "base/Vector.h"
#include "math/Vec3.h"
#include "physics/PhysicsSolverBatch.h"
#include "world/WorldBlock.h"

class Body;
class Node;
class Object;
class PhysicsCollisionJob;
class PhysicsScene;
class PhysicsSimulationJob;
class PhysicsUpdateJob;
class Shape;
class BodyContactCallbackBase;
class BodyFrozenCallbackBase;
class BodyPositionCallbackBase;
class Joint;
class JointBrokenCallbackBase;
class Stream;
class Xml;

/*
 */
class VELMORA_API Physics : public WorldBlock {
	public:
		// the jobs exist with two processors or more
		Physics();
		explicit Physics(int num_cpus);
		~Physics() override;
		
		// every setting back to its default, the flush flag cleared, the
		// scene and its snapshots emptied, timers zeroed, body, shape and
		// joint ids counted from 0 again
		void clear() override;
		
		PhysicsScene *getScene() const { return scene; }
		
		// the engine's frame: runUpdate at the start of the render (when a job
		// exists and physics_num_threads is not 0), else update after the
		// world render; waitUpdate and flush at buffer swap
		int hasUpdate() const { return update_job != nullptr; }
		int runUpdate();
		void update();
		void waitUpdate();
		void flush();
		
		// the islands of the latest step
		int getNumIslands() const;
		int getNumBodies() const;
		int getNumJoints() const;
		int getNumContacts() const;
		
		// smoothed seconds
		float getBroadTime() const { return broad_time; }
		float getNarrowTime() const { return narrow_time; }
		float getUpdateTime() const { return update_time; }
		float getResponseTime() const { return response_time; }
		float getIntegrateTime() const { return integrate_time; }
		float getSimulationTime() const { return simulation_time; }
		float getPhysicsTime() const { return physics_time; }
		
		// rays: the first hit in the world's order, and the nearest hit;
		// surface is -1 for a body's shape, shape null for a surface
		Object *getIntersection(const vec3 &p0,const vec3 &p1,int mask,const Vector<Node*> &exclude,int &surface,Shape *&shape);
		Object *getIntersection(const vec3 &p0,const vec3 &p1,int mask,int &surface,Shape *&shape);
		Object *getIntersection(const vec3 &p0,const vec3 &p1,int mask,const Vector<Node*> &exclude,vec3 &point,vec3 &normal,int &surface,Shape *&shape);
		Object *getIntersection(const vec3 &p0,const vec3 &p1,int mask,vec3 &point,vec3 &normal,int &surface,Shape *&shape);
		
		// scene requests
		void addUpdateNode(Node *node);
		void addUpdateNodes(Vector<Node*> &nodes);
		int saveScene();
		int restoreScene(int id);
		int removeScene(int id);
		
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
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		// a "settings" document with one "physics" element; needs a loaded world
		int loadSettings(const char *name);
		int saveSettings(const char *name);
		// the settings part of a saved state, time and frame included
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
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
		
		// the step's pieces, public for the jobs
		void simulation_single(float ifps);
		void simulation_multiple(float ifps);
		// the islands of one simulation step, with the caller's pass list, order
		// and contact batch; phases, when given, gains the microseconds of its
		// three phases
		void simulate_island(int island,float ifps,float bias_factor,Vector<Joint*> &passes,Vector<int> &order,PhysicsSolverBatch &batch,long long *phases = nullptr);
		void randomization(Vector<int> &order,int count,int iteration) const;
		static int joint_compare(Joint *const &a,Joint *const &b);
		// the job a simulation of n jobs gives each island, in scene order
		static void divide_islands(const int *sizes,int num_islands,int num_jobs,int *jobs);
		
	protected:
		// the settings file without the loaded-world test
		int load_settings(const char *name);
		int save_settings(const char *name);
		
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
		
		void init(int num_cpus);
		
		PhysicsScene *scene;
		int update_id;
		PhysicsUpdateJob *update_job;
		PhysicsCollisionJob *collision_jobs;
		PhysicsSimulationJob *simulation_jobs;
		float broad_time;
		float narrow_time;
		float update_time;
		float response_time;
		float integrate_time;
		float simulation_time;
		float physics_time;
		Vector<Joint*> passes;
		Vector<int> order;
		PhysicsSolverBatch batch;
		
		int event_lock;
		Vector<BodyFrozenCallback> frozen_callbacks;
		Vector<BodyPositionCallback> position_callbacks;
		Vector<BodyContactCallback> contact_callbacks;
		Vector<JointBrokenCallback> broken_callbacks;
};

// 0 runs the update on the main thread, 1 to 3 as a job with that many
// simulation jobs at most
template <class Type> class ConsoleVariableClamp;
extern ConsoleVariableClamp<int> physics_num_threads;
extern ConsoleVariableClamp<int> physics_show_shapes;
extern ConsoleVariableClamp<int> physics_show_contacts;
extern ConsoleVariableClamp<int> physics_show_joints;

#endif /* __VELMORA_PHYSICS_H__ */
