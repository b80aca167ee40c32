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
		virtual ~DecalOmni();
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		void setZNear(float z) { znear = (z > 0.0f) ? z : 0.0f; }
		float getZNear() const { return znear; }
		
		virtual const BoundBox &getBoundBox() const { return bound_box; }
		virtual const BoundSphere &getBoundSphere() const { return bound_sphere; }
		virtual void renderVisualizer();
		
		virtual DecalOmni *clone() const;
		DecalOmni *copy(DecalOmni *decal) const;
		
		virtual void create();
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
	private:
		float radius;
		float znear;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_DECAL_OMNI_H__ */
