/* Physics: the fixed-step update, the single- and multi-threaded
 * simulation of the scene's islands, the joint passes and the shuffle, and
 * the flush of the poses at buffer swap.
 *
 * Sections:
 *   Console variables
 *   Update
 *   Simulation
 *   Flush
 */

#include <math.h>

#include "base/Timer.h"
#include "base/VectorStack.h"
#include "engine/ConsoleVariable.h"
#include "engine/Engine.h"
#include "engine/EngineThreads.h"
#include "game/Game.h"
#include "math/Random.h"
#include "math/Sort.h"
#include "objects/Object.h"
#include "physics/bodies/Body.h"
#include "physics/joints/Joint.h"
#include "physics/Physics.h"
#include "physics/PhysicsJobs.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsSolver.h"
#include "render/renderer/Visualizer.h"
#include "world/editor/Editor.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

/******************************************************************************\
*
* Console variables
*
\******************************************************************************/

ConsoleVariableClamp<int> physics_num_threads("physics_num_threads","number of physics threads\n0 is single-threaded physics\n1 is multiple-threaded physics with one thread\n2 is multiple-threaded physics with two threads\n3 is multiple-threaded physics with three threads\n",3,0,3);
ConsoleVariableClamp<int> physics_show_shapes("physics_show_shapes","show body shapes\n0 is not to show body shapes\n1 is to show body shapes\n",0,0,1);
ConsoleVariableClamp<int> physics_show_contacts("physics_show_contacts","show body contacts\n0 is not to show body contacts\n1 is to show body contacts\n",0,0,1);
ConsoleVariableClamp<int> physics_show_joints("physics_show_joints","show body joints\n0 is not to show body joints\n1 is to show body joints\n",0,0,1);

/******************************************************************************\
*
* Update
*
\******************************************************************************/

int Physics::runUpdate() {
	if(update_job == nullptr || engine.threads == nullptr) return 0;
	update_id = engine.threads->runJobs(update_job,sizeof(PhysicsUpdateJob),1);
	return update_id;
}

void Physics::waitUpdate() {
	if(update_job == nullptr || engine.threads == nullptr) return;
	engine.threads->waitJobs(update_id);
}

/* Whole steps of the accumulated frame time, until less than a step is
 * left or the 40 ms budget drops the backlog.
 */
void Physics::update() {
	vec3 camera;
	if(engine.getCameraPosition(camera) == 0) return;
	if(enabled && engine.game) time += engine.game->getIFps() * scale;
	if(time < ifps) return;
	
	long long t0 = Timer::getTime();
	broad_time *= 0.9f;
	narrow_time *= 0.9f;
	update_time *= 0.9f;
	response_time *= 0.9f;
	integrate_time *= 0.9f;
	simulation_time *= 0.9f;
	
	while(1) {
		// bounds of the last step's bodies into the spatial trees
		if(engine.threads) engine.threads->lockWorld();
		for(int i = 0; i < scene->getNumIslands(); i++) {
			Body **bodies = scene->getBodies(i);
			for(int j = 0; j < scene->getNumBodies(i); j++) {
				Body *body = bodies[j];
				if(body->isFrozen()) continue;
				body->updateBounds(ifps);
				Object *object = body->getObject();
				if(object && object->getPosition()) object->getPosition()->flush();
			}
		}
		if(engine.world) engine.world->flush();
		if(engine.threads) engine.threads->unlockWorld();
		
		long long g = Timer::getTime();
		// the camera as this step starts
		engine.getCameraPosition(camera);
		float radius = distance;
		if(engine.world && engine.world->getDistance() < radius) radius = engine.world->getDistance();
		scene->getIntersection(BoundSphere(camera,radius));
		// one clock read ends the broad phase and starts the simulation
		long long s = Timer::getTime();
		broad_time += 1e-7f * (float)(s - g);
		
		frame++;
		if(physics_num_threads.get() > 1 && simulation_jobs && engine.threads && engine.threads->getNumJobs() > 1) simulation_multiple(ifps);
		else simulation_single(ifps);
		long long e = Timer::getTime();
		simulation_time += 1e-7f * (float)(e - s);
		
		run_callbacks();
		
		time -= ifps;
		if(time < ifps) break;
		if((float)((e - t0) + (e - g)) * 1e-6f > 0.04f) {
			time = time - ifps * floorf(time / ifps);
			break;
		}
	}
	scene->update();
	physics_time = 0.9f * physics_time + 1e-7f * (float)(Timer::getTime() - t0);
}

/******************************************************************************\
*
* Simulation
*
\******************************************************************************/

/* The seed depends only on the step counter and the iteration, so every
 * island with the same count is shuffled alike, and a replay from a restored
 * state shuffles as the first run did.
 */
void Physics::randomization(Vector<int> &order,int count,int iteration) const {
	Random random((unsigned int)iteration + (unsigned int)frame * 16807u);
	order.resize(count);
	for(int i = 0; i < count; i++) order[i] = i;
	for(int j = 0; j < count; j += 2) {
		int a = random.getInt(0,count);
		int b = random.getInt(0,count);
		int t = order[a];
		order[a] = order[b];
		order[b] = t;
	}
}

