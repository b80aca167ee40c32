/* BodyRigid: mass properties, motion, the contact store, update and
 * integration with freezing, transform modes and flush.
 *
 * Sections:
 *   Construction and settings
 *   Mass properties
 *   Motion
 *   Contacts
 *   Step
 *   Transforms and flush
 *   Copying
 * The records (world element, state, snapshot, hierarchy) and createShapes
 * are in BodyRigidRecords.cpp.
 */

#include <math.h>

#include "engine/Engine.h"
#include "game/Property.h"
#include "objects/Object.h"
#include "physics/bodies/Body.h"
#include "physics/Physics.h"
#include "physics/fields/Physical.h"
#include "physics/PhysicsContact.h"
#include "world/World.h"

namespace {

const float DEG2RAD = 0.017453292f;

// the vector scaled to length limit when longer; 1/|v| is 1e8 below 1e-8
vec3 clamp_length(const vec3 &v,float limit) {
	float l2 = length2(v);
	if(l2 <= limit * limit) return v;
	float k = (l2 < 1e-8f) ? 1e8f : 1.0f / sqrtf(l2);
	return v * (k * limit);
}

mat3 skew2(const vec3 &v) {
	mat3 s;
	s.setSkewSymmetric(v);
	return s * s;
}

quat normalized(const quat &q) {
	float l2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
	float k = (l2 < 1e-8f) ? 1e8f : 1.0f / sqrtf(l2);
	return q * k;
}

// orientation + 0.5 (w, 0) orientation, normalised
quat advance(const quat &orientation,const vec3 &w) {
	quat dw = quat::fromComponents(w.x,w.y,w.z,0.0f);
	quat q = orientation + (dw * orientation) * 0.5f;
	return normalized(q);
}

}

/******************************************************************************\
*
* Construction and settings
*
\******************************************************************************/

BodyRigid::BodyRigid() : Body(BODY_RIGID), frozenable(1), shape_based(1), mass(0.0f), imass(0.0f),
	linear_damping(0.0f), angular_damping(0.0f), max_linear_velocity(1e8f), max_angular_velocity(1e8f),
	frozen_linear_velocity(0.0f), frozen_angular_velocity(0.0f), rested(0), frozen_counter(0), contact_tally(0), skip_integration(0), contacts_checked(~0ull) {
	inertia.setIdentity();
	iworld_inertia.setIdentity();
	center_of_mass = vec3_zero;
	world_center_of_mass = vec3_zero;
	linear_velocity = vec3_zero;
	angular_velocity = vec3_zero;
	linear_correction_velocity = vec3_zero;
	angular_correction_velocity = vec3_zero;
	force = vec3_zero;
	torque = vec3_zero;
	position = vec3_zero;
	orientation = quat();
	setFrozenable(1);
	setShapeBased(1);
}

BodyRigid::BodyRigid(Object *object) : BodyRigid() {
	setObject(object,1);
}

BodyRigid::~BodyRigid() {
	contacts_index.clear();
	contacts_data.clear();
}

void BodyRigid::setFrozenable(int f) {
	frozenable = (f != 0);
	if(frozenable == 0) setFrozen(0);
}

void BodyRigid::setShapeBased(int based) {
	shape_based = (based != 0);
	update_shapes();
}

void BodyRigid::setMass(float m) {
	mass = at_least0(m);
	update_shapes();
}

void BodyRigid::setInertia(const mat3 &i) {
	inertia = i;
	update_shapes();
}

void BodyRigid::setCenterOfMass(const vec3 &c) {
	center_of_mass = c;
	update_shapes();
}

/******************************************************************************\
*
* Mass properties
*
\******************************************************************************/

/* Each enabled shape adds its inertia about the body origin; the sum is then
 * moved to the centre of mass.
 */
