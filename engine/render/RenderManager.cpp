/* RenderManager: the public side of the creation slots.
 */

#include "engine/App.h"
#include "render/RenderManager.h"

/*
 */
RenderManager::RenderManager() {
	
}

RenderManager::~RenderManager() {
	
}

/*
 */
App *RenderManager::createApp() {
	return create_app();
}