int Physics::joint_compare(Joint *const &a,Joint *const &b) {
	return b->getError() < a->getError();
}

/* Steps 1 to 5 of a step for one island, from the preparation of its
 * contacts to the integration; the caller has restored the contacts and
 * accumulated every body. With phases, the microseconds of the preparation,
 * the iterations and the integration are added to its three entries.
 */
void Physics::simulate_island(int island,float ifps,float bias_factor,Vector<Joint*> &pass,Vector<int> &shuffle,PhysicsSolverBatch &batch,long long *phases) {
	long long t0 = (phases) ? Timer::getTime() : 0;
	PhysicsContact **contacts = scene->getContacts(island);
	for(int i = 0; i < scene->getNumContacts(island); i++) PhysicsSolver::update(contacts[i],bias_factor);
	Joint **joints = scene->getFirstJoints(island);
	for(int i = 0; i < scene->getNumFirstJoints(island); i++) joints[i]->accumulate(ifps);
	Body **bodies = scene->getBodies(island);
	int num_bodies = scene->getNumBodies(island);
	for(int i = 0; i < num_bodies; i++) bodies[i]->update(ifps);
	scene->filterContacts(island);
	scene->filterJoints(island);
	// the filters shorten the island's lists
	contacts = scene->getContacts(island);
	joints = scene->getFirstJoints(island);
	int num_contacts = scene->getNumContacts(island);
	int num_joints = scene->getNumFirstJoints(island);
	for(int i = 0; i < num_joints; i++) joints[i]->update(ifps);
	Joint **second = scene->getSecondJoints(island);
	int num_second = scene->getNumSecondJoints(island);
	// without joints in the shuffled pass the contacts run packed, in groups
	// of four that keep every body's order of impulses
	int packed = (num_second == 0 && num_contacts > 0 && batch.prepare(contacts,num_contacts,num_bodies));
	long long t1 = (phases) ? Timer::getTime() : 0;
	
	for(int j = 0; j < num_iterations; j++) {
		for(int i = 0; i < num_bodies; i++) bodies[i]->response(ifps);
		// joint passes: a joint of n iterations answers in n passes
		pass.clear();
		for(int i = 0; i < num_joints; i++) pass.append(joints[i]);
		for(int k = 1; pass.size(); k++) {
			if(pass.size() > 1) quick_sort(pass.get(),pass.size(),joint_compare);
			for(int i = 0; i < pass.size(); i++) {
				pass[i]->response(ifps);
				if(pass[i]->getNumIterations() <= k) {
					pass[i] = pass[pass.size() - 1];
					pass.resize(pass.size() - 1);
					i--;
				}
			}
		}
		if(packed) {
			batch.load();
			batch.pass(nullptr,num_contacts);
			randomization(shuffle,num_contacts,j);
			batch.pass(shuffle.get(),shuffle.size());
			batch.store();
			continue;
		}
		for(int i = 0; i < num_contacts; i++) {
			if(contacts[i]->response) contacts[i]->response(contacts[i]);
		}
		randomization(shuffle,num_contacts + num_second,j);
		for(int i = 0; i < shuffle.size(); i++) {
			int n = shuffle[i];
			if(n < num_contacts) {
				if(contacts[n]->response) contacts[n]->response(contacts[n]);
			} else {
				second[n - num_contacts]->response(ifps);
			}
		}
	}
	if(packed) batch.finish();
	long long t2 = (phases) ? Timer::getTime() : 0;
	for(int i = 0; i < num_joints; i++) joints[i]->integrate(ifps);
	for(int i = 0; i < num_bodies; i++) bodies[i]->integrate(ifps);
	scene->saveContacts(island);
	if(phases) {
		phases[0] += t1 - t0;
		phases[1] += t2 - t1;
		phases[2] += Timer::getTime() - t2;
	}
}

/* Carried contacts look at it: a body of another island is left alone.
 */
static void mark_islands(PhysicsScene *scene) {
	for(int i = 0; i < scene->getNumIslands(); i++) {
		Body **bodies = scene->getBodies(i);
		for(int j = 0; j < scene->getNumBodies(i); j++) bodies[j]->setIsland(i);
	}
}

/* A cloth reads and pushes rigid bodies of other islands from its own
 * island, so islands holding a cloth run after all the others, one by one
 * and in order, whatever the number of threads.
 */
static int has_cloth(PhysicsScene *scene,int island) {
	Body **bodies = scene->getBodies(island);
	for(int i = 0; i < scene->getNumBodies(island); i++) {
		if(bodies[i]->getType() == Body::BODY_CLOTH) return 1;
	}
	return 0;
}

