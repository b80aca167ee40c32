/* RenderManager: the one place where the engine obtains its device objects.
 *
 * An abstract factory: the back end chosen at start-up derives from it and
 * fills the protected creation slots; callers go through the public
 * operations. Every object it makes is owned by the caller.
 */

#ifndef __VELMORA_RENDER_MANAGER_H__
#define __VELMORA_RENDER_MANAGER_H__

#include "base/Base.h"

class App;

/*
 */
class RenderManager {
	public:
		RenderManager();
		virtual ~RenderManager();
		
		// a new window of the back end on each call
		App *createApp();
		
	protected:
		// creation slots of the back end; none may return null
		virtual App *create_app() = 0;
		
	private:
		RenderManager(const RenderManager&) = delete;
		RenderManager &operator=(const RenderManager&) = delete;
};

#endif /* __VELMORA_RENDER_MANAGER_H__ */
