// The packed contact passes: the four-lane kernel against its plain twin, the
// groups of a pass (no shared body, every body's order kept), and whole passes
// against the impulse routines run one contact at a time, bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string.h>
#include <vector>

#include "engine/Engine.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/BodyTestUtil.h"
#include "physics/Physics.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsSolver.h"
#include "physics/PhysicsSolverBatch.h"

namespace {

typedef std::mt19937 PhysicsSolverBatchRandom;

float physicsSolverBatch_uniform(PhysicsSolverBatchRandom &random,float from,float to) {
	return std::uniform_real_distribution<float>(from,to)(random);
}

int physicsSolverBatch_int(PhysicsSolverBatchRandom &random,int from,int to) {
	return std::uniform_int_distribution<int>(from,to - 1)(random);
}

vec3 physicsSolverBatch_vec(PhysicsSolverBatchRandom &random,float size) {
	return vec3(physicsSolverBatch_uniform(random,-size,size),physicsSolverBatch_uniform(random,-size,size),physicsSolverBatch_uniform(random,-size,size));
}

// now and then a value small enough to make a step skip, or exactly zero
float physicsSolverBatch_mass(PhysicsSolverBatchRandom &random) {
	int kind = physicsSolverBatch_int(random,0,8);
	if(kind == 0) return 0.0f;
	if(kind == 1) return 1e-9f;
	return physicsSolverBatch_uniform(random,0.05f,2.0f);
}

void physicsSolverBatch_put(float *dst,const vec3 &v,float w) {
	dst[0] = v.x;
	dst[1] = v.y;
	dst[2] = v.z;
	dst[3] = w;
}

float physicsSolverBatch_bits(int on) {
	uint32_t bits = (on) ? 0xffffffffu : 0u;
	float f;
	memcpy(&f,&bits,sizeof(f));
	return f;
}

// contacts between num_bodies slots (a quarter of them static), the empty row
// last, and the zero slot after the bodies
struct PhysicsSolverBatchSet {
	std::vector<PhysicsSolverRow> rows;
	std::vector<PhysicsSolverState> states;
	std::vector<PhysicsSolverMotion> motions;
	std::vector<int> pairs;
	int num_slots;
	
