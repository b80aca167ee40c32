/* ObjectDecal: ownership and life.
 */

#include "engine/Engine.h"
#include "game/Game.h"
#include "objects/Decal.h"
#include "objects/Object.h"
#include "objects/ObjectDecal.h"
#include "render/materials/Material.h"

/*
 */
ObjectDecal::ObjectDecal(Decal *d,Object *o,int s,Material *m) : decal(d), object(o), surface(s), material(m),
	pass(-1), shader(0), init_time(0.0f), life_time(-1.0f), fade_time(0.0f), prev(0), next(0) {
	if(engine.game) init_time = engine.game->getTime();
	if(decal) decal->addObjectDecal(this);
	else if(object) object->addObjectDecal(this);
}

ObjectDecal::~ObjectDecal() {
	if(decal) decal->removeObjectDecal(this);
	else if(object) object->removeObjectDecal(this);
}

/*
 */
Shader *ObjectDecal::getShader(int p) {
	if(pass == p) return shader;
	shader = material ? material->getShader(p,object ? object->getType() : Node::OBJECT_MESH) : 0;
	pass = p;
	return shader;
}

int ObjectDecal::needRemove() const {
	if(life_time < 0.0f) return 0;
	float time = engine.game ? engine.game->getTime() : 0.0f;
	return (time - init_time >= life_time + fade_time);
}
