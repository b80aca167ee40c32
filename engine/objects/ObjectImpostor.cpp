/* ObjectImpostor: the atlas bookkeeping.
 */

#include "engine/Engine.h"
#include "objects/ObjectImpostor.h"
#include "render/Render.h"

/*
 */
ObjectImpostor::ObjectImpostor() : frame(-1), object(0), texture(-1), position(-1), render_frame(-1), next(0) {
	
}

ObjectImpostor::ObjectImpostor(Object *o) : frame(-1), object(o), texture(-1), position(-1), render_frame(-1), next(0) {
	
}

ObjectImpostor::~ObjectImpostor() {
	if(engine.render) engine.render->releaseImpostorTexture(this);
}
