/* DecalOmni: a decal projected outward from its position through the six
 * faces of a cube.
 */

#ifndef __VELMORA_DECAL_OMNI_H__
#define __VELMORA_DECAL_OMNI_H__

#include "objects/decals/Decal.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"

/*
 */
class VELMORA_API DecalOmni : public Decal {
	public:
		DecalOmni();
		DecalOmni(float radius,const char *material);
		~DecalOmni() override;
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		/* Nothing is rebuilt here: create() makes its frustum from this value, so a change shows
		   only at the next create(). */
		void setZNear(float z) { znear = (z > 0.0f) ? z : 0.0f; }
		float getZNear() const { return znear; }
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		void renderVisualizer() override;
		
		DecalOmni *clone() const override;
		/* Hides the non-virtual Decal::copy(), so the static type of the pointer decides which of
		   the two runs. */
		DecalOmni *copy(DecalOmni *decal) const;
		
		void create() override;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		float radius;
		float znear;
		/* Both bounds are in the node's own space, centred on its origin, and written only by
		   setRadius(). */
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_DECAL_OMNI_H__ */
