/* ObjectSurface: the frame refresh, the shader cache and the position.
 */

#include "engine/Engine.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "render/materials/Material.h"

// the world light's pass
enum { PASS_LIGHT_WORLD = 9 };

/*
 */
ObjectSurface::ObjectSurface(Object *o,int s) : type((signed char)o->getType()), pass(-1),
	has_create((unsigned char)(o->hasCreate() != 0)), has_shadow((unsigned char)(o->hasShadow() != 0)),
	surface((short)s), object(o), frame(-1), material(nullptr), property(nullptr), resource(0), shader(nullptr), prev(nullptr), next(nullptr),
	world_render((unsigned char)(o->isWorldRender() != 0)) {
	for(int i = 0; i < 3; i++) transform[i] = vec4(0.0f,0.0f,0.0f,1.0f);
}

ObjectSurface::ObjectSurface() : type(-1), pass(-1), has_create(0), has_shadow(0), surface(-1), object(nullptr), frame(-1),
	material(nullptr), property(nullptr), resource(0), shader(nullptr), prev(nullptr), next(nullptr), world_render(0) {
	for(int i = 0; i < 3; i++) transform[i] = vec4(0.0f,0.0f,0.0f,1.0f);
}

ObjectSurface::~ObjectSurface() {
	
}

ObjectSurface &ObjectSurface::operator=(const ObjectSurface &s) {
	if(this == &s) return *this;
	type = s.type;
	pass = -1;
	has_create = s.has_create;
	has_shadow = s.has_shadow;
	surface = s.surface;
	object = s.object;
	frame = s.frame;
	material = s.material;
	property = s.property;
	resource = s.resource;
	shader = nullptr;
	prev = nullptr;
	next = nullptr;
	world_render = s.world_render;
	for(int i = 0; i < 3; i++) transform[i] = s.transform[i];
	bound_box = s.bound_box;
	bound_sphere = s.bound_sphere;
	return *this;
}

/* Within one engine frame every caller after the first gets the record as it
 * stands, shader cache and chain included.
 */
void ObjectSurface::update() {
	if(frame == engine.frame || object == nullptr) return;
	frame = engine.frame;
	material = object->getMaterial(surface);
	if(material) material = material->getCompare();
	property = object->getProperty(surface);
	resource = object->getResource(surface);
	pass = -1;
	shader = nullptr;
	next = nullptr;
	prev = nullptr;
}

/* A surface without a material has no shader to ask for.
 */
Shader *ObjectSurface::getShader(int p) {
	if(pass == p) return shader;
	pass = (signed char)p;
	shader = (material) ? material->getShader(p,type) : nullptr;
	return shader;
}

void ObjectSurface::setShader(Shader *s) {
	shader = s;
	pass = -1;
}

WorldSector *ObjectSurface::getWorldSector() const {
	if(object == nullptr) return nullptr;
	WorldSector *sector = object->getWorldSector(surface);
	if(sector) return sector;
	return object->getWorldSector();
}

int ObjectSurface::getCastShadow(int p) const {
	if(p == PASS_LIGHT_WORLD) return object->getCastWorldShadow(surface);
	return object->getCastShadow(surface);
}

int ObjectSurface::getReceiveShadow(int p) const {
	if(p == PASS_LIGHT_WORLD) return object->getReceiveWorldShadow(surface);
	return object->getReceiveShadow(surface);
}

int ObjectSurface::isMaterialInherited() const {
	return object->isMaterialInherited(surface);
}

int ObjectSurface::isPropertyInherited() const {
	return object->isPropertyInherited(surface);
}

Material *ObjectSurface::getMaterialInherit() {
	material = object->getMaterialInherit(surface);
	return material;
}

Property *ObjectSurface::getPropertyInherit() {
	property = object->getPropertyInherit(surface);
	return property;
}

/* The world transform is column-major: row r takes entry r of each column.
 * A lone surface takes the node's world bounds as they are.
 */
void ObjectSurface::updatePosition() {
	if(object == nullptr) return;
	const mat4 &m = object->getWorldTransform();
	for(int r = 0; r < 3; r++) transform[r] = vec4(m.mat[r],m.mat[r + 4],m.mat[r + 8],m.mat[r + 12]);
	if(object->getNumSurfaces() == 1) {
		bound_box = object->getWorldBoundBox();
		bound_sphere = object->getWorldBoundSphere();
		return;
	}
	bound_box = object->getBoundBox(surface);
	bound_sphere = object->getBoundSphere(surface);
	if(object->isWorldBounds()) return;
	// the box around the moved sphere, and the sphere around that box
	BoundSphere moved(bound_sphere);
	moved.setTransform(m);
	bound_box.set(moved);
	bound_sphere.set(bound_box);
}

int ObjectSurface::render(int p) {
	if(object == nullptr) return 1;
	return object->render(p,this);
}