	PhysicsSolverBatchSet(PhysicsSolverBatchRandom &random,int num_contacts,int num_bodies) {
		int zero = num_bodies;
		num_slots = num_bodies + 1;
		rows.resize(num_contacts + 1);
		states.resize(num_contacts + 1);
		motions.resize(num_bodies + 1);
		memset(static_cast<void*>(rows.data()),0,sizeof(PhysicsSolverRow) * rows.size());
		memset(static_cast<void*>(states.data()),0,sizeof(PhysicsSolverState) * states.size());
		memset(static_cast<void*>(motions.data()),0,sizeof(PhysicsSolverMotion) * motions.size());
		for(int i = 0; i < num_contacts; i++) {
			PhysicsSolverRow &row = rows[i];
			int is_body = physicsSolverBatch_int(random,0,4) != 0;
			row.body0 = physicsSolverBatch_int(random,0,num_bodies);
			row.body1 = zero;
			if(is_body) {
				do row.body1 = physicsSolverBatch_int(random,0,num_bodies); while(row.body1 == row.body0);
			}
			vec3 n = normalize(physicsSolverBatch_vec(random,1.0f));
			vec3 t1 = normalize(cross(n,(fabsf(n.x) < 0.5f) ? vec3(1.0f,0.0f,0.0f) : vec3(0.0f,1.0f,0.0f)));
			vec3 t2 = cross(n,t1);
			physicsSolverBatch_put(row.normal,n,physicsSolverBatch_mass(random));
			physicsSolverBatch_put(row.tangent1,t1,(is_body) ? physicsSolverBatch_mass(random) : 0.0f);
			physicsSolverBatch_put(row.tangent2,t2,physicsSolverBatch_mass(random));
			physicsSolverBatch_put(row.lever0,physicsSolverBatch_vec(random,0.7f),physicsSolverBatch_mass(random));
			physicsSolverBatch_put(row.lever1,(is_body) ? physicsSolverBatch_vec(random,0.7f) : vec3_zero,physicsSolverBatch_mass(random));
			physicsSolverBatch_put(row.angular_normal0,physicsSolverBatch_vec(random,1.0f),(physicsSolverBatch_int(random,0,2)) ? physicsSolverBatch_uniform(random,0.0f,0.5f) : 0.0f);
			physicsSolverBatch_put(row.angular_normal1,(is_body) ? physicsSolverBatch_vec(random,1.0f) : vec3_zero,physicsSolverBatch_uniform(random,0.0f,1.0f));
			physicsSolverBatch_put(row.angular_tangent10,physicsSolverBatch_vec(random,1.0f),physicsSolverBatch_bits(is_body));
			physicsSolverBatch_put(row.angular_tangent11,(is_body) ? physicsSolverBatch_vec(random,1.0f) : vec3_zero,0.0f);
			physicsSolverBatch_put(row.angular_tangent20,physicsSolverBatch_vec(random,1.0f),0.0f);
			physicsSolverBatch_put(row.angular_tangent21,(is_body) ? physicsSolverBatch_vec(random,1.0f) : vec3_zero,0.0f);
			PhysicsSolverState &state = states[i];
			state.impulse[0] = physicsSolverBatch_uniform(random,0.0f,1.0f);
			state.impulse[1] = physicsSolverBatch_uniform(random,-1.0f,1.0f);
			state.impulse[2] = physicsSolverBatch_uniform(random,-1.0f,1.0f);
			state.impulse[3] = physicsSolverBatch_uniform(random,0.0f,0.2f);
			physicsSolverBatch_put(state.velocity,vec3_zero,physicsSolverBatch_uniform(random,0.0f,0.5f));
			pairs.push_back(row.body0);
			pairs.push_back((is_body) ? row.body1 : num_slots);
		}
		rows[num_contacts].body0 = zero;
		rows[num_contacts].body1 = zero;
		for(int i = 0; i < num_bodies; i++) {
			PhysicsSolverMotion &m = motions[i];
			physicsSolverBatch_put(m.linear,physicsSolverBatch_vec(random,2.0f),0.0f);
			physicsSolverBatch_put(m.angular,physicsSolverBatch_vec(random,2.0f),0.0f);
			physicsSolverBatch_put(m.linear_correction,physicsSolverBatch_vec(random,0.2f),0.0f);
			physicsSolverBatch_put(m.angular_correction,physicsSolverBatch_vec(random,0.2f),0.0f);
		}
	}
	int num_contacts() const { return (int)rows.size() - 1; }
};

std::vector<int> physicsSolverBatch_shuffle(PhysicsSolverBatchRandom &random,int count) {
	std::vector<int> order(count);
	for(int i = 0; i < count; i++) order[i] = i;
	std::shuffle(order.begin(),order.end(),random);
	return order;
}

Vector<int> physicsSolverBatch_groups(const PhysicsSolverBatchSet &set,const int *order) {
	Vector<int> groups,last,next,fill;
	PhysicsSolverBatch::schedule(set.pairs.data(),set.num_contacts(),set.num_slots,order,set.num_contacts(),groups,last,next,fill);
	return groups;
}

}

/* Many bodies for few contacts give groups with unused lanes, few bodies give
 * long chains; both kernels run the same groups on copies of the same data.
 */
