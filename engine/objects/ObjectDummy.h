/* ObjectDummy: an object without surfaces that carries a physics body.
 *
 * Its bounds are its body's while it has one, else its own (a point box at
 * the origin and an empty sphere), in world space.
 */

#ifndef __VELMORA_OBJECT_DUMMY_H__
#define __VELMORA_OBJECT_DUMMY_H__

#include "objects/Object.h"

/*
 */
class VELMORA_API ObjectDummy : public Object {
	public:
		ObjectDummy();
		virtual ~ObjectDummy();
		
		virtual int isWorldBounds() const;
		virtual const BoundBox &getBoundBox() const;
		virtual const BoundSphere &getBoundSphere() const;
		
		virtual Node *clone() const;
		ObjectDummy *copy(ObjectDummy *target) const;
		
		virtual int getNumSurfaces() const;
		virtual const char *getSurfaceName(int surface) const;
		virtual int getNumTriangles(int surface) const;
		virtual const BoundBox &getBoundBox(int surface) const;
		virtual const BoundSphere &getBoundSphere(int surface) const;
		
	private:
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_OBJECT_DUMMY_H__ */
