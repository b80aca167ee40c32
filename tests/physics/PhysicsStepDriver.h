// One fixed physics step on a scene, single-threaded, in the order the
// physics root runs it: bounds, gathering, narrow phase, contact records,
// preparation, joints and bodies, the iterations with ordered joint passes
// and a shuffled pass, integration, contacts saved, events run.

#ifndef VELMORA_TESTS_PHYSICS_STEP_DRIVER_H
#define VELMORA_TESTS_PHYSICS_STEP_DRIVER_H

#include <vector>

#include "engine/Engine.h"
#include "math/Random.h"
#include "math/Sort.h"
#include "objects/Object.h"
#include "physics/bodies/Body.h"
#include "physics/joints/Joint.h"
#include "physics/Physics.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsSolver.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

namespace physics_test {

// Non-zero when a has the greater error, the reverse of ascending order; equal errors give 0 both
// ways.
struct JointErrorCompare {
	int operator()(Joint *const &a,Joint *const &b) const { return b->getError() < a->getError(); }
};

// Uses the scene without owning it, and needs engine.physics set before step() is called.
class StepDriver {
	public:
		explicit StepDriver(PhysicsScene *scene) : scene(scene) { }
		
		void step() {
			Physics *physics = engine.physics;
			float ifps = physics->getIFps();
			// Must come before the gathering below: it walks the islands the scene still holds
			// from the step before.
			bounds(ifps);
			scene->getIntersection(BoundSphere(vec3_zero,1e6f));
			int num_islands = scene->getNumIslands();
			for(int i = 0; i < num_islands; i++) scene->getCollision(i,ifps);
			scene->restoreContacts();
			for(int i = 0; i < num_islands; i++) {
				for(int j = 0; j < scene->getNumBodies(i); j++) scene->getBodies(i)[j]->accumulate(ifps);
			}
			// With a penetration factor of 0.1 and steps of 1/60 this is 6, so a depth 0.05 beyond
			// the tolerance gives a bias of 0.3.
			float bias_factor = physics->getPenetrationFactor() / ifps;
			for(int i = 0; i < num_islands; i++) {
				for(int j = 0; j < scene->getNumContacts(i); j++) PhysicsSolver::update(scene->getContacts(i)[j],bias_factor);
				for(int j = 0; j < scene->getNumFirstJoints(i); j++) scene->getFirstJoints(i)[j]->accumulate(ifps);
				for(int j = 0; j < scene->getNumBodies(i); j++) scene->getBodies(i)[j]->update(ifps);
				scene->filterContacts(i);
				scene->filterJoints(i);
				for(int j = 0; j < scene->getNumFirstJoints(i); j++) scene->getFirstJoints(i)[j]->update(ifps);
			}
			// Starts only once all islands are prepared; iterate() reads the counts afresh, after
			// the filters have run.
			for(int i = 0; i < num_islands; i++) {
				for(int it = 0; it < physics->getNumIterations(); it++) iterate(i,it,ifps);
			}
			for(int i = 0; i < num_islands; i++) {
				for(int j = 0; j < scene->getNumFirstJoints(i); j++) scene->getFirstJoints(i)[j]->integrate(ifps);
				for(int j = 0; j < scene->getNumBodies(i); j++) scene->getBodies(i)[j]->integrate(ifps);
				scene->saveContacts(i);
			}
			physics->run_callbacks();
			// The frame number seeds the shuffle in iterate(), so the next step gets another seed.
			physics->setFrame(physics->getFrame() + 1);
		}
		
	private:
		// the bodies of the last step move their bounds, the trees follow
		void bounds(float ifps) {
			for(int i = 0; i < scene->getNumIslands(); i++) {
				for(int j = 0; j < scene->getNumBodies(i); j++) {
					Body *body = scene->getBodies(i)[j];
					if(body->isFrozen()) continue;
					body->updateBounds(ifps);
					if(body->getObject()) body->getObject()->update_world_position();
				}
			}
			if(engine.world) engine.world->getSpatial()->update();
		}
		
		void iterate(int island,int iteration,float ifps) {
			for(int j = 0; j < scene->getNumBodies(island); j++) scene->getBodies(island)[j]->response(ifps);
			passes.clear();
			for(int j = 0; j < scene->getNumFirstJoints(island); j++) passes.push_back(scene->getFirstJoints(island)[j]);
			// Pass k answers the joints still listed, then drops those whose count is reached:
			// counts 1 and 3 give one pass with both and two with the second alone. A count of 0
			// still answers once, as the test follows the response.
			for(int k = 1; passes.size(); k++) {
				if(passes.size() > 1) quick_sort(passes.data(),(int)passes.size(),JointErrorCompare());
				for(size_t j = 0; j < passes.size(); j++) {
					passes[j]->response(ifps);
					if(passes[j]->getNumIterations() <= k) {
						// The last joint fills the gap and is answered next, out of sorted order
						// until the next pass sorts again. At j = 0 the unsigned decrement wraps,
						// and the loop's increment brings it back to 0.
						passes[j] = passes.back();
						passes.pop_back();
						j--;
					}
				}
			}
			int u = scene->getNumContacts(island);
			int v = scene->getNumSecondJoints(island);
			PhysicsContact **contacts = scene->getContacts(island);
			for(int j = 0; j < u; j++) {
				// Contacts for which the preparation chose no routine hold null here.
				if(contacts[j]->response) contacts[j]->response(contacts[j]);
			}
			order.resize(u + v);
			// Entries below u are contacts, the rest second joints: with u = 3, entry 4 is second
			// joint 1.
			for(int j = 0; j < u + v; j++) order[j] = j;
			// Seeded from iteration and frame alone, so a rerun shuffles identically.
			Random random((unsigned int)(iteration + engine.physics->getFrame() * 16807));
			// Swapping keeps each index exactly once; five entries get three swaps, and an empty
			// island never asks for a random number.
			for(int j = 0; j < u + v; j += 2) {
				int a = random.getInt(0,u + v);
				int b = random.getInt(0,u + v);
				int t = order[a];
				order[a] = order[b];
				order[b] = t;
			}
			for(int j = 0; j < u + v; j++) {
				int i = order[j];
				if(i < u) {
					if(contacts[i]->response) contacts[i]->response(contacts[i]);
				} else {
					scene->getSecondJoints(island)[i - u]->response(ifps);
				}
			}
		}
		
		PhysicsScene *scene;
		// Scratch lists, refilled by each iterate() call.
		std::vector<Joint*> passes;
		std::vector<int> order;
};

} // namespace physics_test

#endif /* VELMORA_TESTS_PHYSICS_STEP_DRIVER_H */