TEST(PhysicsSolverBatch, KernelMatchesItsPlainTwinBitForBit) {
	const int cases[][2] = { { 400, 40 }, { 200, 6 }, { 37, 200 }, { 1, 2 } };
	for(const auto &c : cases) {
		PhysicsSolverBatchRandom random(1234u + (unsigned int)c[0]);
		PhysicsSolverBatchSet packed(random,c[0],c[1]);
		PhysicsSolverBatchSet plain = packed;
		for(int pass = 0; pass < 6; pass++) {
			std::vector<int> order = physicsSolverBatch_shuffle(random,packed.num_contacts());
			Vector<int> groups = physicsSolverBatch_groups(packed,(pass & 1) ? order.data() : nullptr);
			for(int g = 0; g < groups.size(); g += 4) {
				PhysicsSolverBatch::solve(packed.rows.data(),packed.states.data(),packed.motions.data(),&groups[g]);
				PhysicsSolverBatch::solve_generic(plain.rows.data(),plain.states.data(),plain.motions.data(),&groups[g]);
			}
		}
		EXPECT_EQ(0,memcmp(packed.states.data(),plain.states.data(),sizeof(PhysicsSolverState) * packed.states.size())) << c[0] << " contacts";
		EXPECT_EQ(0,memcmp(packed.motions.data(),plain.motions.data(),sizeof(PhysicsSolverMotion) * packed.motions.size())) << c[0] << " contacts";
		// the zero slot stays zero
		PhysicsSolverMotion zero;
		memset(static_cast<void*>(&zero),0,sizeof(zero));
		EXPECT_EQ(0,memcmp(&packed.motions.back(),&zero,sizeof(zero)));
		// the data moved: the kernels did work
		PhysicsSolverBatchRandom again(1234u + (unsigned int)c[0]);
		PhysicsSolverBatchSet start(again,c[0],c[1]);
		EXPECT_NE(0,memcmp(packed.motions.data(),start.motions.data(),sizeof(PhysicsSolverMotion) * c[1]));
	}
}

namespace {

// a NaN or an infinity put into one word of the set
struct PhysicsSolverBatchPoison {
	const char *what;
	float value;
	// the word in the contact's row, state, or its first body's motion
	float *(*word)(PhysicsSolverBatchSet &set,int contact);
	// the impulse words (bits 0..3) that may not move: a velocity gone bad
	// keeps the normal and friction impulses, a correction velocity the bias
	int kept;
};

const float PHYSICS_SOLVER_BATCH_NAN = std::numeric_limits<float>::quiet_NaN();
const float PHYSICS_SOLVER_BATCH_INF = std::numeric_limits<float>::infinity();

int physicsSolverBatch_finite(const float *v,int count) {
	for(int i = 0; i < count; i++) {
		if(!std::isfinite(v[i])) return 0;
	}
	return 1;
}

}

/* A bad value in one lane: both kernels write the same bits everywhere, a
 * velocity gone bad leaves the contact's impulses as they were, and the other
 * lanes come out as they would without it.
 */
