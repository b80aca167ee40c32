// The contact solver: the preparation's choice of routine, masses, bias and
// warm start, and the impulse routines' normal, friction and position steps,
// on hand-made contacts between free rigid bodies.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string.h>

#include "engine/Engine.h"
#include "math/Geometry.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/Physics.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsSolver.h"

namespace {

const float PHYSICS_SOLVER_IFPS = 1.0f / 60.0f;

class Solver : public testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			engine.world = nullptr;
			engine.physics = new Physics();
		}
		void TearDown() override {
			bodies.clear();
			delete engine.physics;
			engine = saved;
		}
		// a free rigid body of the given mass with a unit inertia
		BodyRigid *rigid(float mass,const vec3 &position = vec3_zero) {
			BodyRigid *body = new BodyRigid();
			body->setShapeBased(0);
			body->setMass(mass);
			body->setInertia(mat3_identity);
			body->setTransform(translate(position));
			bodies.emplace_back(body);
			return body;
		}
		// a contact of body0 with body1 (null for static geometry) at the
		// point, normal up, nothing carried
		static PhysicsContact contact(Body *body0,Body *body1,const vec3 &point,float depth = 0.0f) {
			PhysicsContact c;
			memset(static_cast<void*>(&c),0,sizeof(c));
			c.body0 = body0;
			c.body1 = body1;
			c.point = point;
			c.normal = vec3(0.0f,0.0f,1.0f);
			c.depth = depth;
			c.friction = 0.5f;
			c.restitution = 1.0f;
			return c;
		}
		static void tangents(const vec3 &n,vec3 &t1,vec3 &t2) {
			orthoBasis(n.v,t1.v,t2.v);
		}
		EngineRegistry saved;
		std::vector<std::unique_ptr<Body>> bodies;
};

} // namespace

TEST_F(Solver,BiasFromDepth) {
	// tolerance 0.01; the factor is penetration factor 0.1 over 1/60
	struct Case { float depth; float bias; } cases[] = {
		{ 0.01f + 0.05f, 0.3f }, { 0.01f, 0.0f }, { 0.0f, 0.0f }, { -1.0f, 0.0f }, { NAN, 0.0f },
	};
	BodyRigid *body = rigid(1.0f);
	for(const Case &k : cases) {
		SCOPED_TRACE(k.depth);
		PhysicsContact c = contact(body,nullptr,vec3_zero,k.depth);
		PhysicsSolver::update(&c,0.1f / PHYSICS_SOLVER_IFPS);
		EXPECT_NEAR(c.bias,k.bias,1e-5f);
	}
}

TEST_F(Solver,RoutineChoice) {
	BodyRigid *awake = rigid(1.0f);
	BodyRigid *awake2 = rigid(2.0f,vec3(0.0f,0.0f,-1.0f));
	BodyRigid *frozen = rigid(1.0f);
	frozen->setFrozen(1);
	BodyRigid *frozen2 = rigid(1.0f);
	frozen2->setFrozen(1);
	BodyRigid *heavy = rigid(0.0f);
	std::unique_ptr<Body> dummy(new BodyDummy());
	std::unique_ptr<Body> cloth(new BodyCloth());
	typedef void (*Routine)(PhysicsContact*);
	Routine none = nullptr;
	Routine body = PhysicsSolver::contact_response_body;
	Routine fixed = PhysicsSolver::contact_response_static;
	struct Case { const char *what; Body *b0; Body *b1; Routine routine; } cases[] = {
		{ "rigid on static", awake, nullptr, fixed },
		{ "rigid on dummy", awake, dummy.get(), fixed },
		{ "rigid on rigid", awake, awake2, body },
		{ "dummy owner", dummy.get(), nullptr, none },
		{ "cloth owner", cloth.get(), awake, none },
		{ "rigid on cloth", awake, cloth.get(), none },
		{ "frozen on static", frozen, nullptr, none },
		{ "two frozen", frozen, frozen2, none },
		{ "frozen on awake", frozen, awake, body },
		{ "mass 0 on static", heavy, nullptr, none },
		{ "mass 0 on rigid", heavy, awake, body },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(k.what);
		PhysicsContact c = contact(k.b0,k.b1,vec3(0.0f,0.0f,-0.5f),0.03f);
		c.velocity = vec3(9.0f,9.0f,9.0f);
		PhysicsSolver::update(&c,6.0f);
		EXPECT_EQ(c.response,k.routine);
		// the bias is written before any test; a contact without a routine reports no velocity
		EXPECT_NEAR(c.bias,0.12f,1e-5f);
		if(k.routine == none) {
			EXPECT_EQ(c.velocity,vec3_zero);
		}
	}
}

