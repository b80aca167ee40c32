/* EngineStates: the world's side of the engine's saved states.
 *
 * The state commands reach the world only through this seam, so that the file
 * frame around the world's own state can be driven without a loaded world.
 */

#ifndef __VELMORA_ENGINE_STATES_H__
#define __VELMORA_ENGINE_STATES_H__

#include "base/Base.h"

class File;

/*
 */
class VELMORA_API EngineStateWorld {
	public:
		
		virtual ~EngineStateWorld();
		
		// the registry's world by default
		virtual int isLoaded();
		virtual const char *getName();
		virtual int saveState(const File &file);
		virtual int restoreState(const File &file);
		
		// the world the state commands use; nullptr gives the registry's world back
		static void set(EngineStateWorld *world);
		static EngineStateWorld *get();
		
		// a state name stays a plain file name inside "save/"
		static int isSafeName(const char *name);
};

#endif /* __VELMORA_ENGINE_STATES_H__ */