TEST(PhysicsSolverBatch, KernelAndTwinAgreeOnNaNAndInfinity) {
	const PhysicsSolverBatchPoison poisons[] = {
		{ "linear velocity x NaN", PHYSICS_SOLVER_BATCH_NAN, [](PhysicsSolverBatchSet &s,int c) { return &s.motions[s.rows[c].body0].linear[0]; }, 0x7 },
		{ "linear velocity z -inf", -PHYSICS_SOLVER_BATCH_INF, [](PhysicsSolverBatchSet &s,int c) { return &s.motions[s.rows[c].body0].linear[2]; }, 0x7 },
		{ "angular velocity y inf", PHYSICS_SOLVER_BATCH_INF, [](PhysicsSolverBatchSet &s,int c) { return &s.motions[s.rows[c].body0].angular[1]; }, 0x7 },
		{ "correction velocity x NaN", PHYSICS_SOLVER_BATCH_NAN, [](PhysicsSolverBatchSet &s,int c) { return &s.motions[s.rows[c].body0].linear_correction[0]; }, 0x8 },
		{ "angular correction z inf", PHYSICS_SOLVER_BATCH_INF, [](PhysicsSolverBatchSet &s,int c) { return &s.motions[s.rows[c].body0].angular_correction[2]; }, 0x8 },
		{ "normal y NaN", PHYSICS_SOLVER_BATCH_NAN, [](PhysicsSolverBatchSet &s,int c) { return &s.rows[c].normal[1]; }, 0 },
		{ "lever x inf", PHYSICS_SOLVER_BATCH_INF, [](PhysicsSolverBatchSet &s,int c) { return &s.rows[c].lever0[0]; }, 0xf },
		{ "normal mass NaN", PHYSICS_SOLVER_BATCH_NAN, [](PhysicsSolverBatchSet &s,int c) { return &s.rows[c].tangent2[3]; }, 0 },
		{ "tangent mass inf", PHYSICS_SOLVER_BATCH_INF, [](PhysicsSolverBatchSet &s,int c) { return &s.rows[c].lever0[3]; }, 0 },
		{ "bias inf", PHYSICS_SOLVER_BATCH_INF, [](PhysicsSolverBatchSet &s,int c) { return &s.rows[c].angular_normal0[3]; }, 0 },
		{ "friction NaN", PHYSICS_SOLVER_BATCH_NAN, [](PhysicsSolverBatchSet &s,int c) { return &s.rows[c].angular_normal1[3]; }, 0 },
		{ "angular normal x NaN", PHYSICS_SOLVER_BATCH_NAN, [](PhysicsSolverBatchSet &s,int c) { return &s.rows[c].angular_normal0[0]; }, 0 },
		{ "carried normal impulse NaN", PHYSICS_SOLVER_BATCH_NAN, [](PhysicsSolverBatchSet &s,int c) { return &s.states[c].impulse[0]; }, 0 },
		{ "carried tangent impulse -inf", -PHYSICS_SOLVER_BATCH_INF, [](PhysicsSolverBatchSet &s,int c) { return &s.states[c].impulse[1]; }, 0 },
	};
	for(const PhysicsSolverBatchPoison &poison : poisons) {
		// four contacts of many bodies: one group, every lane used
		PhysicsSolverBatchRandom random(4321u);
		PhysicsSolverBatchSet clean(random,4,64);
		Vector<int> groups = physicsSolverBatch_groups(clean,nullptr);
		ASSERT_EQ(4,groups.size());
		for(int lane = 0; lane < 4; lane++) {
			int contact = groups[lane];
			PhysicsSolverBatchSet packed = clean;
			*poison.word(packed,contact) = poison.value;
			PhysicsSolverBatchSet plain = packed;
			PhysicsSolverBatchSet start = packed;
			PhysicsSolverBatchSet reference = clean;
			for(int pass = 0; pass < 3; pass++) {
				PhysicsSolverBatch::solve(packed.rows.data(),packed.states.data(),packed.motions.data(),groups.get());
				PhysicsSolverBatch::solve_generic(plain.rows.data(),plain.states.data(),plain.motions.data(),groups.get());
				PhysicsSolverBatch::solve_generic(reference.rows.data(),reference.states.data(),reference.motions.data(),groups.get());
			}
			EXPECT_EQ(0,memcmp(packed.states.data(),plain.states.data(),sizeof(PhysicsSolverState) * packed.states.size())) << poison.what << ", lane " << lane;
			EXPECT_EQ(0,memcmp(packed.motions.data(),plain.motions.data(),sizeof(PhysicsSolverMotion) * packed.motions.size())) << poison.what << ", lane " << lane;
			for(int i = 0; i < 4; i++) {
				if((poison.kept >> i) & 1) {
					EXPECT_EQ(0,memcmp(&packed.states[contact].impulse[i],&start.states[contact].impulse[i],sizeof(float))) << poison.what << ", lane " << lane << ", impulse " << i;
				}
			}
			if(poison.kept & 1) {
				EXPECT_EQ(packed.states[contact].velocity[3],start.states[contact].velocity[3]) << poison.what << ", lane " << lane;
			}
			// a carried impulse that is bad stays so; every other is finite
			const float *word = poison.word(start,contact);
			int carried = (word >= start.states[contact].impulse && word < start.states[contact].impulse + 4);
			for(int i = 0; i < 4; i++) {
				if(i == contact && carried) continue;
				EXPECT_TRUE(physicsSolverBatch_finite(packed.states[i].impulse,4)) << poison.what << ", lane " << lane << ", contact " << i;
			}
			for(int i = 0; i < 4; i++) {
				if(i == contact) continue;
				EXPECT_EQ(0,memcmp(&packed.states[i],&reference.states[i],sizeof(PhysicsSolverState))) << poison.what << ", lane " << lane << ", contact " << i;
			}
		}
	}
}