TEST_F(Solver,NoRoutineNoWarmStartForOtherKinds) {
	BodyRigid *body = rigid(1.0f);
	std::unique_ptr<Body> cloth(new BodyCloth());
	PhysicsContact c = contact(body,cloth.get(),vec3(0.0f,0.0f,-0.5f));
	c.impulse_normal = 1.0f;
	c.impulse_tangent1 = 0.5f;
	PhysicsSolver::update(&c,6.0f);
	EXPECT_EQ(body->getLinearVelocity(),vec3_zero);
	EXPECT_EQ(body->getAngularVelocity(),vec3_zero);
}

TEST_F(Solver,FrozenStaticContactKeepsWarmStart) {
	BodyRigid *body = rigid(2.0f);
	body->setFrozen(1);
	vec3 point(0.3f,0.0f,-0.5f);
	PhysicsContact c = contact(body,nullptr,point);
	c.impulse_normal = 1.0f;
	c.impulse_tangent1 = 0.25f;
	c.restitution = 1.5f;
	PhysicsSolver::update(&c,6.0f);
	EXPECT_EQ(c.response,nullptr);
	EXPECT_EQ(c.mass_normal,0.0f);
	EXPECT_EQ(c.mass_tangent1,0.0f);
	vec3 t1,t2;
	tangents(c.normal,t1,t2);
	vec3 r = point - body->getWorldCenterOfMass();
	const mat3 &iinertia = body->getIWorldInertia();
	vec3 an = iinertia * cross(r,c.normal);
	vec3 at1 = iinertia * cross(r,t1);
	EXPECT_LT(length(c.angular_normal0 - an),1e-6f);
	EXPECT_LT(length(c.angular_tangent10 - at1),1e-6f);
	// the carried impulses reach the frozen body, the normal one times 1 + restitution
	vec3 v = (c.normal * 1.5f + t1 * 0.25f) * 0.5f;
	EXPECT_LT(length(body->getLinearVelocity() - v),1e-6f);
	EXPECT_LT(length(body->getAngularVelocity() - (an * 1.5f + at1 * 0.25f)),1e-6f);
}

TEST_F(Solver,EffectiveMasses) {
	vec3 point(0.0f,0.0f,-0.5f);
	// the contact under the centre: no turning along the normal
	struct Case { const char *what; float max_linear; float max_angular; float mass; float normal; } cases[] = {
		{ "both terms", 1e8f, 1e8f, 2.0f, 2.0f },
		{ "no linear term", 0.0f, 1e8f, 2.0f, 0.0f },
		{ "tiny inverse mass stays uninverted", 1e8f, 0.0f, 2e6f, 5e-7f },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(k.what);
		BodyRigid *body = rigid(k.mass);
		body->setMaxLinearVelocity(k.max_linear);
		body->setMaxAngularVelocity(k.max_angular);
		PhysicsContact c = contact(body,nullptr,point);
		PhysicsSolver::update(&c,6.0f);
		EXPECT_NEAR(c.mass_normal,k.normal,k.normal * 1e-5f);
		if(k.max_angular == 0.0f) {
			EXPECT_EQ(c.angular_tangent10,vec3_zero);
		}
	}
}

TEST_F(Solver,ZeroMaxLinearVelocityStillMoves) {
	// the normal step changes v by m0 delta although the mass leaves out the linear term
	BodyRigid *body = rigid(2.0f);
	body->setMaxLinearVelocity(0.0f);
	vec3 point(0.5f,0.0f,-0.5f);
	PhysicsContact c = contact(body,nullptr,point);
	PhysicsSolver::update(&c,6.0f);
	ASSERT_NE(c.response,nullptr);
	body->setLinearVelocity(vec3(0.0f,0.0f,-1.0f));
	c.response(&c);
	EXPECT_GT(c.impulse_normal,0.0f);
	EXPECT_NEAR(body->getLinearVelocity().z,-1.0f + 0.5f * c.impulse_normal,1e-6f);
}

TEST_F(Solver,RestitutionFromTheSecondStep) {
	BodyRigid *body = rigid(1.0f);
	vec3 point(0.0f,0.0f,-0.5f);
	PhysicsContact c = contact(body,nullptr,point);
	c.restitution = 1.5f;
	// a new contact: nothing carried, nothing applied
	PhysicsSolver::update(&c,6.0f);
	EXPECT_EQ(body->getLinearVelocity(),vec3_zero);
	// carried from the last step: the normal impulse times 1 + restitution
	c.impulse_normal = 2.0f;
	PhysicsSolver::update(&c,6.0f);
	EXPECT_NEAR(body->getLinearVelocity().z,3.0f,1e-6f);
}

