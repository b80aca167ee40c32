/* WorldBlock: a module's own block of the world file and of the saved state.
 *
 * The world reads and writes the blocks in its fixed order; a module above
 * the world answers for its block through this face, reached through the
 * registry, so that the world does not include it.
 */

#ifndef __VELMORA_WORLD_BLOCK_H__
#define __VELMORA_WORLD_BLOCK_H__

#include "base/Base.h"

class Xml;
class Stream;

/*
 */
class VELMORA_API WorldBlock {
	public:
		virtual ~WorldBlock() {}
		
		// back to the defaults when the world unloads
		virtual void clear() = 0;
		
		// the block's element of the world file
		virtual int loadWorld(const Xml *xml) = 0;
		virtual int saveWorld(Xml *xml) const = 0;
		
		// the block's record of the saved state
		virtual int saveState(const Stream &stream) const = 0;
		virtual int restoreState(const Stream &stream) = 0;
};

#endif /* __VELMORA_WORLD_BLOCK_H__ */