TEST(PhysicsSolverBatch, GroupsShareNoBodyAndKeepEachBodysOrder) {
	const int cases[][2] = { { 500, 30 }, { 300, 3 }, { 50, 400 }, { 0, 4 } };
	for(const auto &c : cases) {
		PhysicsSolverBatchRandom random(77u + (unsigned int)c[0]);
		PhysicsSolverBatchSet set(random,c[0],c[1]);
		std::vector<int> order = physicsSolverBatch_shuffle(random,c[0]);
		for(int shuffled = 0; shuffled < 2; shuffled++) {
			const int *o = (shuffled) ? order.data() : nullptr;
			Vector<int> groups = physicsSolverBatch_groups(set,o);
			ASSERT_EQ(0,groups.size() % 4);
			std::vector<int> group_of(c[0],-1);
			int empty = 0;
			for(int g = 0; g < groups.size() / 4; g++) {
				std::vector<int> seen;
				for(int k = 0; k < 4; k++) {
					int index = groups[g * 4 + k];
					if(index == c[0]) {
						empty++;
						continue;
					}
					ASSERT_GE(index,0);
					ASSERT_LT(index,c[0]);
					EXPECT_EQ(-1,group_of[index]) << "contact " << index << " twice";
					group_of[index] = g;
					for(int side = 0; side < 2; side++) {
						int body = set.pairs[index * 2 + side];
						if(body == set.num_slots) continue;
						EXPECT_EQ(seen.end(),std::find(seen.begin(),seen.end(),body)) << "group " << g << " shares body " << body;
						seen.push_back(body);
					}
				}
			}
			for(int i = 0; i < c[0]; i++) EXPECT_NE(-1,group_of[i]) << "contact " << i << " left out";
			// every body meets its contacts in the order of the pass
			std::vector<int> last(set.num_slots,-1);
			for(int i = 0; i < c[0]; i++) {
				int index = (o) ? o[i] : i;
				for(int side = 0; side < 2; side++) {
					int body = set.pairs[index * 2 + side];
					if(body == set.num_slots) continue;
					EXPECT_GT(group_of[index],last[body]) << "contact " << index << " of body " << body;
					last[body] = group_of[index];
				}
			}
			// the lanes are used: at most three unused lanes a chain step
			if(c[0] >= 300 && c[1] >= 30) { EXPECT_LT(empty,c[0] / 4); }
		}
	}
}

namespace {

const int PHYSICS_SOLVER_BATCH_BODIES = 9;

class PhysicsSolverBatchWorld : public body_test::PhysicsRoot {
	protected:
		// free rigid bodies in a row, moving, and contacts between them and
		// with the ground, prepared as the step prepares them
		struct Pile {
			std::vector<std::unique_ptr<BodyRigid>> bodies;
			std::vector<PhysicsContact> contacts;
			std::vector<PhysicsContact*> pointers;
			explicit Pile(unsigned int seed) {
				PhysicsSolverBatchRandom random(seed);
				for(int i = 0; i < PHYSICS_SOLVER_BATCH_BODIES; i++) {
					BodyRigid *body = new BodyRigid();
					body->setShapeBased(0);
					body->setMass(physicsSolverBatch_uniform(random,0.5f,3.0f));
					body->setInertia(mat3_identity * physicsSolverBatch_uniform(random,0.2f,1.0f));
					body->setTransform(translate(vec3((float)i,0.0f,0.5f)));
					body->setLinearVelocity(physicsSolverBatch_vec(random,1.0f));
					body->setAngularVelocity(physicsSolverBatch_vec(random,1.0f));
					bodies.emplace_back(body);
				}
				for(int i = 0; i < 60; i++) {
					PhysicsContact c;
					memset(static_cast<void*>(&c),0,sizeof(c));
					int b0 = physicsSolverBatch_int(random,0,PHYSICS_SOLVER_BATCH_BODIES);
					c.body0 = bodies[b0].get();
					if(physicsSolverBatch_int(random,0,3)) {
						int b1;
						do b1 = physicsSolverBatch_int(random,0,PHYSICS_SOLVER_BATCH_BODIES); while(b1 == b0);
						c.body1 = bodies[b1].get();
					}
					c.point = vec3((float)b0,0.0f,0.5f) + physicsSolverBatch_vec(random,0.5f);
					c.normal = normalize(vec3(0.0f,0.0f,1.0f) + physicsSolverBatch_vec(random,0.3f));
					c.depth = physicsSolverBatch_uniform(random,0.0f,0.05f);
					c.friction = physicsSolverBatch_uniform(random,0.0f,1.0f);
					c.restitution = 1.0f + physicsSolverBatch_uniform(random,0.0f,0.5f);
					// carried impulses, so the warm start and the clamps act
					c.impulse_normal = physicsSolverBatch_uniform(random,0.0f,0.3f);
					c.impulse_tangent1 = physicsSolverBatch_uniform(random,-0.2f,0.2f);
					c.impulse_tangent2 = physicsSolverBatch_uniform(random,-0.2f,0.2f);
					contacts.push_back(c);
				}
				for(PhysicsContact &c : contacts) {
					PhysicsSolver::update(&c,6.0f);
					if(c.response) pointers.push_back(&c);
				}
			}
		};
		
