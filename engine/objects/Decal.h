/* Decal: the base of the decal nodes (omni, projected, orthographic).
 *
 * Owns the object decals it laid on surfaces; for now only that list, the
 * projection joins with the decals module.
 */

#ifndef __VELMORA_DECAL_H__
#define __VELMORA_DECAL_H__

#include "base/Vector.h"
#include "world/Node.h"

class ObjectDecal;

/*
 */
class VELMORA_API Decal : public Node {
	public:
		explicit Decal(int type) : Node(type) { }
		virtual ~Decal();
		
		int getNumObjectDecals() const { return decals.size(); }
		ObjectDecal *getObjectDecal(int num) const { return decals[num]; }
		
		// kept by the object decals themselves
		void addObjectDecal(ObjectDecal *decal) { decals.append(decal); }
		void removeObjectDecal(ObjectDecal *decal);
		
	private:
		Vector<ObjectDecal*> decals;
};

#endif /* __VELMORA_DECAL_H__ */
