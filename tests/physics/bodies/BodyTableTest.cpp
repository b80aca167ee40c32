// The body's virtual table: the step, the scene and the deformable kinds
// reach a body only through these operations, in this slot order, and the
// shape hooks that kinds fill run in their order.

#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "math/Transform.h"
#include "physics/shapes/ShapeSphere.h"
#include "physics/PhysicsTestUtil.h"

using physics_test::RecordingBody;

namespace {

struct Slot {
	const char *name;
	long slot;
};

// a pointer to a virtual member holds 1 + the byte offset of its slot
// (Itanium C++ ABI, as on x86); -1 for a member that is not virtual
template <class F> long slotOf(F f) {
	static_assert(sizeof(F) == 2 * sizeof(void*), "a member pointer is a pointer and an adjustment");
	ptrdiff_t raw;
	memcpy(&raw, &f, sizeof(raw));
	if((raw & 1) == 0) return -1;
	return (long)((raw - 1) / (ptrdiff_t)sizeof(void*));
}

// the protected hooks are named through a kind
struct BodyTableKind : public Body {
	static std::vector<Slot> hooks() {
		return {
			{ "update_object", slotOf(&BodyTableKind::update_object) },
			{ "update_enabled", slotOf(&BodyTableKind::update_enabled) },
			{ "update_transform", slotOf(&BodyTableKind::update_transform) },
			{ "update_shapes", slotOf(&BodyTableKind::update_shapes) },
			{ "update_joints", slotOf(&BodyTableKind::update_joints) },
			{ "update_bounds", slotOf(&BodyTableKind::update_bounds) },
		};
	}
};

}

TEST(BodyTable, TheInnerBodyQueriesFollowTheDestructor) {
#if !defined(__i386__) && !defined(__x86_64__)
	GTEST_SKIP() << "slots are read the x86 way";
#else
	typedef Shape *(Body::*FirstHit)(const vec3&, const vec3&, int);
	typedef Shape *(Body::*NearestHit)(const vec3&, const vec3&, int, vec3&, vec3&);
	std::vector<Slot> slots = {
		{ "isChild", slotOf(&Body::isChild) },
		{ "getNumChilds", slotOf(&Body::getNumChilds) },
		{ "findChild", slotOf(&Body::findChild) },
		{ "getChild", slotOf(&Body::getChild) },
		{ "updateBounds", slotOf(&Body::updateBounds) },
		{ "getIntersection first", slotOf(static_cast<FirstHit>(&Body::getIntersection)) },
		{ "getIntersection nearest", slotOf(static_cast<NearestHit>(&Body::getIntersection)) },
		{ "getNumContacts", slotOf(&Body::getNumContacts) },
		{ "getContactID", slotOf(&Body::getContactID) },
		{ "getContactPoint", slotOf(&Body::getContactPoint) },
		{ "getContactNormal", slotOf(&Body::getContactNormal) },
		{ "getContactVelocity", slotOf(&Body::getContactVelocity) },
		{ "getContactImpulse", slotOf(&Body::getContactImpulse) },
		{ "getContactTime", slotOf(&Body::getContactTime) },
		{ "getContactDepth", slotOf(&Body::getContactDepth) },
		{ "getContactFriction", slotOf(&Body::getContactFriction) },
		{ "getContactRestitution", slotOf(&Body::getContactRestitution) },
		{ "getContactBody0", slotOf(&Body::getContactBody0) },
		{ "getContactBody1", slotOf(&Body::getContactBody1) },
		{ "getContactShape0", slotOf(&Body::getContactShape0) },
		{ "getContactShape1", slotOf(&Body::getContactShape1) },
		{ "getContactObject", slotOf(&Body::getContactObject) },
		{ "getContactSurface", slotOf(&Body::getContactSurface) },
		{ "addContacts", slotOf(&Body::addContacts) },
		{ "restoreContacts", slotOf(&Body::restoreContacts) },
		{ "saveContacts", slotOf(&Body::saveContacts) },
		{ "clear", slotOf(&Body::clear) },
		{ "accumulate", slotOf(&Body::accumulate) },
		{ "update", slotOf(&Body::update) },
		{ "response", slotOf(&Body::response) },
		{ "integrate", slotOf(&Body::integrate) },
		{ "flush", slotOf(&Body::flush) },
		{ "renderShapes", slotOf(&Body::renderShapes) },
		{ "renderJoints", slotOf(&Body::renderJoints) },
		{ "renderContacts", slotOf(&Body::renderContacts) },
		{ "renderVisualizer", slotOf(&Body::renderVisualizer) },
		{ "clone", slotOf(&Body::clone) },
		{ "loadWorld", slotOf(&Body::loadWorld) },
		{ "saveWorld", slotOf(&Body::saveWorld) },
		{ "saveScene", slotOf(&Body::saveScene) },
		{ "restoreScene", slotOf(&Body::restoreScene) },
		{ "saveState", slotOf(&Body::saveState) },
		{ "restoreState", slotOf(&Body::restoreState) },
		{ "saveHierarchy", slotOf(&Body::saveHierarchy) },
		{ "restoreHierarchy", slotOf(&Body::restoreHierarchy) },
	};
	for(const Slot &hook : BodyTableKind::hooks()) slots.push_back(hook);
	// the destructor's two entries (complete and deleting) come first
	for(size_t i = 0; i < slots.size(); i++) {
		EXPECT_EQ(slots[i].slot, (long)i + 2) << slots[i].name;
	}
	EXPECT_EQ(slotOf(&Body::updateShapes), -1) << "updateShapes is a plain member";
#endif
}

// kinds see shape changes through update_shapes: a change of the list or of
// a local transform runs it before the bounds, updateShapes (a shape whose
// own parameters changed) after them
TEST(BodyTable, ShapeHooksInTheirOrder) {
	RecordingBody body;
	ShapeSphere *sphere = new ShapeSphere(1.0f);
	ShapeSphere *other = new ShapeSphere(1.0f);
	struct Case { const char *what; std::function<void()> call; const char *hooks; };
	const Case cases[] = {
		{ "addShape", [&] { body.addShape(sphere); }, "sb" },
		{ "addShape again", [&] { body.addShape(sphere); }, "" },
		{ "addShape with a transform", [&] { body.addShape(other, translate(vec3(2.0f, 0.0f, 0.0f))); }, "sb" },
		{ "setShapeTransform", [&] { body.setShapeTransform(1, translate(vec3(3.0f, 0.0f, 0.0f))); }, "sb" },
		{ "setShapeTransform outside", [&] { body.setShapeTransform(2, mat4_identity); }, "" },
		{ "updateShapes", [&] { body.updateShapes(); }, "bs" },
		{ "a shape's own change", [&] { sphere->setRadius(2.0f); }, "bs" },
		{ "removeShape", [&] { body.removeShape(other); }, "sb" },
		{ "removeShape again", [&] { body.removeShape(other); }, "" },
	};
	for(const Case &c : cases) {
		body.hooks.clear();
		c.call();
		EXPECT_EQ(body.hooks, c.hooks) << c.what;
	}
	// the bounds follow the list and the radius
	EXPECT_NEAR(body.getWorldBoundBox().getMax().x, 2.0f, 1e-5f);
	EXPECT_EQ(body.updates, 6);
	delete other;
	delete sphere;
}