		// the step's iterations on both: the routines in contact order then a
		// shuffle, the packed passes in the same two orders
		static void iterate(Pile &routines,PhysicsSolverBatch &batch,unsigned int seed,int iterations) {
			int num = (int)routines.pointers.size();
			PhysicsSolverBatchRandom random(seed);
			for(int iteration = 0; iteration < iterations; iteration++) {
				std::vector<int> order = physicsSolverBatch_shuffle(random,num);
				for(int i = 0; i < num; i++) routines.pointers[i]->response(routines.pointers[i]);
				for(int i = 0; i < num; i++) routines.pointers[order[i]]->response(routines.pointers[order[i]]);
				batch.load();
				batch.pass(nullptr,num);
				batch.pass(order.data(),num);
				batch.store();
			}
			batch.finish();
		}
};

void physicsSolverBatch_expect_same(const BodyRigid *a,const BodyRigid *b,int index) {
	EXPECT_EQ(0,memcmp(a->getLinearVelocity().v,b->getLinearVelocity().v,sizeof(float) * 3)) << "body " << index;
	EXPECT_EQ(0,memcmp(a->getAngularVelocity().v,b->getAngularVelocity().v,sizeof(float) * 3)) << "body " << index;
	EXPECT_EQ(0,memcmp(a->getLinearCorrectionVelocity().v,b->getLinearCorrectionVelocity().v,sizeof(float) * 3)) << "body " << index;
	EXPECT_EQ(0,memcmp(a->getAngularCorrectionVelocity().v,b->getAngularCorrectionVelocity().v,sizeof(float) * 3)) << "body " << index;
}

}

/* The step's iterations as the routines run them (contact order, then a
 * shuffle) and as the packed passes run them, on two copies of one pile.
 */
TEST_F(PhysicsSolverBatchWorld, PassesMatchTheRoutinesBitForBit) {
	for(unsigned int seed = 1; seed <= 4; seed++) {
		Pile routines(seed);
		Pile packed(seed);
		ASSERT_EQ(routines.pointers.size(),packed.pointers.size());
		int num = (int)packed.pointers.size();
		ASSERT_GT(num,20);
		PhysicsSolverBatch batch;
		ASSERT_EQ(1,batch.prepare(packed.pointers.data(),num,PHYSICS_SOLVER_BATCH_BODIES));
		EXPECT_LT(batch.getNumGroups(),num);
		iterate(routines,batch,seed,10);
		for(int i = 0; i < PHYSICS_SOLVER_BATCH_BODIES; i++) physicsSolverBatch_expect_same(routines.bodies[i].get(),packed.bodies[i].get(),i);
		for(int i = 0; i < num; i++) {
			const PhysicsContact *a = routines.pointers[i];
			const PhysicsContact *b = packed.pointers[i];
			EXPECT_EQ(0,memcmp(a->velocity.v,b->velocity.v,sizeof(float) * 3)) << "contact " << i;
			EXPECT_EQ(0,memcmp(&a->impulse_normal,&b->impulse_normal,sizeof(float) * 5)) << "contact " << i;
		}
		// the routines moved the pile: the comparison is not of untouched data
		Pile start(seed);
		EXPECT_NE(0,memcmp(start.bodies[0]->getLinearVelocity().v,packed.bodies[0]->getLinearVelocity().v,sizeof(float) * 3));
	}
}