TEST_F(Solver,NormalStep) {
	vec3 point(0.0f,0.0f,-0.5f);
	struct Case { const char *what; float vz; float carried; float total; float max_impulse; } cases[] = {
		// approaching at 1: lambda 1 with mass 1
		{ "approaching", -1.0f, 0.0f, 1.0f, 1.0f },
		// separating at 0.5: lambda -0.5 takes back at most the carried 0.2
		{ "separating", 0.5f, 0.2f, 0.0f, 0.0f },
		{ "separating within the carried total", 0.5f, 2.0f, 1.5f, 0.0f },
		// below 1e-6 nothing happens
		{ "tiny", -1e-7f, 0.3f, 0.3f, 0.0f },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(k.what);
		BodyRigid *body = rigid(1.0f);
		PhysicsContact c = contact(body,nullptr,point);
		c.friction = 0.0f;
		PhysicsSolver::update(&c,6.0f);
		c.impulse_normal = k.carried;
		body->setLinearVelocity(vec3(0.0f,0.0f,k.vz));
		c.response(&c);
		EXPECT_NEAR(c.impulse_normal,k.total,1e-6f);
		EXPECT_NEAR(c.max_impulse,k.max_impulse,1e-6f);
		EXPECT_NEAR(body->getLinearVelocity().z,k.vz + (k.total - k.carried),1e-6f);
		EXPECT_EQ(c.velocity,vec3(0.0f,0.0f,k.vz));
	}
}

TEST_F(Solver,MaxImpulseKeepsTheRawIncrement) {
	BodyRigid *body = rigid(1.0f);
	PhysicsContact c = contact(body,nullptr,vec3(0.0f,0.0f,-0.5f));
	PhysicsSolver::update(&c,6.0f);
	// carried 5, approaching at 2: lambda 2, applied 2
	c.impulse_normal = 5.0f;
	body->setLinearVelocity(vec3(0.0f,0.0f,-2.0f));
	c.response(&c);
	EXPECT_NEAR(c.max_impulse,2.0f,1e-6f);
	// separating: the applied change is negative, the maximum stays
	body->setLinearVelocity(vec3(0.0f,0.0f,1.0f));
	c.response(&c);
	EXPECT_NEAR(c.max_impulse,2.0f,1e-6f);
	EXPECT_NEAR(c.impulse_normal,6.0f,1e-5f);
}

TEST_F(Solver,FrictionSplitAlongTheSliding) {
	vec3 n(0.0f,0.0f,1.0f),t1,t2;
	tangents(n,t1,t2);
	BodyRigid *body = rigid(1.0f);
	body->setMaxAngularVelocity(0.0f);
	PhysicsContact c = contact(body,nullptr,vec3(0.0f,0.0f,-0.5f));
	c.friction = 0.5f;
	PhysicsSolver::update(&c,6.0f);
	// sliding along t1 only: the t2 total is clamped to 0, t1 to friction x normal
	c.impulse_normal = 2.0f;
	c.impulse_tangent2 = 0.7f;
	c.impulse_tangent1 = -0.3f;
	body->setLinearVelocity(t1 * 3.0f);
	c.response(&c);
	EXPECT_EQ(c.impulse_tangent2,0.0f);
	EXPECT_NEAR(c.impulse_tangent1,-1.0f,1.0f * 0.002f);
	// the velocity along t1 lost only what the clamp allowed
	EXPECT_NEAR(dot(body->getLinearVelocity(),t1),3.0f + (c.impulse_tangent1 + 0.3f),1e-5f);
	EXPECT_NEAR(dot(body->getLinearVelocity(),t2),0.0f,1e-6f);
}

