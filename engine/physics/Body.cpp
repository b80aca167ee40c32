/* Body: kinds, creation, the object link, the transform and persistence.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "objects/Object.h"
#include "physics/Body.h"
#include "physics/Physics.h"
#include "physics/Shape.h"

/*
 */
static const char *body_type_names[Body::NUM_BODIES] = {
	"BodyDummy",
	"BodyRigid",
	"BodyRagDoll",
	"BodyFracture",
	"BodyCloth",
	"BodyWater",
};

static FactoryCreator<Body,BodyDummy> body_dummy_creator(Body::BODY_DUMMY);
static FactoryCreator<Body,BodyRigid> body_rigid_creator(Body::BODY_RIGID);

/*
 */
Body::Body(int type) : Instance<Body>(this), object(0), type((signed char)type), enabled(1), frozen(0), object_enabled(1), physical_mask(-1) {
	transform.setIdentity();
	bound_box.clear();
	bound_sphere.clear();
}

Body::~Body() {
	// the shapes go with the body; each is let go first, so that its
	// destructor does not come back here
	while(shapes.size()) {
		Shape *shape = shapes[shapes.size() - 1].shape;
		shapes.remove(shapes.size() - 1,1);
		shape->setBody(0);
		delete shape;
	}
	if(object && object->getBody() == this) object->setBody(0,1);
	object = 0;
}

/*
 */
Body *Body::createBody(int type) {
	if(type < 0 || type >= NUM_BODIES || creators[type] == 0) {
		Log::error("Body::createBody(): unknown body type %d\n",type);
		return 0;
	}
	return creators[type]->create();
}

Body *Body::createBody(const char *name) {
	for(int i = 0; name && i < NUM_BODIES; i++) {
		if(strcmp(name,body_type_names[i]) == 0) return createBody(i);
	}
	Log::error("Body::createBody(): unknown body type name \"%s\"\n",name ? name : "");
	return 0;
}

const char *Body::getTypeName(int type) {
	if(type < 0 || type >= NUM_BODIES) return "Unknown";
	return body_type_names[type];
}

const char *Body::getTypeName() const {
	return getTypeName(type);
}

int Body::isBody(const Body *body) {
	return is_instance(body);
}

Body *Body::getBody(int id) {
	Body *body = get_instance(id);
	if(body == 0) Log::error("Body::getBody(): can't find %d body id\n",id);
	return body;
}

void Body::clearID() {
	clear_id();
}

/* Each side lets go of the other only while the other still names it, which
 * ends the calls back and forth between Body::setObject and Object::setBody.
 */
void Body::setObject(Object *o,int link) {
	if(link == 0) {
		object = o;
		return;
	}
	if(object == o) return;
	Object *previous = object;
	object = o;
	if(previous && previous->getBody() == this) previous->setBody(0,1);
	if(o) o->setBody(this,1);
	update_object();
	if(object) {
		updateEnabled();
		setTransform(object->getWorldTransform());
	}
}

void Body::setTransform(const mat4 &m) {
	if(engine.physics && engine.physics->isFlush()) return;
	transform = m;
	update_transform(0);
	place_shapes();
}

void Body::flushTransform() {
	if(object) object->flushBodyTransform();
}

void Body::setName(const char *n) {
	name = (n) ? n : "";
}

/*
 */
void Body::place_shapes() {
	if(shapes.size() == 0) return;
	for(int i = 0; i < shapes.size(); i++) {
		shapes[i].shape->setTransform(transform * shapes[i].transform);
	}
	updateShapes();
}

int Body::find_shape(const Shape *shape) const {
	for(int i = 0; i < shapes.size(); i++) {
		if(shapes[i].shape == shape) return i;
	}
	return -1;
}

int Body::findShape(const char *n) const {
	if(n == 0) return -1;
	for(int i = 0; i < shapes.size(); i++) {
		if(strcmp(shapes[i].shape->getName(),n) == 0) return i;
	}
	return -1;
}

Shape *Body::getShape(int num) const {
	if(num < 0 || num >= shapes.size()) return 0;
	return shapes[num].shape;
}

const mat4 &Body::getShapeTransform(int num) const {
	if(num < 0 || num >= shapes.size()) return mat4_identity;
	return shapes[num].transform;
}

void Body::setShapeTransform(int num,const mat4 &t) {
	if(num < 0 || num >= shapes.size()) return;
	shapes[num].transform = t;
	shapes[num].shape->setTransform(transform * t);
	updateShapes();
}

void Body::addShape(Shape *shape) {
	addShape(shape,mat4_identity);
}

