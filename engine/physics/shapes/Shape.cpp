/* Shape: registry, factory, common settings, placement and persistence.
 *
 * Sections:
 *   Creators and registry
 *   Settings and placement
 *   Buoyancy helpers
 *   Persistence
 */

#include <math.h>
#include <string.h>

#include "physics/shapes/Shape.h"
#include "physics/bodies/Body.h"
#include "objects/Object.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/String.h"
#include "base/Xml.h"
#include "script/Interpreter.h"

/******************************************************************************\
*
* Creators and registry
*
\******************************************************************************/

// defined here, beside createShape, so that a static link keeps every creator
static FactoryCreator<Shape,ShapeSphere> shape_sphere_creator(Shape::SHAPE_SPHERE);
static FactoryCreator<Shape,ShapeCapsule> shape_capsule_creator(Shape::SHAPE_CAPSULE);
static FactoryCreator<Shape,ShapeCylinder> shape_cylinder_creator(Shape::SHAPE_CYLINDER);
static FactoryCreator<Shape,ShapeBox> shape_box_creator(Shape::SHAPE_BOX);
static FactoryCreator<Shape,ShapeConvex> shape_convex_creator(Shape::SHAPE_CONVEX);

static const char *shape_type_names[Shape::NUM_SHAPES] = {
	"ShapeSphere",
	"ShapeCapsule",
	"ShapeCylinder",
	"ShapeBox",
	"ShapeConvex",
};

/*
 */
Shape::Shape(int type) : Instance<Shape>(this), type((signed char)type), enabled(1), name(nullptr), body(nullptr),
	intersection_mask(-1), collision_mask(-1), mass(1.0f), friction(0.5f), restitution(0.5f), identity(1), scale_warned(0) {
	bound_box.set(vec3_zero,vec3_zero);
	bound_sphere.set(vec3_zero,-1.0f);
	setEnabled(1);
	setIntersectionMask(-1);
	setCollisionMask(-1);
	setMass(1.0f);
	setFriction(0.5f);
	setRestitution(0.5f);
}

Shape::~Shape() {
	// script values that refer to the shape read as null from now on; its
	// body deletes it behind the scripts' backs
	Interpreter::removeExternObject(this);
	delete name;
	name = nullptr;
	if(body) {
		Body *b = body;
		b->removeShape(this);
		body = nullptr;
	}
}

/*
 */
Shape *Shape::createShape(int type) {
	if(type < 0 || type >= NUM_SHAPES || creators[type] == nullptr) {
		Log::error("Shape::createShape(): unknown shape type %d\n",type);
		return nullptr;
	}
	return creators[type]->create();
}

Shape *Shape::createShape(const char *type_name) {
	for(int i = 0; i < NUM_SHAPES; i++) {
		if(type_name && strcmp(type_name,shape_type_names[i]) == 0 && creators[i]) return creators[i]->create();
	}
	Log::error("Shape::createShape(): unknown shape type name \"%s\"\n",type_name ? type_name : "");
	return nullptr;
}

int Shape::isShape(const Shape *shape) {
	return is_instance(shape);
}

Shape *Shape::getShape(int id) {
	Shape *shape = get_instance(id);
	if(shape == nullptr) Log::error("Shape::getShape(): can't find %d shape id\n",id);
	return shape;
}

void Shape::clearID() {
	clear_id();
}

const char *Shape::getTypeName() const {
	return getTypeName(type);
}

const char *Shape::getTypeName(int type) {
	if(type < 0 || type >= NUM_SHAPES) return nullptr;
	return shape_type_names[type];
}

/******************************************************************************\
*
* Settings and placement
*
\******************************************************************************/

/* The body side ignores a shape it already holds or does not hold, which ends
 * the recursion between the two.
 */
void Shape::setBody(Body *b) {
	if(body == b) return;
	if(body) body->removeShape(this);
	body = b;
	if(body) body->addShape(this);
	body = b;
}

void Shape::setName(const char *n) {
	if(n == nullptr || n[0] == '\0') {
		delete name;
		name = nullptr;
		return;
	}
	if(name == nullptr) name = new String();
	*name = n;
}

const char *Shape::getName() const {
	return (name) ? name->get() : "";
}

void Shape::setEnabled(int enable) {
	enabled = (enable != 0);
	update_parameters();
}

int Shape::isEnabled() const {
	if(enabled == 0) return 0;
	return (body == nullptr || body->isEnabled());
}

void Shape::setMass(float m) {
	mass = (m > 0.0f) ? m : 0.0f;
	update_parameters();
}

void Shape::setDensity(float density) {
	setMass(getVolume() * ((density > 0.0f) ? density : 0.0f));
}

float Shape::getDensity() const {
	return mass / getVolume();
}

void Shape::setFriction(float f) {
	friction = (f > 0.0f) ? f : 0.0f;
}

void Shape::setRestitution(float r) {
	restitution = (r > 1.0f) ? 1.0f : ((r > 0.0f) ? r : 0.0f);
}

/*
 */
void Shape::setTransform(const mat4 &t) {
	velocity = vec3_zero;
	transform = t;
	identity = 0;
	update_transform();
}

