/* DecalOrtho: a decal projected straight along its negative z axis through a box.
 */

#ifndef __VELMORA_DECAL_ORTHO_H__
#define __VELMORA_DECAL_ORTHO_H__

#include "objects/decals/Decal.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"

/*
 */
class VELMORA_API DecalOrtho : public Decal {
	public:
		DecalOrtho();
		DecalOrtho(float radius,float width,float height,const char *material);
		virtual ~DecalOrtho();
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		void setWidth(float width);
		float getWidth() const { return width; }
		void setHeight(float height);
		float getHeight() const { return height; }
		void setZNear(float znear);
		float getZNear() const { return znear; }
		const mat4 &getProjection() const { return projection; }
		
		virtual const BoundBox &getBoundBox() const { return bound_box; }
		virtual const BoundSphere &getBoundSphere() const { return bound_sphere; }
		virtual void renderVisualizer();
		
		virtual DecalOrtho *clone() const;
		DecalOrtho *copy(DecalOrtho *decal) const;
		
		virtual void create();
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
	private:
		void update_projection();
		
		float radius;
		float width;
		float height;
		float znear;
		mat4 projection;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_DECAL_ORTHO_H__ */