void BodyRigid::update_shapes() {
	if(shape_based) {
		mass = 0.0f;
		inertia = mat3(0.0f);
		center_of_mass = vec3_zero;
		for(int i = 0; i < getNumShapes(); i++) {
			const Shape *shape = getShape(i);
			if(shape->isEnabled() == 0) continue;
			float m = shape->getMass();
			vec3 c = shape->getCenterOfMass();
			const mat4 &t = getShapeTransform(i);
			mat3 r = mat3(t);
			vec3 rc = r * c;
			mass += m;
			center_of_mass += (t * c) * m;
			inertia += r * shape->getInertia() * transpose(r) + skew2(rc) * m - skew2(rc + t.getColumn3(3)) * m;
		}
		if(mass > 1e-6f) center_of_mass = center_of_mass * (1.0f / mass);
		inertia += skew2(center_of_mass) * mass;
		inertia.m10 = inertia.m01;
		inertia.m20 = inertia.m02;
		inertia.m21 = inertia.m12;
	}
	update_mass();
}

void BodyRigid::update_mass() {
	// no principal moment below a quarter of the largest, the trace kept
	float s = inertia.m00 + inertia.m11 + inertia.m22;
	if(s > 1e-6f) {
		vec3 d = inertia.getDiagonal();
		float m = d.x;
		if(d.y > m) m = d.y;
		if(d.z > m) m = d.z;
		m *= 0.25f;
		if(d.x < m) d.x = m;
		if(d.y < m) d.y = m;
		if(d.z < m) d.z = m;
		inertia.setDiagonal(d * (s / (d.x + d.y + d.z)));
	}
	imass = (mass > 0.0f) ? 1.0f / mass : 0.0f;
	update_world_inertia();
	if(mass == 0.0f) {
		linear_velocity = vec3_zero;
		angular_velocity = vec3_zero;
	}
}

void BodyRigid::update_world_inertia() {
	// singular relative to the tensor's own scale: an absolute bound in kg^3 m^6
	// would stop every small body (a 1 kg ball of 10 cm has det 6.4e-8) from turning
	float scale = fmaxf(fabsf(inertia.m00),fmaxf(fabsf(inertia.m11),fabsf(inertia.m22)));
	if(!(scale > 0.0f) || fabsf(determinant(inertia)) <= 1e-6f * scale * scale * scale) iworld_inertia = mat3(0.0f);
	else {
		mat3 r = mat3(transform);
		iworld_inertia = r * inverse(inertia) * transpose(r);
	}
	world_center_of_mass = transform * center_of_mass;
}

/******************************************************************************\
*
* Motion
*
\******************************************************************************/

vec3 BodyRigid::getVelocity(const vec3 &r) const {
	return linear_velocity + cross(angular_velocity,r);
}

vec3 BodyRigid::getWorldVelocity(const vec3 &point) const {
	return linear_velocity + cross(angular_velocity,point - world_center_of_mass);
}

void BodyRigid::addForce(const vec3 &r,const vec3 &f) {
	force += f;
	torque += cross(r,f);
}

void BodyRigid::addTorque(const vec3 &r,const vec3 &t) {
	torque += t;
	force += cross(r,t);
}

void BodyRigid::addWorldForce(const vec3 &point,const vec3 &f) {
	force += f;
	torque += cross(point - world_center_of_mass,f);
}

void BodyRigid::addWorldTorque(const vec3 &point,const vec3 &t) {
	torque += t;
	force += cross(point - world_center_of_mass,t);
}

void BodyRigid::addImpulse(const vec3 &r,const vec3 &j) {
	linear_velocity += j * imass;
	angular_velocity += iworld_inertia * cross(r,j);
}

void BodyRigid::addWorldImpulse(const vec3 &point,const vec3 &j) {
	addImpulse(point - world_center_of_mass,j);
}

vec3 BodyRigid::getPredictedPosition(float t) const {
	return position + linear_velocity * t;
}

vec3 BodyRigid::getPredictedPosition(const quat &q,float t) const {
	return world_center_of_mass + linear_velocity * t - q * center_of_mass;
}

vec3 BodyRigid::getPredictedPosition(const vec3 &r,float t) const {
	return world_center_of_mass + r + getVelocity(r) * t;
}

quat BodyRigid::getPredictedOrientation(float t) const {
	return advance(orientation,angular_velocity * t);
}

/******************************************************************************\
*
* Contacts
*
\******************************************************************************/