void Body::addShape(Shape *shape,const mat4 &t) {
	if(shape == 0 || find_shape(shape) != -1) return;
	BodyShape s;
	s.shape = shape;
	s.transform = t;
	shapes.append(s);
	shape->setBody(this);
	shape->setTransform(transform * t);
	updateShapes();
}

void Body::removeShape(Shape *shape) {
	int num = find_shape(shape);
	if(num == -1) return;
	shapes.remove(num,1);
	shape->setBody(0);
	updateShapes();
}

void Body::updateShapes() {
	bound_box.clear();
	bound_sphere.clear();
	for(int i = 0; i < shapes.size(); i++) {
		bound_box.expand(shapes[i].shape->getBoundBox());
	}
	if(bound_box.isValid()) bound_sphere.set(bound_box);
}

void Body::setWorldBounds(const BoundBox &box,const BoundSphere &sphere) {
	bound_box = box;
	bound_sphere = sphere;
}

void Body::updateEnabled() {
	object_enabled = (object) ? (object->isEnabled() != 0) : 1;
}

/*
 */
Body *Body::clone(Object *o) const {
	Body *body = createBody(type);
	if(body == 0) return 0;
	copy(body);
	body->setObject(o,0);
	return body;
}

Body *Body::copy(Body *body) const {
	body->setEnabled(enabled);
	body->setName(getName());
	body->setPhysicalMask(physical_mask);
	body->setTransform(transform);
	return body;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/* Shapes and joints join with the physics core; until then a body writes
 * none and refuses records that list any.
 */
int Body::loadWorld(const Xml *xml) {
	if(xml->isArg("id")) set_id(xml->getIntArg("id"));
	if(xml->isArg("enabled")) setEnabled(xml->getBoolArg("enabled"));
	if(xml->isArg("frozen")) setFrozen(xml->getBoolArg("frozen"));
	if(xml->isArg("name")) setName(xml->getArg("name").get());
	const Xml *x = xml->isChild("physical_mask") ? xml->getChild("physical_mask") : 0;
	if(x) setPhysicalMask(x->getIntData());
	x = xml->isChild("transform") ? xml->getChild("transform") : 0;
	if(x) {
		mat4 m = transform;
		x->getFloatArrayData(m.mat,16);
		setTransform(m);
	}
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *child = xml->getChild(i);
		if(child->getName() == "shape") {
			load_shape(child);
		} else if(child->getName() == "joint") {
			if(child->isArg("type") == 0) Log::error("Body::loadWorld(): can't find joint type\n");
			else Log::error("Body::loadWorld(): unknown joint type \"%s\"\n",child->getArg("type").get());
		}
	}
	return 1;
}

int Body::saveWorld(Xml *xml) const {
	xml->setArg("type",getTypeName());
	xml->setIntArg("id",getID());
	if(enabled == 0) xml->setBoolArg("enabled",0);
	if(frozen) xml->setBoolArg("frozen",1);
	if(name.size()) xml->setArg("name",name.get());
	if(physical_mask != -1) xml->addChild("physical_mask")->setIntData(physical_mask);
	if(object == 0) xml->addChild("transform")->setFloatArrayData(transform.mat,16);
	for(int i = 0; i < shapes.size(); i++) {
		const BodyShape &s = shapes[i];
		Xml *child = xml->addChild("shape");
		if(s.shape->saveWorld(child) == 0) {
			Log::error("Body::saveWorld(): can't save \"%s\" shape\n",s.shape->getTypeName());
			return 0;
		}
		if(!(s.transform == mat4_identity)) child->setFloatArrayArg("transform",s.transform.mat,16);
	}
	return 1;
}

/* A bad shape element is skipped with a message; the body loads on.
 */
void Body::load_shape(const Xml *xml) {
	if(xml->isArg("type") == 0) {
		Log::error("Body::loadWorld(): can't find shape type\n");
		return;
	}
	const char *type_name = xml->getArg("type").get();
	Shape *shape = Shape::createShape(type_name);
	if(shape == 0) {
		Log::error("Body::loadWorld(): unknown shape type \"%s\"\n",type_name);
		return;
	}
	if(shape->loadWorld(xml) == 0) {
		Log::error("Body::loadWorld(): can't load \"%s\" shape\n",type_name);
		delete shape;
		return;
	}
	mat4 t = mat4_identity;
	if(xml->isArg("transform")) xml->getFloatArrayArg("transform",t.mat,16);
	addShape(shape,t);
}

