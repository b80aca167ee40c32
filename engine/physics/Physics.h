/* Physics: the physics core, as far as the scene graph asks it.
 *
 * While the core writes its bodies' transforms into their objects (at the end
 * of a step, and while a scene is restored) isFlush() answers 1, and moving a
 * parent then leaves the child objects that have bodies where physics put them.
 */

#ifndef __VELMORA_PHYSICS_H__
#define __VELMORA_PHYSICS_H__

#include "base/Base.h"

/*
 */
class VELMORA_API Physics {
	public:
		Physics();
		virtual ~Physics();
		
		int isFlush() const { return flush_flag; }
		// set around the write-back of body transforms
		void setFlush(int flush) { flush_flag = (flush != 0); }
		
	private:
		int flush_flag;
};

#endif /* __VELMORA_PHYSICS_H__ */