/* A party deleted since the contact was made is no longer a live instance;
 * a slot reused by a new shape is caught by its body link. Nothing is read
 * through a pointer before it is known to be live.
 */
int BodyRigid::is_contact_alive(int num) const {
	const ContactIndex &k = contacts_index[num];
	const ContactData &d = contacts_data[num];
	if(Shape::is_instance(k.shape0) == 0 || k.shape0->getBody() != this) return 0;
	if(d.body1 && Body::is_instance(d.body1) == 0) return 0;
	if(k.shape1 && (Shape::is_instance(k.shape1) == 0 || k.shape1->getBody() != d.body1)) return 0;
	if(k.object && Node::is_instance(k.object) == 0) return 0;
	return 1;
}

/* The live checks without the registry look-ups, for a list whose parties
 * were all live when nothing had been destroyed since.
 */
int BodyRigid::is_contact_bound(int num) const {
	const ContactIndex &k = contacts_index[num];
	if(k.shape0->getBody() != this) return 0;
	return (k.shape1 == nullptr || k.shape1->getBody() == contacts_data[num].body1);
}

unsigned long long BodyRigid::get_num_removed() {
	return Shape::getNumRemoved() + Body::getNumRemoved() + Node::getNumRemoved();
}

void BodyRigid::remove_contact(int num) {
	int last = contacts_index.size() - 1;
	if(num != last) {
		contacts_index[num] = contacts_index[last];
		contacts_data[num] = contacts_data[last];
	}
	contacts_index.remove(last,1);
	contacts_data.remove(last,1);
}

#define CONTACT_GETTER(TYPE,NAME,EXPR,NONE) \
TYPE BodyRigid::NAME(int num) const { \
	if(num < 0 || num >= contacts_index.size()) return NONE; \
	return EXPR; \
}
CONTACT_GETTER(int,getContactID,contacts_index[num].id,0)
CONTACT_GETTER(vec3,getContactPoint,contacts_data[num].point,vec3_zero)
CONTACT_GETTER(vec3,getContactNormal,contacts_data[num].normal,vec3_zero)
CONTACT_GETTER(vec3,getContactVelocity,contacts_data[num].velocity,vec3_zero)
CONTACT_GETTER(float,getContactImpulse,contacts_data[num].max_impulse,0.0f)
CONTACT_GETTER(float,getContactTime,contacts_data[num].time,0.0f)
CONTACT_GETTER(float,getContactDepth,contacts_data[num].depth,0.0f)
CONTACT_GETTER(float,getContactFriction,contacts_data[num].friction,0.0f)
CONTACT_GETTER(float,getContactRestitution,contacts_data[num].restitution,0.0f)
CONTACT_GETTER(int,getContactSurface,contacts_index[num].surface,0)
// parties that have gone read as null
CONTACT_GETTER(Body*,getContactBody0,(is_contact_alive(num) ? contacts_data[num].body0 : nullptr),nullptr)
CONTACT_GETTER(Body*,getContactBody1,(is_contact_alive(num) ? contacts_data[num].body1 : nullptr),nullptr)
CONTACT_GETTER(Shape*,getContactShape0,(is_contact_alive(num) ? contacts_index[num].shape0 : nullptr),nullptr)
CONTACT_GETTER(Shape*,getContactShape1,(is_contact_alive(num) ? contacts_index[num].shape1 : nullptr),nullptr)
CONTACT_GETTER(Object*,getContactObject,(is_contact_alive(num) ? contacts_index[num].object : nullptr),nullptr)
#undef CONTACT_GETTER