int Body::saveState(const Stream &stream) const {
	stream.writeInt(getID());
	stream.writeUChar(enabled);
	stream.writeUChar(frozen);
	stream.writeString(getName());
	stream.writeInt(physical_mask);
	stream.writeFloatArray(transform.mat,16);
	stream.writeInt(shapes.size());
	for(int i = 0; i < shapes.size(); i++) {
		const BodyShape &s = shapes[i];
		stream.writeInt(s.shape->getType());
		if(s.shape->saveState(stream) == 0) {
			Log::error("Body::saveState(): can't save \"%s\" shape\n",s.shape->getTypeName());
			return 0;
		}
		if(s.transform == mat4_identity) stream.writeUChar(0);
		else {
			stream.writeUChar(1);
			stream.writeFloatArray(s.transform.mat,16);
		}
	}
	stream.writeInt(0);
	return 1;
}

namespace {

// shapes read from a record and not yet handed to the body; a failed read
// destroys them
struct RestoredShapes {
	struct Entry {
		Shape *shape;
		mat4 transform;
	};
	~RestoredShapes() {
		for(int i = 0; i < entries.size(); i++) delete entries[i].shape;
	}
	Vector<Entry> entries;
};

}

int Body::restoreState(const Stream &stream) {
	try {
		int id = 0;
		unsigned char flags[2];
		if(stream.readIntArray(&id,1) == 0 || stream.readUCharArray(flags,2) == 0) throw "can't read body\n";
		String n = stream.readString();
		int mask = 0;
		mat4 m;
		int num_shapes = 0;
		if(stream.readIntArray(&mask,1) == 0 || stream.readFloatArray(m.mat,16) == 0 || stream.readIntArray(&num_shapes,1) == 0) throw "can't read body\n";
		if(num_shapes < 0) throw "bad number of shapes\n";
		// nothing is reserved from the count: a count past the data ends
		// at the first shape type that cannot be read
		RestoredShapes restored;
		for(int i = 0; i < num_shapes; i++) {
			int shape_type = 0;
			if(stream.readIntArray(&shape_type,1) == 0) throw "can't read body\n";
			Shape *shape = (shape_type >= 0 && shape_type < Shape::NUM_SHAPES) ? Shape::createShape(shape_type) : 0;
			if(shape == 0) {
				Log::error("Body::restoreState(): unknown shape type %d\n",shape_type);
				return 0;
			}
			RestoredShapes::Entry entry = { shape, mat4_identity };
			restored.entries.append(entry);
			if(shape->restoreState(stream) == 0) {
				Log::error("Body::restoreState(): can't restore \"%s\" shape\n",shape->getTypeName());
				return 0;
			}
			unsigned char has_transform = 0;
			if(stream.readUCharArray(&has_transform,1) == 0) throw "can't read body\n";
			if(has_transform && stream.readFloatArray(restored.entries[i].transform.mat,16) == 0) throw "can't read body\n";
		}
		int num_joints = 0;
		if(stream.readIntArray(&num_joints,1) == 0 || num_joints < 0) throw "bad number of joints\n";
		for(int i = 0; i < num_joints; i++) {
			unsigned char present = 0;
			if(stream.readUCharArray(&present,1) == 0) throw "can't read body\n";
			if(present == 0) continue;
			int joint_type = stream.readInt();
			Log::error("Body::restoreState(): unknown joint type %d\n",joint_type);
			return 0;
		}
		set_id(id);
		setEnabled(flags[0]);
		setFrozen(flags[1]);
		setName(n.get());
		setPhysicalMask(mask);
		transform = m;
		for(int i = 0; i < restored.entries.size(); i++) {
			addShape(restored.entries[i].shape,restored.entries[i].transform);
		}
		restored.entries.clear();
	} catch(const char *message) {
		Log::error("Body::restoreState(): %s",message);
		return 0;
	}
	return 1;
}

int Body::saveHierarchy(const Stream &stream) const {
	return 1;
}

int Body::restoreHierarchy(const Stream &stream) {
	return 1;
}

/******************************************************************************\
*
* Kinds
*
\******************************************************************************/

/*
 */
BodyDummy::BodyDummy() : Body(BODY_DUMMY) {
	
}

BodyDummy::BodyDummy(Object *object) : Body(BODY_DUMMY) {
	setObject(object,1);
}

BodyDummy::~BodyDummy() {
	
}

/*
 */
BodyRigid::BodyRigid() : Body(BODY_RIGID), linear_velocity(vec3_zero), angular_velocity(vec3_zero), center_of_mass(vec3_zero) {
	
}

BodyRigid::~BodyRigid() {
	
}

vec3 BodyRigid::getWorldVelocity(const vec3 &point) const {
	vec3 r = point - center_of_mass;
	vec3 w = angular_velocity;
	return linear_velocity + vec3(w.y * r.z - w.z * r.y,w.z * r.x - w.x * r.z,w.x * r.y - w.y * r.x);
}
