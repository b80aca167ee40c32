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
		~ObjectDummy() override;
		
		int isWorldBounds() const override;
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		
		Node *clone() const override;
		ObjectDummy *copy(ObjectDummy *target) const;
		
		int getNumSurfaces() const override;
		const char *getSurfaceName(int surface) const override;
		int getNumTriangles(int surface) const override;
		const BoundBox &getBoundBox(int surface) const override;
		const BoundSphere &getBoundSphere(int surface) const override;
		
	private:
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_OBJECT_DUMMY_H__ */