void Shape::setTransform(const vec3 &position) {
	if(identity == 0) {
		transform.setIdentity();
		identity = 1;
	}
	velocity = vec3_zero;
	transform.setColumn3(3,position);
	update_transform();
}

void Shape::setVelocity(const vec3 &v,float ifps) {
	velocity = v;
	update_velocity(ifps);
}

void Shape::widen_bounds(float ifps) {
	vec3 d = velocity * ifps;
	vec3 min = bound_box.getMin() + ::min(d,vec3_zero);
	vec3 max = bound_box.getMax() + ::max(d,vec3_zero);
	bound_box.set(min,max);
	bound_sphere.set(bound_box);
}

/* A node's scale reaches its body's shapes through the placement. Lengths
 * within rounding of 1 count as 1, so that a rotated shape takes exactly the
 * path of an unrotated one.
 */
int Shape::getScale(const mat4 &m,vec3 &scale) {
	vec3 c[3];
	for(int i = 0; i < 3; i++) {
		c[i] = m.getColumn3(i);
		float l2 = dot(c[i],c[i]);
		scale.v[i] = (fabsf(l2 - 1.0f) <= 1e-5f) ? 1.0f : sqrtf(l2);
	}
	if(scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f) return 1;
	for(int i = 0; i < 3; i++) {
		int j = (i + 1) % 3;
		if(fabsf(dot(c[i],c[j])) > 1e-4f * scale.v[i] * scale.v[j]) return 0;
	}
	return 1;
}

vec3 Shape::get_axis(int column,float length) const {
	vec3 c = transform.getColumn3(column);
	if(length == 1.0f || length == 0.0f) return c;
	return c * (1.0f / length);
}

void Shape::warn_scale(const char *what) {
	if(scale_warned) return;
	scale_warned = 1;
	const Object *object = (body) ? body->getObject() : nullptr;
	const char *node = (object) ? object->getName() : "";
	Log::warning("Shape::setTransform(): %s \"%s\" of node \"%s\" can't take its scale: %s\n",getTypeName(),getName(),node,what);
}

void Shape::get_round_scale(vec3 &axis,float &along,float &across) {
	vec3 s;
	int square = get_scale(s);
	along = s.z;
	across = (s.x > s.y) ? s.x : s.y;
	axis = get_axis(2,s.z);
	if(square == 0) warn_scale("its axes are not square to each other (a sheared scale)");
	else if(fabsf(s.x - s.y) > 1e-4f * across) warn_scale("its cross-section takes only a scale equal across its axis; its radius is scaled by the larger");
}

void Shape::update_parameters() {
	if(body) body->updateShapes();
}

void Shape::update_velocity(float ifps) {
	
}

void Shape::update_transform() {
	
}

/*
 */
float Shape::getBuoyancy(const vec4 &plane,vec3 &center) const {
	return 0.0f;
}

int Shape::getIntersection(const vec3 &p0,const vec3 &p1) const {
	return 0;
}

int Shape::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &ret_point,vec3 &ret_normal) const {
	return 0;
}

Shape *Shape::clone() const {
	return nullptr;
}

void Shape::copy(Shape *shape) const {
	shape->setEnabled(enabled);
	shape->setName(getName());
	shape->setIntersectionMask(intersection_mask);
	shape->setCollisionMask(collision_mask);
	shape->setMass(mass);
	shape->setFriction(friction);
	shape->setRestitution(restitution);
	if(identity) shape->setTransform(transform.getColumn3(3));
	else shape->setTransform(transform);
}

int Shape::contact_compare(const Contact &a,const Contact &b) {
	if(a.time != b.time) return (a.time < b.time);
	return (a.depth > b.depth);
}

/******************************************************************************\
*
* Buoyancy helpers
*
\******************************************************************************/

/*
 */
float Shape::get_buoyancy(const vec3 &a,const vec3 &b,const vec3 &c,const vec3 &apex,vec3 &center) const {
	float volume = dot(cross(c - a,b - a),apex - a) * 0.16666667f;
	center += (a + b + c + apex) * (volume * 0.25f);
	return volume;
}

float Shape::get_buoyancy(const vec3 &a,const vec3 &b,const vec3 &c,const vec3 &d,const vec3 &apex,vec3 &center) const {
	return get_buoyancy(a,b,c,apex,center) + get_buoyancy(a,c,d,apex,center);
}

/* X(P, R) is computed from the corner named first.
 */
static inline vec3 buoyancy_cross(float dp,float dr,const vec3 &p,const vec3 &r) {
	return p + (r - p) * (dp / (dp - dr));
}

