/* Physical: the base of the physical force fields (wind, force, water).
 */

#ifndef __VELMORA_PHYSICAL_H__
#define __VELMORA_PHYSICAL_H__

#include "world/Node.h"

/*
 */
class VELMORA_API Physical : public Node {
	public:
		explicit Physical(int type) : Node(type) { }
		virtual ~Physical() { }
};

#endif /* __VELMORA_PHYSICAL_H__ */
