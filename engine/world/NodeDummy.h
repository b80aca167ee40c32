/* NodeDummy: an empty node that groups others and carries a transform, a
 * name, a property or user data.
 */

#ifndef __VELMORA_NODE_DUMMY_H__
#define __VELMORA_NODE_DUMMY_H__

#include "world/Node.h"

/*
 */
class VELMORA_API NodeDummy : public Node {
	public:
		NodeDummy();
		~NodeDummy() override;
		
		NodeDummy *clone() const override;
		NodeDummy *copy(NodeDummy *node) const;
};

#endif /* __VELMORA_NODE_DUMMY_H__ */
