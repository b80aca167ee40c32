// A 64 x 64 cloth pinned at two corners beside a peer physics library's soft
// body in one run, 300 steps at 1/60, nothing to collide with. Our side runs
// the pins' and the cloth's step phases; the peer runs its whole soft-body
// step. Counters: milliseconds per step, the lowest point reached and the
// height of the pinned corners.
//
// Both sides get the same number of constraint passes per step, enough for
// each to hang. The peer sweeps its links in rows from the pinned edge, so a
// single pass already carries the pins' hold down the sheet; ours visits its
// links in a shuffled order, and with one pass the hold spreads only a few
// links per step: the sheet then stretches like rubber while the pins hold.

#include <benchmark/benchmark.h>

#include <math.h>

#include <chrono>

#include "engine/Engine.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/joints/JointPin.h"
#include "physics/Physics.h"
#include "players/Player.h"
#include "world/editor/Editor.h"

#ifdef VELMORA_HAVE_BULLET_SOFTBODY
	#include <btBulletDynamicsCommon.h>
	#include <BulletSoftBody/btSoftBodyHelpers.h>
	#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
	#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#endif

namespace {

enum {
	CELLS = 64,
	NUM_STEPS = 300,
	NUM_PASSES = 16,
};

const float IFPS = 1.0f / 60.0f;
const float SIZE = 4.0f;

void run_ours(benchmark::State &state) {
	for(auto _ : state) {
		EngineRegistry saved = engine;
		engine.world = nullptr;
		engine.physics = new Physics();
		engine.editor = new Editor();
		Player *player = new Player();
		engine.editor->setPlayer(player);
		ObjectMeshDynamic *object = new ObjectMeshDynamic();
		float step = SIZE / CELLS;
		for(int j = 0; j <= CELLS; j++) {
			for(int i = 0; i <= CELLS; i++) object->addVertex(vec3(i * step,j * step,0.0f));
		}
		for(int j = 0; j < CELLS; j++) {
			for(int i = 0; i < CELLS; i++) {
				int a = j * (CELLS + 1) + i;
				int t[6] = { a, a + 1, a + CELLS + 2, a, a + CELLS + 2, a + CELLS + 1 };
				for(int k = 0; k < 6; k++) object->addIndex((unsigned short)t[k]);
			}
		}
		BodyCloth *cloth = new BodyCloth(object);
		cloth->setCollision(0);
		cloth->setNumIterations(NUM_PASSES);
		BodyDummy *holder = new BodyDummy();
		JointPin *pins[2] = {
			new JointPin(holder,cloth,vec3(0.0f,SIZE,0.0f),vec3(step * 0.5f)),
			new JointPin(holder,cloth,vec3(SIZE,SIZE,0.0f),vec3(step * 0.5f)),
		};
		auto begin = std::chrono::steady_clock::now();
		for(int i = 0; i < NUM_STEPS; i++) {
			for(JointPin *pin : pins) pin->accumulate(IFPS);
			cloth->update(IFPS);
			cloth->response(IFPS);
			for(JointPin *pin : pins) pin->integrate(IFPS);
			cloth->integrate(IFPS);
		}
		auto end = std::chrono::steady_clock::now();
		float lowest = 0.0f;
		for(int i = 0; i < cloth->getNumParticles(); i++) lowest = std::min(lowest,cloth->getParticlePosition(i).z);
		float corner = 0.0f;
		for(JointPin *pin : pins) {
			for(int i = 0; i < pin->getNumParticles(); i++) {
				float z = cloth->getParticlePosition(pin->getParticle(i).index).z;
				if(fabsf(z) > fabsf(corner)) corner = z;
			}
		}
		state.counters["pinned"] = pins[0]->getNumParticles() + pins[1]->getNumParticles();
		state.counters["corner_z"] = corner;
		state.counters["ms_per_step"] = std::chrono::duration<double,std::milli>(end - begin).count() / NUM_STEPS;
		state.counters["lowest"] = lowest;
		delete holder;
		delete object;
		engine.editor->setPlayer(nullptr);
		delete player;
		delete engine.editor;
		delete engine.physics;
		engine = saved;
	}
}

void BM_OursCloth(benchmark::State &state) { run_ours(state); }
BENCHMARK(BM_OursCloth)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef VELMORA_HAVE_BULLET_SOFTBODY

void run_peer(benchmark::State &state) {
	for(auto _ : state) {
		btSoftBodyRigidBodyCollisionConfiguration configuration;
		btCollisionDispatcher dispatcher(&configuration);
		btDbvtBroadphase broadphase;
		btSequentialImpulseConstraintSolver solver;
		btSoftRigidDynamicsWorld world(&dispatcher,&broadphase,&solver,&configuration);
		world.setGravity(btVector3(0.0f,0.0f,-9.81f));
		btSoftBodyWorldInfo &info = world.getWorldInfo();
		info.m_gravity = btVector3(0.0f,0.0f,-9.81f);
		info.m_sparsesdf.Initialize();
		// the two corners at y = SIZE fixed, the cells split along a diagonal
		btSoftBody *cloth = btSoftBodyHelpers::CreatePatch(info,btVector3(0.0f,SIZE,0.0f),btVector3(SIZE,SIZE,0.0f),
			btVector3(0.0f,0.0f,0.0f),btVector3(SIZE,0.0f,0.0f),CELLS + 1,CELLS + 1,1 + 2,true);
		// bending links two nodes apart stand for our bending links
		cloth->generateBendingConstraints(2);
		cloth->m_cfg.piterations = NUM_PASSES;
		cloth->m_cfg.kDP = 0.0f;
		cloth->m_cfg.collisions = 0;
		world.addSoftBody(cloth);
		auto begin = std::chrono::steady_clock::now();
		for(int i = 0; i < NUM_STEPS; i++) world.stepSimulation(IFPS,0);
		auto end = std::chrono::steady_clock::now();
		float lowest = 0.0f;
		for(int i = 0; i < cloth->m_nodes.size(); i++) lowest = std::min(lowest,(float)cloth->m_nodes[i].m_x.z());
		state.counters["corner_z"] = (float)cloth->m_nodes[0].m_x.z();
		state.counters["ms_per_step"] = std::chrono::duration<double,std::milli>(end - begin).count() / NUM_STEPS;
		state.counters["lowest"] = lowest;
		world.removeSoftBody(cloth);
		delete cloth;
	}
}

void BM_PeerCloth(benchmark::State &state) { run_peer(state); }
BENCHMARK(BM_PeerCloth)->Iterations(1)->Unit(benchmark::kMillisecond);

#endif

}
