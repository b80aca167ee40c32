/* Light: the base of the light nodes.
 */

#ifndef __VELMORA_LIGHT_H__
#define __VELMORA_LIGHT_H__

#include "world/Node.h"

/*
 */
class VELMORA_API Light : public Node {
	public:
		explicit Light(int type) : Node(type) { }
		virtual ~Light() { }
};

#endif /* __VELMORA_LIGHT_H__ */
