/* ObjectSurface: the shader cache and the material copy.
 */

#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "render/materials/Material.h"

/*
 */
ObjectSurface::ObjectSurface(Object *o,int s) : type((unsigned char)o->getType()), pass(PASS_NONE), create(0), shadow(0),
	surface((unsigned short)s), object(o), frame(-1), material(0), property(0), resource(0), shader(0),
	prev(0), next(0), world_render(0), inherit(0) {
	transform.setIdentity();
}

ObjectSurface::~ObjectSurface() {
	delete inherit;
}

/*
 */
Shader *ObjectSurface::getShader(int p) {
	if(pass == p) return shader;
	shader = material ? material->getShader(p,type) : 0;
	pass = (unsigned char)p;
	return shader;
}

void ObjectSurface::setShader(Shader *s) {
	shader = s;
	pass = PASS_NONE;
}

Material *ObjectSurface::getMaterialInherit() {
	if(inherit == 0 && material != 0) {
		inherit = material->inherit();
		material = inherit;
		pass = PASS_NONE;
	}
	return inherit;
}
