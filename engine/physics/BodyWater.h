/* BodyWater: a water body on a dynamic mesh object.
 *
 * For now the least the object needs: the body marks itself changed when its
 * simulation moved the vertices, and the object's update has it refill the
 * mesh. The wave solver joins later.
 */

#ifndef __VELMORA_BODY_WATER_H__
#define __VELMORA_BODY_WATER_H__

#include "physics/Body.h"

/*
 */
class VELMORA_API BodyWater : public Body {
	public:
		enum {
			TYPE = 5,
		};
		
		BodyWater();
		virtual ~BodyWater();
		
		// the vertices moved since the last refill
		void setChanged(int c) { changed = c; }
		int isChanged() const { return changed; }
		int getNumUpdates() const { return num_updates; }
		
		// when enabled and changed: a private streamed mesh, the last surface
		// over every index, new bounds, upload
		void updateMesh();
		
	private:
		int changed;
		int num_updates;
};

#endif /* __VELMORA_BODY_WATER_H__ */
