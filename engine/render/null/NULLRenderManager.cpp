/* NULLRenderManager: creation slots of the do-nothing back end.
 */

#include "render/null/NULLAppWindow.h"
#include "render/null/NULLRenderManager.h"

/*
 */
NULLRenderManager::NULLRenderManager() {
	
}

NULLRenderManager::~NULLRenderManager() {
	
}

/*
 */
App *NULLRenderManager::create_app() {
	return new NULLAppWindow();
}