void Physics::simulation_single(float ifps) {
	long long t = Timer::getTime();
	for(int i = 0; i < scene->getNumIslands(); i++) scene->getCollision(i,ifps);
	long long n = Timer::getTime();
	narrow_time += 1e-7f * (float)(n - t);
	mark_islands(scene);
	scene->restoreContacts();
	for(int i = 0; i < scene->getNumIslands(); i++) {
		Body **bodies = scene->getBodies(i);
		for(int j = 0; j < scene->getNumBodies(i); j++) bodies[j]->accumulate(ifps);
	}
	// preparation, iterations and integration, each summed over the islands
	long long phases[3] = { Timer::getTime() - n, 0, 0 };
	float bias_factor = penetration_factor / ifps;
	for(int i = 0; i < scene->getNumIslands(); i++) {
		if(has_cloth(scene,i) == 0) simulate_island(i,ifps,bias_factor,passes,order,batch,phases);
	}
	for(int i = 0; i < scene->getNumIslands(); i++) {
		if(has_cloth(scene,i)) simulate_island(i,ifps,bias_factor,passes,order,batch,phases);
	}
	update_time += 1e-7f * (float)phases[0];
	response_time += 1e-7f * (float)phases[1];
	integrate_time += 1e-7f * (float)phases[2];
}

/* Each island goes to the last job unless that job already holds at least
 * as many bodies as an earlier one: then to the earliest of the run of
 * jobs the last job does not undercut.
 */
void Physics::divide_islands(const int *sizes,int num_islands,int n,int *jobs) {
	int tally[4] = { 0, 0, 0, 0 };
	for(int i = 0; i < num_islands; i++) {
		int j = n - 1;
		if(n > 1 && tally[n - 1] >= tally[n - 2]) {
			j = n - 2;
			while(j > 0 && tally[n - 1] >= tally[j - 1]) j--;
		}
		jobs[i] = j;
		tally[j] += sizes[i];
	}
}

namespace {
	
	enum {
		// the islands a step divides without touching the heap
		NUM_STACK_ISLANDS = 256,
	};
	
	// job 0 on the caller, the others on the pool, joined before returning
	template <class Job> void run_jobs(Job *jobs,int n) {
		int id = (n > 1) ? engine.threads->runJobs(jobs + 1,sizeof(Job),n - 1) : 0;
		jobs[0].process();
		if(n > 1) engine.threads->waitJobs(id);
	}
	
}

void Physics::simulation_multiple(float ifps) {
	int n = physics_num_threads.get();
	if(n > 4) n = 4;
	if(n < 1) n = 1;
	for(int i = 0; i < n; i++) {
		collision_jobs[i].islands.clear();
		collision_jobs[i].ifps = ifps;
		simulation_jobs[i].islands.clear();
		simulation_jobs[i].ifps = ifps;
	}
	int num_islands = scene->getNumIslands();
	VectorStack<int,NUM_STACK_ISLANDS> sizes;
	VectorStack<int,NUM_STACK_ISLANDS> jobs;
	VectorStack<int,NUM_STACK_ISLANDS> serial;
	sizes.resize(num_islands);
	jobs.resize(num_islands);
	for(int i = 0; i < num_islands; i++) sizes[i] = scene->getNumBodies(i);
	divide_islands(sizes.get(),num_islands,n,jobs.get());
	for(int i = 0; i < num_islands; i++) {
		collision_jobs[jobs[i]].islands.append(i);
		if(has_cloth(scene,i)) serial.append(i);
		else simulation_jobs[jobs[i]].islands.append(i);
	}
	
	long long t = Timer::getTime();
	run_jobs(collision_jobs,n);
	narrow_time += 1e-7f * (float)(Timer::getTime() - t);
	
	mark_islands(scene);
	scene->restoreContacts();
	for(int i = 0; i < num_islands; i++) {
		Body **bodies = scene->getBodies(i);
		for(int j = 0; j < scene->getNumBodies(i); j++) bodies[j]->accumulate(ifps);
	}
	
	run_jobs(simulation_jobs,n);
	float bias_factor = penetration_factor / ifps;
	for(int i = 0; i < serial.size(); i++) simulate_island(serial[i],ifps,bias_factor,passes,order,batch);
}

/******************************************************************************\
*
* Flush
*
\******************************************************************************/

void Physics::flush() {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer && visualizer->isEnabled() && engine.editor && engine.editor->isLoaded()) {
		for(int i = 0; i < scene->getNumIslands(); i++) {
			Body **bodies = scene->getBodies(i);
			for(int j = 0; j < scene->getNumBodies(i); j++) {
				if(physics_show_shapes.get()) bodies[j]->renderShapes();
				if(physics_show_contacts.get()) bodies[j]->renderContacts();
			}
			if(physics_show_joints.get()) {
				Joint **joints = scene->getFirstJoints(i);
				for(int j = 0; j < scene->getNumFirstJoints(i); j++) joints[j]->renderVisualizer(vec4(1.0f,1.0f,0.0f,1.0f));
			}
		}
	}
	flush_flag = 1;
	for(int i = 0; i < scene->getNumIslands(); i++) {
		Body **bodies = scene->getBodies(i);
		for(int j = 0; j < scene->getNumBodies(i); j++) {
			if(bodies[j]->isFrozen() == 0) bodies[j]->flush(time);
		}
	}
	flush_flag = 0;
}
