/* Decal: the base of the decal nodes (omni, projected, orthographic).
 */

#ifndef __VELMORA_DECAL_H__
#define __VELMORA_DECAL_H__

#include "world/Node.h"

/*
 */
class VELMORA_API Decal : public Node {
	public:
		explicit Decal(int type) : Node(type) { }
		virtual ~Decal() { }
};

#endif /* __VELMORA_DECAL_H__ */