/* A body whose velocity went bad in a pile: the routines and the packed
 * passes still agree bit for bit, and no contact's impulse turns NaN or
 * infinite, not even of the contacts between that body and the others.
 */
TEST_F(PhysicsSolverBatchWorld, BadVelocityKeepsImpulsesFinite) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const struct {
		const char *what;
		vec3 linear;
		vec3 angular;
	} cases[] = {
		{ "NaN linear", vec3(nan,0.0f,0.0f), vec3_zero },
		{ "infinite angular", vec3_zero, vec3(0.0f,-inf,0.0f) },
		{ "both", vec3(0.0f,0.0f,inf), vec3(nan,nan,nan) },
	};
	for(const auto &c : cases) {
		Pile routines(5);
		Pile packed(5);
		for(Pile *pile : { &routines, &packed }) {
			pile->bodies[2]->setLinearVelocity(pile->bodies[2]->getLinearVelocity() + c.linear);
			pile->bodies[2]->setAngularVelocity(pile->bodies[2]->getAngularVelocity() + c.angular);
		}
		int num = (int)packed.pointers.size();
		PhysicsSolverBatch batch;
		ASSERT_EQ(1,batch.prepare(packed.pointers.data(),num,PHYSICS_SOLVER_BATCH_BODIES));
		iterate(routines,batch,5,6);
		int touching = 0;
		for(int i = 0; i < PHYSICS_SOLVER_BATCH_BODIES; i++) physicsSolverBatch_expect_same(routines.bodies[i].get(),packed.bodies[i].get(),i);
		for(int i = 0; i < num; i++) {
			const PhysicsContact *a = routines.pointers[i];
			const PhysicsContact *b = packed.pointers[i];
			EXPECT_EQ(0,memcmp(&a->impulse_normal,&b->impulse_normal,sizeof(float) * 5)) << c.what << ", contact " << i;
			EXPECT_TRUE(physicsSolverBatch_finite(&a->impulse_normal,5)) << c.what << ", contact " << i;
			if(a->body0 == routines.bodies[2].get() || a->body1 == routines.bodies[2].get()) touching++;
		}
		EXPECT_GT(touching,0) << c.what;
	}
}

/* A routine the batch does not know, or more bodies than the island holds,
 * keep the contacts on the routines.
 */
TEST_F(PhysicsSolverBatchWorld, RefusesAnotherRoutineOrMoreBodies) {
	Pile pile(9);
	int num = (int)pile.pointers.size();
	ASSERT_GT(num,0);
	PhysicsSolverBatch batch;
	// a table for one body fills up long before the ninth
	EXPECT_EQ(0,batch.prepare(pile.pointers.data(),num,1));
	EXPECT_EQ(0,batch.getNumContacts());
	EXPECT_EQ(1,batch.prepare(pile.pointers.data(),num,PHYSICS_SOLVER_BATCH_BODIES));
	EXPECT_EQ(num,batch.getNumContacts());
	pile.pointers[num - 1]->response = [](PhysicsContact *) { };
	EXPECT_EQ(0,batch.prepare(pile.pointers.data(),num,PHYSICS_SOLVER_BATCH_BODIES));
	EXPECT_EQ(0,batch.getNumContacts());
	// nothing kept: a pass and the finish touch nothing
	batch.pass(nullptr,num);
	batch.finish();
}