void BodyRigid::addContacts(Vector<Shape::Contact> &contacts) {
	contact_tally += contacts.size();
	for(int i = 0; i < contacts.size(); i++) {
		const Shape::Contact &c = contacts[i];
		int found = -1;
		for(int j = 0; j < contacts_index.size(); j++) {
			const ContactIndex &k = contacts_index[j];
			if(k.id != c.id || k.shape0 != c.shape0) continue;
			if(c.shape1) {
				if(k.shape1 == c.shape1) { found = j; break; }
			} else if(k.shape1 == nullptr && k.object == c.object && k.surface == c.surface) {
				found = j;
				break;
			}
		}
		// the new contact's shapes are live: the stored one with the same
		// shapes is live too unless the other shape now has another body
		if(found != -1 && contacts_data[found].body1 != ((c.shape1) ? c.shape1->getBody() : nullptr)) {
			remove_contact(found);
			found = -1;
		}
		if(found != -1) {
			ContactData &d = contacts_data[found];
			d.age = -1;
			d.solver_index = -1;
			d.time = c.time;
			d.depth = c.depth;
			d.point = c.point;
			d.normal = c.normal;
			if(d.body1 && d.body1->getType() == BODY_RIGID) static_cast<BodyRigid*>(d.body1)->contact_tally++;
			continue;
		}
		ContactIndex k;
		k.id = c.id;
		k.shape0 = c.shape0;
		k.shape1 = c.shape1;
		k.object = c.object;
		k.surface = c.surface;
		ContactData d;
		d.age = -1;
		d.solver_index = -1;
		d.time = c.time;
		d.depth = c.depth;
		d.point = c.point;
		d.normal = c.normal;
		d.velocity = vec3_zero;
		d.impulse_normal = 0.0f;
		d.impulse_tangent1 = 0.0f;
		d.impulse_tangent2 = 0.0f;
		d.impulse_bias = 0.0f;
		d.max_impulse = 0.0f;
		d.body0 = c.shape0->getBody();
		if(c.shape1) {
			d.friction = c.shape0->getFriction() * c.shape1->getFriction();
			d.restitution = c.shape0->getRestitution() * c.shape1->getRestitution();
			d.body1 = c.shape1->getBody();
		} else {
			d.friction = c.shape0->getFriction();
			d.restitution = c.shape0->getRestitution();
			d.body1 = nullptr;
			const Property *property = (c.object && c.surface >= 0 && c.surface < c.object->getNumSurfaces()) ? c.object->getProperty(c.surface) : nullptr;
			if(property) {
				// the engine-wide lookup slots: no name comparisons per contact
				int p = property->findParameter("friction",0);
				if(p != -1) d.friction *= property->getParameterFloat(p);
				p = property->findParameter("restitution",1);
				if(p != -1) d.restitution *= property->getParameterFloat(p);
			}
		}
		contacts_index.append(k);
		contacts_data.append(d);
		int index = contacts_index.size() - 1;
		setFrozen(0);
		runContactCallback(index);
		if(d.body1) {
			d.body1->setFrozen(0);
			d.body1->runContactCallback(this,index);
			if(d.body1->getType() == BODY_RIGID) static_cast<BodyRigid*>(d.body1)->contact_tally++;
		}
	}
}

/* A contact not generated again is solved once more with no depth and
 * dropped in the step after, unless the other body is rigid and now in
 * another island; one whose parties went is dropped at once.
 */
void BodyRigid::restoreContacts(Vector<PhysicsContact> &contacts) {
	// contacts enter the list with live parties: unless something was
	// destroyed since the last look, the registries need not be asked
	unsigned long long removed = get_num_removed();
	int checked = (removed == contacts_checked);
	contacts_checked = removed;
	for(int i = 0; i < contacts_index.size(); i++) {
		ContactData &d = contacts_data[i];
		int old = d.age;
		d.age = old + 1;
		if(old > 0 || (checked ? is_contact_bound(i) : is_contact_alive(i)) == 0) {
			remove_contact(i--);
			continue;
		}
		// not generated again, against a rigid body of another island (or of
		// none): another job may be solving that body at the same time
		d.solver_index = -1;
		if(d.age > 0 && d.body1 && d.body1->getType() == BODY_RIGID &&
			(d.body1->getStamp() != getStamp() || d.body1->getIsland() != getIsland())) continue;
		d.solver_index = contacts.size();
		// filled in place: a record is too large to build and copy
		int last = contacts.size();
		if(last == contacts.getCapacity()) contacts.reserve(last + 1);
		contacts.resize(last + 1);
		// a list at its widest takes no more, as an append would
		if(contacts.size() == last) continue;
		PhysicsContact &c = contacts[last];
		memset(static_cast<void*>(&c),0,sizeof(c));
		c.time = d.time;
		c.depth = (d.age == 0) ? d.depth : 0.0f;
		c.friction = d.friction;
		c.restitution = 1.0f + d.restitution;
		c.body0 = d.body0;
		c.body1 = d.body1;
		c.point = d.point;
		c.normal = d.normal;
		c.velocity = d.velocity;
		c.impulse_normal = d.impulse_normal;
		c.impulse_tangent1 = d.impulse_tangent1;
		c.impulse_tangent2 = d.impulse_tangent2;
		c.impulse_bias = d.impulse_bias;
		c.max_impulse = d.max_impulse;
		c.response = nullptr;
	}
}

