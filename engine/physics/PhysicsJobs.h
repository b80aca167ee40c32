/* The physics jobs: the whole update beside the render, and the collision
 * and simulation shares of one step. Physics owns them and hands the arrays
 * to the job threads as they are (first job, distance, count).
 */

#ifndef __VELMORA_PHYSICS_JOBS_H__
#define __VELMORA_PHYSICS_JOBS_H__

#include "base/Vector.h"
#include "engine/EngineJob.h"
#include "physics/PhysicsSolverBatch.h"

class Joint;

/*
 */
class PhysicsUpdateJob : public EngineJobBase {
	public:
		~PhysicsUpdateJob() override { }
		void process() override;
};

/*
 */
class PhysicsCollisionJob : public EngineJobBase {
	public:
		PhysicsCollisionJob();
		~PhysicsCollisionJob() override { }
		void process() override;
		
		float ifps;
		Vector<int> islands;
};

/*
 */
class PhysicsSimulationJob : public EngineJobBase {
	public:
		PhysicsSimulationJob();
		~PhysicsSimulationJob() override { }
		void process() override;
		
		float ifps;
		Vector<int> islands;
		Vector<Joint*> passes;
		Vector<int> order;
		PhysicsSolverBatch batch;
};

#endif /* __VELMORA_PHYSICS_JOBS_H__ */