TEST_F(Solver,FrictionSkipAndOneSided) {
	vec3 n(0.0f,0.0f,1.0f),t1,t2;
	tangents(n,t1,t2);
	BodyRigid *body = rigid(1.0f);
	body->setMaxAngularVelocity(0.0f);
	PhysicsContact c = contact(body,nullptr,vec3(0.0f,0.0f,-0.5f));
	c.friction = 1.0f;
	PhysicsSolver::update(&c,6.0f);
	// both increments tiny: the carried totals stay, even beyond their limits
	c.impulse_normal = 0.1f;
	c.impulse_tangent1 = 5.0f;
	c.impulse_tangent2 = -5.0f;
	body->setLinearVelocity(t1 * 1e-7f);
	c.response(&c);
	EXPECT_EQ(c.impulse_tangent1,5.0f);
	EXPECT_EQ(c.impulse_tangent2,-5.0f);
	// one increment large: both totals are clamped, the t2 one to its share
	body->setLinearVelocity(t1 * 3.0f + t2 * 4.0f);
	vec3 before = body->getLinearVelocity();
	c.response(&c);
	float limit = c.friction * c.impulse_normal;
	EXPECT_NEAR(c.impulse_tangent1,-limit * 0.6f,limit * 0.003f);
	EXPECT_NEAR(c.impulse_tangent2,-limit * 0.8f,limit * 0.003f);
	// the clamp of the carried totals is not applied: only the increments
	vec3 change = body->getLinearVelocity() - before;
	float normal_change = dot(change,n);
	EXPECT_NEAR(dot(change,t1),c.impulse_tangent1 - limit * 0.6f,limit * 0.003f);
	EXPECT_NEAR(dot(change,t2),c.impulse_tangent2 - -limit * 0.8f,limit * 0.003f);
	EXPECT_NEAR(normal_change,0.0f,1e-6f);
}

TEST_F(Solver,PositionPassApart) {
	BodyRigid *body = rigid(1.0f);
	BodyRigid *other = rigid(1.0f,vec3(0.0f,0.0f,-1.0f));
	for(Body *b1 : { (Body*)nullptr, (Body*)other }) {
		SCOPED_TRACE(b1 ? "body" : "static");
		body->setLinearVelocity(vec3_zero);
		body->setLinearCorrectionVelocity(vec3_zero);
		other->setLinearVelocity(vec3_zero);
		other->setLinearCorrectionVelocity(vec3_zero);
		PhysicsContact c = contact(body,b1,vec3(0.0f,0.0f,-0.5f),0.11f);
		PhysicsSolver::update(&c,6.0f);
		ASSERT_NE(c.response,nullptr);
		EXPECT_NEAR(c.bias,0.6f,1e-5f);
		// resting: the normal step does nothing, the position pass pushes apart
		c.response(&c);
		EXPECT_EQ(c.impulse_normal,0.0f);
		EXPECT_EQ(body->getLinearVelocity(),vec3_zero);
		EXPECT_GT(c.impulse_bias,0.0f);
		EXPECT_GT(body->getLinearCorrectionVelocity().z,0.0f);
		if(b1) {
			EXPECT_LT(other->getLinearCorrectionVelocity().z,0.0f);
		}
		// the relative correction velocity reaches the bias
		float relative = body->getLinearCorrectionVelocity().z - other->getLinearCorrectionVelocity().z * (b1 != nullptr);
		EXPECT_NEAR(relative,0.6f,1e-5f);
		// approaching: the normal step never touches the correction velocities
		vec3 correction = body->getLinearCorrectionVelocity();
		body->setLinearVelocity(vec3(0.0f,0.0f,-1.0f));
		c.response(&c);
		EXPECT_GT(c.impulse_normal,0.0f);
		EXPECT_EQ(body->getLinearCorrectionVelocity(),correction);
	}
}

TEST_F(Solver,BodyPairEqualAndOpposite) {
	BodyRigid *b0 = rigid(1.0f);
	BodyRigid *b1 = rigid(3.0f,vec3(0.2f,0.1f,-1.0f));
	PhysicsContact c = contact(b0,b1,vec3(0.1f,0.0f,-0.5f));
	PhysicsSolver::update(&c,6.0f);
	ASSERT_EQ(c.response,PhysicsSolver::contact_response_body);
	b0->setLinearVelocity(vec3(0.3f,0.0f,-1.0f));
	c.response(&c);
	// momentum is kept: the impulse on one is the opposite of the other
	vec3 momentum = b0->getLinearVelocity() * 1.0f + b1->getLinearVelocity() * 3.0f;
	EXPECT_LT(length(momentum - vec3(0.3f,0.0f,-1.0f)),1e-5f);
	EXPECT_GT(c.impulse_normal,0.0f);
	EXPECT_EQ(c.velocity,vec3(0.3f,0.0f,-1.0f));
}

TEST(SolverInverseSqrt,WithinTwoTenthsOfAPercent) {
	// a sweep over many magnitudes, denormal-free
	float worst = 0.0f;
	for(float s = 1e-20f; s < 1e20f; s *= 1.01f) {
		double exact = 1.0 / std::sqrt((double)s);
		double error = std::fabs(PhysicsSolver::fastInverseSqrt(s) - exact) / exact;
		if(error > worst) worst = (float)error;
	}
	EXPECT_LT(worst,0.002f);
	EXPECT_GT(worst,0.001f);
}