void BodyRigid::saveContacts(Vector<PhysicsContact> &contacts) {
	for(int i = 0; i < contacts_data.size(); i++) {
		ContactData &d = contacts_data[i];
		if(d.solver_index < 0 || d.solver_index >= contacts.size()) continue;
		const PhysicsContact &c = contacts[d.solver_index];
		d.velocity = c.velocity;
		d.impulse_normal = c.impulse_normal;
		d.impulse_tangent1 = c.impulse_tangent1;
		d.impulse_tangent2 = c.impulse_tangent2;
		d.impulse_bias = c.impulse_bias;
		d.max_impulse = c.max_impulse;
	}
}

/******************************************************************************\
*
* Step
*
\******************************************************************************/

void BodyRigid::clear() {
	linear_velocity = vec3_zero;
	angular_velocity = vec3_zero;
	force = vec3_zero;
	torque = vec3_zero;
	contacts_index.clear();
	contacts_data.clear();
}

void BodyRigid::updateBounds(float ifps) {
	for(int i = 0; i < getNumShapes(); i++) {
		getShape(i)->setVelocity(mat3(getShapeTransform(i)) * linear_velocity,ifps);
	}
	update_bounds();
}

/* Force fields join here with their nodes.
 */
void BodyRigid::update(float ifps) {
	Physics *physics = engine.physics;
	if(physics && (isFrozen() == 0 || rested)) force += physics->getGravity() * mass;
	if(mass != 0.0f) Physical::updateBody(this,ifps);
	linear_velocity += force * (ifps * imass);
	angular_velocity += (iworld_inertia * torque) * ifps;
	float global_linear = (physics) ? physics->getLinearDamping() : 0.0f;
	float global_angular = (physics) ? physics->getAngularDamping() : 0.0f;
	linear_velocity *= expf(-ifps * (global_linear + linear_damping));
	angular_velocity *= expf(-ifps * (global_angular + angular_damping));
	linear_correction_velocity = vec3_zero;
	angular_correction_velocity = vec3_zero;
	force = vec3_zero;
	torque = vec3_zero;
}

void BodyRigid::integrate(float ifps) {
	Physics *physics = engine.physics;
	float limit_linear = max_linear_velocity;
	float limit_angular = max_angular_velocity;
	float frozen_linear = frozen_linear_velocity;
	float frozen_angular = frozen_angular_velocity;
	int num_frozen_frames = 2;
	if(physics) {
		if(physics->getMaxLinearVelocity() < limit_linear) limit_linear = physics->getMaxLinearVelocity();
		if(physics->getMaxAngularVelocity() < limit_angular) limit_angular = physics->getMaxAngularVelocity();
		if(physics->getFrozenLinearVelocity() > frozen_linear) frozen_linear = physics->getFrozenLinearVelocity();
		if(physics->getFrozenAngularVelocity() > frozen_angular) frozen_angular = physics->getFrozenAngularVelocity();
		num_frozen_frames = physics->getNumFrozenFrames();
	}
	linear_velocity = clamp_length(linear_velocity,limit_linear);
	angular_velocity = clamp_length(angular_velocity,limit_angular);
	
	float fl2 = frozen_linear * frozen_linear;
	float fa2 = frozen_angular * frozen_angular;
	int at_rest = (length2(linear_velocity) <= fl2 && length2(angular_velocity) <= fa2 &&
		length2(linear_correction_velocity) <= fl2 && length2(angular_correction_velocity) <= fa2);
	if(at_rest) {
		// a body touching nothing never counts towards freezing
		if(contact_tally + getNumJoints() > 0) frozen_counter++;
	} else {
		frozen_counter--;
	}
	contact_tally = 0;
	if(frozen_counter < 0) {
		frozen_counter = 0;
		setFrozen(0);
	} else if(frozen_counter > num_frozen_frames) {
		frozen_counter = num_frozen_frames;
		if(isFrozen() == 0) rested = 1;
		if(frozenable) setFrozen(1);
	}
	if(isFrozen()) {
		linear_velocity = vec3_zero;
		angular_velocity = vec3_zero;
		return;
	}
	if(skip_integration == 0) {
		world_center_of_mass += (linear_correction_velocity + linear_velocity) * ifps;
		orientation = advance(orientation,(angular_correction_velocity + angular_velocity) * ifps);
		position = world_center_of_mass - orientation * center_of_mass;
		transform = mat4(orientation,position);
		update_world_inertia();
		Body::update_transform(1);
	}
	skip_integration = 0;
}

