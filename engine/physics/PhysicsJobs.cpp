/* The physics jobs.
 */

#include "engine/Engine.h"
#include "physics/Physics.h"
#include "physics/PhysicsJobs.h"
#include "physics/PhysicsScene.h"

/*
 */
void PhysicsUpdateJob::process() {
	if(engine.physics) engine.physics->update();
}

/*
 */
PhysicsCollisionJob::PhysicsCollisionJob() : ifps(0.0f) {
	islands.reserve(1024);
}

// Entries of islands index the scene's island list, which getCollision doesn't check; without
// physics the null scene ends the loop before its first pass.
void PhysicsCollisionJob::process() {
	PhysicsScene *scene = (engine.physics) ? engine.physics->getScene() : nullptr;
	for(int i = 0; scene && i < islands.size(); i++) scene->getCollision(islands[i],ifps);
}

/*
 */
PhysicsSimulationJob::PhysicsSimulationJob() : ifps(0.0f) {
	islands.reserve(1024);
	passes.reserve(1024);
	order.reserve(2048);
}

void PhysicsSimulationJob::process() {
	Physics *physics = engine.physics;
	if(physics == nullptr) return;
	// Needs ifps set beforehand, as the constructor leaves it zero; a step of 0.02 multiplies the
	// factor by 50.
	float bias_factor = physics->getPenetrationFactor() / ifps;
	// One set of scratch lists serves these islands in turn.
	for(int i = 0; i < islands.size(); i++) physics->simulate_island(islands[i],ifps,bias_factor,passes,order,batch);
}
