/* WorldTriggerCallbackBase: what a trigger hands the nodes of its enter and
 * leave events to, when the world dispatches them. The trigger owns it.
 */

#ifndef __VELMORA_WORLD_TRIGGER_CALLBACK_H__
#define __VELMORA_WORLD_TRIGGER_CALLBACK_H__

#include "base/Base.h"

class Node;

/*
 */
class VELMORA_API WorldTriggerCallbackBase {
	public:
		WorldTriggerCallbackBase() { }
		virtual ~WorldTriggerCallbackBase() { }
		virtual void operator()(Node *node) = 0;
};

#endif /* __VELMORA_WORLD_TRIGGER_CALLBACK_H__ */
