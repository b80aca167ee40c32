// Jointed chains beside a peer physics library in one run: a 100-link rope of
// ball joints and a 100-link hinge chain, hung from a fixed point and released
// horizontally, 10 solver iterations, 1000 steps at 1/60. Our side runs the
// step's joint work (warm start, update, ordered and shuffled responses,
// integration) on free bodies; the peer runs its whole step on bodies that
// never touch. Counters: milliseconds per step and the largest anchor gap.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "math/Random.h"
#include "math/Sort.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "physics/joints/JointBall.h"
#include "physics/joints/JointHinge.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeBox.h"

#ifdef VELMORA_HAVE_BULLET_DYNAMICS
	#include <btBulletDynamicsCommon.h>
#endif

namespace {

enum {
	NUM_LINKS = 100,
	NUM_STEPS = 1000,
	NUM_ITERATIONS = 10,
};

const float IFPS = 1.0f / 60.0f;

// Gives 1 when a has the larger error and 0 otherwise, so two joints with equal errors answer 0 in
// both directions.
struct ErrorCompare {
	int operator()(Joint *const &a,Joint *const &b) const { return b->getError() < a->getError(); }
};

// links 1 long along x from a fixed point at the origin
struct Chain {
	// Replaces the global engine registry with one that has a fresh Physics and no world before
	// the first body is created. The old registry is kept in saved for the destructor.
	explicit Chain(int hinge) {
		saved = engine;
		engine.world = nullptr;
		engine.physics = new Physics();
		top = new BodyDummy();
		Body *previous = top;
		for(int i = 0; i < NUM_LINKS; i++) {
			BodyRigid *body = new BodyRigid();
			ShapeBox *box = new ShapeBox(vec3(0.9f,0.2f,0.2f));
			box->setMass(10.0f);
			body->addShape(box);
			// Link i is centred at i + 0.5 and 0.9 long, so link 3 spans 3.05 to 3.95. Its anchor
			// at x = 3 lies midway in the 0.1 gap to link 2, which ends at 2.95.
			body->setTransform(translate(vec3(i + 0.5f,0.0f,0.0f)));
			vec3 anchor((float)i,0.0f,0.0f);
			// The hinge axis is y, across the chain, so the links can swing in the xz plane.
			if(hinge) joints.push_back(new JointHinge(previous,body,anchor,vec3(0.0f,1.0f,0.0f)));
			else joints.push_back(new JointBall(previous,body,anchor));
			bodies.push_back(body);
			previous = body;
		}
	}
	// The bodies are deleted while engine.physics still exists, and the registry is restored last,
	// after the temporary Physics is gone.
	~Chain() {
		for(BodyRigid *body : bodies) delete body;
		delete top;
		delete engine.physics;
		engine = saved;
	}
	// The order of the phases matters: joints accumulate before the bodies update, the solver
	// passes run between the updates and the integrations, and joints integrate before bodies. The
	// frame number only feeds the shuffle seed.
	void step(int frame) {
		for(Joint *joint : joints) joint->accumulate(IFPS);
		for(BodyRigid *body : bodies) body->update(IFPS);
		for(Joint *joint : joints) joint->update(IFPS);
		for(int it = 0; it < NUM_ITERATIONS; it++) {
			// Sorts a fresh copy each iteration, since the errors may have changed. The joints
			// vector itself keeps chain order, which gap and the shuffled pass index into.
			passes = joints;
			quick_sort(passes.data(),(int)passes.size(),ErrorCompare());
			for(Joint *joint : passes) joint->response(IFPS);
			// the shuffled pass, seeded as the step seeds it
			int count = (int)joints.size();
			order.resize(count);
			for(int i = 0; i < count; i++) order[i] = i;
			// The seed differs for each iteration of each frame, because it stays below 16807:
			// frame 2, iteration 3 gives 33617. Runs therefore repeat exactly.
			Random random((unsigned int)(it + frame * 16807));
			// Stepping by two makes 50 random swaps for 100 joints. A swap may pick the same slot
			// twice, so some joints can keep their place, but order remains a permutation. The
			// draws must stay below count to index it.
			for(int i = 0; i < count; i += 2) {
				int a = random.getInt(0,count);
				int b = random.getInt(0,count);
				int t = order[a];
				order[a] = order[b];
				order[b] = t;
			}
			// Each joint gets one response here and one in the sorted pass, so 10 iterations come
			// to 20 responses per joint and step.
			for(int i : order) joints[i]->response(IFPS);
		}
		for(Joint *joint : joints) joint->integrate(IFPS);
		for(BodyRigid *body : bodies) body->integrate(IFPS);
	}
	// Carries both anchors of a joint through their bodies' transforms and takes the largest
	// distance between the two points. It is 0 when the joints hold exactly.
	float gap() const {
		float worst = 0.0f;
		for(int i = 0; i < NUM_LINKS; i++) {
			const Body *b0 = joints[i]->getBody0();
			const Body *b1 = joints[i]->getBody1();
			float d = length(b0->getTransform() * joints[i]->getAnchor0() - b1->getTransform() * joints[i]->getAnchor1());
			if(d > worst) worst = d;
		}
		return worst;
	}
	EngineRegistry saved;
	BodyDummy *top;
	std::vector<BodyRigid*> bodies;
	std::vector<Joint*> joints;
	// Scratch for step, kept as members so that their storage is reused from one iteration to the
	// next.
	std::vector<Joint*> passes;
	std::vector<int> order;
};

void run_ours(benchmark::State &state,int hinge) {
	for(auto _ : state) {
		Chain chain(hinge);
		float worst = 0.0f;
		auto begin = std::chrono::steady_clock::now();
		for(int i = 0; i < NUM_STEPS; i++) {
			chain.step(i);
			// The gap is measured inside the timed span, after each step, so that a brief peak is
			// caught. run_peer does the same, which keeps the two times comparable.
			float g = chain.gap();
			if(g > worst) worst = g;
		}
		auto end = std::chrono::steady_clock::now();
		state.counters["ms_per_step"] = std::chrono::duration<double,std::milli>(end - begin).count() / NUM_STEPS;
		state.counters["max_gap"] = worst;
	}
}

void BM_OursBallRope(benchmark::State &state) { run_ours(state,0); }
void BM_OursHingeChain(benchmark::State &state) { run_ours(state,1); }
// With one iteration the counters, which are assigned and not summed, describe exactly one full
// run.
BENCHMARK(BM_OursBallRope)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursHingeChain)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef VELMORA_HAVE_BULLET_DYNAMICS