/******************************************************************************\
*
* Transforms and flush
*
\******************************************************************************/

void BodyRigid::update_transform(int mode) {
	if(transforms_allowed() == 0) return;
	quat old_orientation = orientation;
	vec3 old_center = world_center_of_mass;
	position = transform.getColumn3(3);
	orientation = quat(mat3(transform));
	update_world_inertia();
	if(mode == 0) {
		linear_velocity = vec3_zero;
		angular_velocity = vec3_zero;
		force = vec3_zero;
		torque = vec3_zero;
		frozen_counter = 0;
		contact_tally = 0;
		contacts_index.clear();
		contacts_data.clear();
	} else if(mode == 2) {
		float ifps = (engine.physics) ? engine.physics->getIFps() : 1.0f / 60.0f;
		linear_velocity = (world_center_of_mass - old_center) * (1.0f / ifps);
		quat d = normalized(orientation * inverse(old_orientation));
		vec3 axis;
		float angle = 0.0f;
		d.get(axis,angle);
		// d turns the previous orientation into the new one in world axes:
		// its axis is already a world axis
		angular_velocity = axis * (angle * DEG2RAD * (1.0f / ifps));
		force = vec3_zero;
		torque = vec3_zero;
		frozen_counter = 0;
		contact_tally = 0;
		skip_integration = 1;
	}
	Body::update_transform(mode);
}

void BodyRigid::flush(float time) {
	if(getObject() == nullptr) return;
	if(time <= 1e-6f) {
		write_object_transform(transform);
		return;
	}
	quat q = getPredictedOrientation(time);
	vec3 p = getPredictedPosition(q,time);
	write_object_transform(mat4(q,p));
}

/******************************************************************************\
*
* Copying
*
\******************************************************************************/

Body *BodyRigid::clone(Object *object) const {
	BodyRigid *body = copy(new BodyRigid());
	body->setObject(object,0);
	return body;
}

/* The copy is frozenable; forces, counters and contacts stay behind. The
 * velocities are set last: the base copy places the copy, which clears motion.
 */
BodyRigid *BodyRigid::copy(BodyRigid *body) const {
	body->shape_based = shape_based;
	body->mass = mass;
	body->imass = imass;
	body->inertia = inertia;
	body->iworld_inertia = iworld_inertia;
	body->center_of_mass = center_of_mass;
	body->world_center_of_mass = world_center_of_mass;
	body->setLinearDamping(linear_damping);
	body->setAngularDamping(angular_damping);
	body->setMaxLinearVelocity(max_linear_velocity);
	body->setMaxAngularVelocity(max_angular_velocity);
	body->setFrozenLinearVelocity(frozen_linear_velocity);
	body->setFrozenAngularVelocity(frozen_angular_velocity);
	body->position = position;
	body->orientation = orientation;
	Body::copy(body);
	// after the placement of the base copy, which would clear them
	body->linear_velocity = linear_velocity;
	body->angular_velocity = angular_velocity;
	return body;
}