float Shape::get_buoyancy(float da,float db,float dc,const vec3 &a,const vec3 &b,const vec3 &c,const vec3 &apex,vec3 &center) const {
	int mask = (da > 0.0f ? 1 : 0) | (db > 0.0f ? 2 : 0) | (dc > 0.0f ? 4 : 0);
	switch(mask) {
		case 7: return get_buoyancy(a,b,c,apex,center);
		case 3: return get_buoyancy(a,b,buoyancy_cross(db,dc,b,c),buoyancy_cross(da,dc,a,c),apex,center);
		case 1: return get_buoyancy(a,buoyancy_cross(da,db,a,b),buoyancy_cross(da,dc,a,c),apex,center);
		case 5: return get_buoyancy(c,a,buoyancy_cross(da,db,a,b),buoyancy_cross(dc,db,c,b),apex,center);
		case 2: return get_buoyancy(b,buoyancy_cross(db,dc,b,c),buoyancy_cross(db,da,b,a),apex,center);
		case 6: return get_buoyancy(b,c,buoyancy_cross(dc,da,c,a),buoyancy_cross(db,da,b,a),apex,center);
		case 4: return get_buoyancy(c,buoyancy_cross(dc,da,c,a),buoyancy_cross(dc,db,c,b),apex,center);
	}
	return 0.0f;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

// an undefined value compares as equal to the default and is not written
static inline int differs(float value,float def) {
	return (value < def || value > def);
}

/*
 */
const Xml *Shape::get_child(const Xml *xml,const char *name) {
	return (xml->isChild(name)) ? xml->getChild(name) : nullptr;
}

int Shape::loadWorld(const Xml *xml) {
	if(xml->isArg("id")) set_id(xml->getIntArg("id"));
	if(xml->isArg("enabled")) setEnabled(xml->getBoolArg("enabled"));
	if(xml->isArg("name")) setName(xml->getArg("name").get());
	const Xml *x = nullptr;
	if((x = get_child(xml,"intersection_mask"))) setIntersectionMask(x->getIntData());
	if((x = get_child(xml,"collision_mask"))) setCollisionMask(x->getIntData());
	if((x = get_child(xml,"mass"))) setMass(x->getFloatData());
	if((x = get_child(xml,"friction"))) setFriction(x->getFloatData());
	if((x = get_child(xml,"restitution"))) setRestitution(x->getFloatData());
	if((x = get_child(xml,"transform"))) {
		if(x->isArg("identity") && x->getBoolArg("identity")) {
			float p[3] = { 0.0f, 0.0f, 0.0f };
			x->getFloatArrayData(p,3);
			setTransform(vec3(p));
		} else {
			mat4 t;
			x->getFloatArrayData(t.get(),16);
			setTransform(t);
		}
	}
	return 1;
}

int Shape::saveWorld(Xml *xml) const {
	xml->setArg("type",getTypeName());
	xml->setIntArg("id",getID());
	if(enabled == 0) xml->setBoolArg("enabled",0);
	if(name) xml->setArg("name",name->get());
	if(intersection_mask != -1) xml->addChild("intersection_mask")->setIntData(intersection_mask);
	if(collision_mask != -1) xml->addChild("collision_mask")->setIntData(collision_mask);
	if(differs(mass,1.0f)) xml->addChild("mass")->setFloatData(mass);
	if(differs(friction,0.5f)) xml->addChild("friction")->setFloatData(friction);
	if(differs(restitution,0.5f)) xml->addChild("restitution")->setFloatData(restitution);
	if(body == nullptr) {
		Xml *x = xml->addChild("transform");
		if(identity) {
			vec3 p = transform.getColumn3(3);
			x->setBoolArg("identity",1);
			x->setFloatArrayData(p.v,3);
		} else {
			x->setFloatArrayData(transform.get(),16);
		}
	}
	return 1;
}

/*
 */
int Shape::saveState(const Stream &stream) const {
	stream.writeInt(getID());
	stream.writeUChar(enabled);
	stream.writeString(getName());
	stream.writeInt(intersection_mask);
	stream.writeInt(collision_mask);
	stream.writeFloat(mass);
	stream.writeFloat(friction);
	stream.writeFloat(restitution);
	stream.writeUChar(body == nullptr);
	if(body == nullptr) {
		stream.writeUChar(identity);
		if(identity) {
			vec3 p = transform.getColumn3(3);
			stream.writeFloatArray(p.v,3);
		} else {
			stream.writeFloatArray(transform.get(),16);
		}
	}
	return 1;
}

int Shape::restoreState(const Stream &stream) {
	set_id(stream.readInt());
	setEnabled(stream.readUChar());
	setName(stream.readString());
	setIntersectionMask(stream.readInt());
	setCollisionMask(stream.readInt());
	setMass(stream.readFloat());
	setFriction(stream.readFloat());
	setRestitution(stream.readFloat());
	if(stream.readUChar() == 1) {
		if(stream.readUChar()) {
			float p[3] = { 0.0f, 0.0f, 0.0f };
			stream.readFloatArray(p,3);
			setTransform(vec3(p));
		} else {
			mat4 t;
			stream.readFloatArray(t.get(),16);
			setTransform(t);
		}
	}
	return 1;
}

/*
 */
int Shape::savePointer(const Stream &stream,const Shape *shape) {
	if(shape && isShape(shape)) {
		stream.writeUChar(1);
		stream.writeInt(shape->getID());
	} else {
		stream.writeUChar(0);
	}
	return 1;
}

Shape *Shape::restorePointer(const Stream &stream) {
	if(stream.readUChar() == 0) return nullptr;
	return getShape(stream.readInt());
}