// Builds the same chain in Bullet. The locals are declared so that constraints are destroyed
// before bodies, and bodies before their motion states and the shared shape.
void run_peer(benchmark::State &state,int hinge) {
	for(auto _ : state) {
		btDefaultCollisionConfiguration configuration;
		btCollisionDispatcher dispatcher(&configuration);
		btDbvtBroadphase broadphase;
		btSequentialImpulseConstraintSolver solver;
		btDiscreteDynamicsWorld world(&dispatcher,&broadphase,&solver,&configuration);
		world.setGravity(btVector3(0.0f,0.0f,-9.81f));
		world.getSolverInfo().m_numIterations = NUM_ITERATIONS;
		// Half extents of the 0.9 x 0.2 x 0.2 box; one shape serves all the links.
		btBoxShape shape(btVector3(0.45f,0.1f,0.1f));
		btVector3 inertia;
		shape.calculateLocalInertia(10.0f,inertia);
		std::vector<std::unique_ptr<btDefaultMotionState>> states;
		std::vector<std::unique_ptr<btRigidBody>> bodies;
		std::vector<std::unique_ptr<btTypedConstraint>> constraints;
		for(int i = 0; i < NUM_LINKS; i++) {
			btTransform t;
			t.setIdentity();
			t.setOrigin(btVector3(i + 0.5f,0.0f,0.0f));
			states.emplace_back(new btDefaultMotionState(t));
			btRigidBody::btRigidBodyConstructionInfo info(10.0f,states.back().get(),&shape,inertia);
			bodies.emplace_back(new btRigidBody(info));
			// Keeps Bullet from putting slow links to sleep, which would skip their work and lower
			// the time per step.
			bodies.back()->setActivationState(DISABLE_DEACTIVATION);
			world.addRigidBody(bodies.back().get());
			btVector3 pivot(-0.5f,0.0f,0.0f);
			btTypedConstraint *c = nullptr;
			if(i == 0) {
				// The constructor with a single body ties it to a fixed point in the world: the
				// first link's centre at 0.5 plus the pivot at -0.5 gives the origin.
				if(hinge) c = new btHingeConstraint(*bodies[0],pivot,btVector3(0.0f,1.0f,0.0f));
				else c = new btPoint2PointConstraint(*bodies[0],pivot);
			} else {
				// The far end of the previous link. For i = 3 it is 2.5 + 0.5 = 3, and the link's
				// own pivot gives 3.5 - 0.5 = 3, so the chain starts without a gap.
				btVector3 other(0.5f,0.0f,0.0f);
				btVector3 axis(0.0f,1.0f,0.0f);
				if(hinge) c = new btHingeConstraint(*bodies[i - 1],*bodies[i],other,pivot,axis,axis);
				else c = new btPoint2PointConstraint(*bodies[i - 1],*bodies[i],other,pivot);
			}
			constraints.emplace_back(c);
			// the linked links never collide, as our joints' bodies do not
			world.addConstraint(c,true);
		}
		float worst = 0.0f;
		auto begin = std::chrono::steady_clock::now();
		for(int step = 0; step < NUM_STEPS; step++) {
			// With 0 as the substep limit Bullet takes one step of exactly IFPS, without splitting
			// or interpolating time.
			world.stepSimulation(IFPS,0);
			for(int i = 0; i < NUM_LINKS; i++) {
				// The first link is measured against the origin, where it is hung; the others
				// against the far end of the link before.
				btVector3 a = (i == 0) ? btVector3(0.0f,0.0f,0.0f) : bodies[i - 1]->getWorldTransform() * btVector3(0.5f,0.0f,0.0f);
				btVector3 b = bodies[i]->getWorldTransform() * btVector3(-0.5f,0.0f,0.0f);
				float d = (a - b).length();
				if(d > worst) worst = d;
			}
		}
		auto end = std::chrono::steady_clock::now();
		state.counters["ms_per_step"] = std::chrono::duration<double,std::milli>(end - begin).count() / NUM_STEPS;
		state.counters["max_gap"] = worst;
		// Constraints leave the world before the bodies they refer to, and both before their
		// owners free them.
		for(auto &c : constraints) world.removeConstraint(c.get());
		for(auto &b : bodies) world.removeRigidBody(b.get());
	}
}

void BM_PeerBallRope(benchmark::State &state) { run_peer(state,0); }
void BM_PeerHingeChain(benchmark::State &state) { run_peer(state,1); }
BENCHMARK(BM_PeerBallRope)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerHingeChain)->Iterations(1)->Unit(benchmark::kMillisecond);

#endif

} // namespace
