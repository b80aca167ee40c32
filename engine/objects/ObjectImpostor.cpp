/* ObjectImpostor: the atlas bookkeeping.
 */

#include "engine/Engine.h"
#include "objects/ObjectImpostor.h"
#include "render/Render.h"

/*
 */
ObjectImpostor::ObjectImpostor() : frame(-1), texture(-1), position(-1) {
	
}

ObjectImpostor::~ObjectImpostor() {
	if(engine.render) engine.render->releaseImpostorTexture(this);
}
