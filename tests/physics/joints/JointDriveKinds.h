// The joint kinds with a free axis drive (hinge, prismatic, cylindrical,
// suspension, wheel), each made from two bodies and given a setting other
// than its initial one for every field it stores: what the records and step
// tests run every kind through.

#ifndef __VELMORA_TEST_JOINT_DRIVE_KINDS_H__
#define __VELMORA_TEST_JOINT_DRIVE_KINDS_H__

#include <functional>
#include <vector>

#include "physics/joints/JointCylindrical.h"
#include "physics/joints/JointHinge.h"
#include "physics/joints/JointPrismatic.h"
#include "physics/joints/JointSuspension.h"
#include "physics/joints/JointWheel.h"

// Builds a table that lets one test body run over several joint classes through the base Joint
// pointer. A caller takes an entry, passes two bodies to its make function, then hands the
// resulting joint to the same entry's settings function. The two steps are separate, so a joint
// can also be examined with its constructor's values before settings changes them. A further kind
// needs only one more entry in the table.
struct JointDriveKind {
	const char *name;
	std::function<Joint*(Body*,Body*)> make;
	// Downcasts without a check, so it must get a joint from this entry's own make; another kind's
	// joint would be undefined behaviour.
	std::function<void(Joint*)> settings;
};

inline const std::vector<JointDriveKind> &jointDriveKinds() {
	// Built on the first call and shared by later ones; being const, it carries no state from one
	// test to the next.
	static const std::vector<JointDriveKind> kinds = {
		{ "hinge", [](Body *b0,Body *b1) -> Joint* { return new JointHinge(b0,b1); }, [](Joint *j) {
			JointHinge *h = static_cast<JointHinge*>(j);
			h->setAxis1(vec3(0.0f,1.0f,1.0f));
			h->setAngularDamping(2.5f);
			// The ends are uneven, -40 and 75, so swapped or negated limits show up; the target
			// angle of 20 lies between them.
			h->setAngularLimitFrom(-40.0f);
			h->setAngularLimitTo(75.0f);
			h->setAngularVelocity(3.0f);
			h->setAngularTorque(12.0f);
			h->setAngularAngle(20.0f);
			h->setAngularSpring(4.0f);
		} },
		{ "prismatic", [](Body *b0,Body *b1) -> Joint* { return new JointPrismatic(b0,b1); }, [](Joint *j) {
			JointPrismatic *p = static_cast<JointPrismatic*>(j);
			// Turns only end 1's frame, by 30 degrees about z.
			p->setRotation1(mat3(rotateZ(30.0f)));
			p->setLinearDamping(1.5f);
			p->setLinearLimitFrom(-0.5f);
			p->setLinearLimitTo(2.0f);
			p->setLinearVelocity(0.75f);
			p->setLinearForce(40.0f);
			p->setLinearDistance(0.25f);
			p->setLinearSpring(6.0f);
		} },
		{ "cylindrical", [](Body *b0,Body *b1) -> Joint* { return new JointCylindrical(b0,b1); }, [](Joint *j) {
			JointCylindrical *c = static_cast<JointCylindrical*>(j);
			c->setAxis1(vec3(1.0f,0.0f,1.0f));
			// The linear and angular values all differ, so a field stored in another's place is
			// noticed, such as damping 1.5 against 2.5.
			c->setLinearDamping(1.5f);
			c->setLinearLimitFrom(-0.5f);
			c->setLinearLimitTo(2.0f);
			c->setLinearVelocity(0.75f);
			c->setLinearForce(40.0f);
			c->setLinearDistance(0.25f);
			c->setLinearSpring(6.0f);
			c->setAngularDamping(2.5f);
			c->setAngularLimitFrom(-40.0f);
			c->setAngularLimitTo(75.0f);
			c->setAngularVelocity(3.0f);
			c->setAngularTorque(12.0f);
			c->setAngularAngle(20.0f);
			c->setAngularSpring(4.0f);
		} },
		{ "suspension", [](Body *b0,Body *b1) -> Joint* { return new JointSuspension(b0,b1); }, [](Joint *j) {
			JointSuspension *s = static_cast<JointSuspension*>(j);
			// Neither axis has unit length, and their dot product is 0.125, so they are not quite
			// perpendicular.
			s->setAxis10(vec3(0.0f,1.0f,0.5f));
			s->setAxis11(vec3(1.0f,0.0f,0.25f));
			s->setLinearDamping(1.5f);
			s->setLinearLimitFrom(-0.5f);
			s->setLinearLimitTo(2.0f);
			s->setLinearDistance(0.25f);
			s->setLinearSpring(6.0f);
			s->setAngularDamping(2.5f);
			s->setAngularVelocity(3.0f);
			s->setAngularTorque(12.0f);
		} },
		{ "wheel", [](Body *b0,Body *b1) -> Joint* { return new JointWheel(b0,b1); }, [](Joint *j) {
			JointWheel *w = static_cast<JointWheel*>(j);
			w->setAxis10(vec3(0.0f,1.0f,0.5f));
			w->setAxis11(vec3(1.0f,0.0f,0.25f));
			w->setLinearDamping(1.5f);
			w->setLinearLimitFrom(-0.5f);
			w->setLinearLimitTo(2.0f);
			w->setLinearDistance(0.25f);
			w->setLinearSpring(6.0f);
			w->setAngularDamping(2.5f);
			w->setAngularVelocity(3.0f);
			w->setAngularTorque(12.0f);
			// Tangent and binormal get different pairs, 15 with 1.25 and 25 with 0.75, to tell the
			// two directions apart.
			w->setTangentAngle(15.0f);
			w->setTangentFriction(1.25f);
			w->setBinormalAngle(25.0f);
			w->setBinormalFriction(0.75f);
			w->setWheelThreshold(0.5f);
			w->setWheelMass(3.0f);
			w->setWheelRadius(0.4f);
			w->setWheelWidth(0.2f);
			// Sets bits 0, 2, 4 and 5, a mixed pattern rather than all or none.
			w->setIntersectionMask(0x35);
		} },
	};
	return kinds;
}

#endif /* __VELMORA_TEST_JOINT_DRIVE_KINDS_H__ */
