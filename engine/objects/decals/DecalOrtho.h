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
		/* The sizes are clamped to zero or more, and znear is derived from the radius. */
		DecalOrtho(float radius,float width,float height,const char *material);
		~DecalOrtho() override;
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		void setWidth(float width);
		float getWidth() const { return width; }
		void setHeight(float height);
		float getHeight() const { return height; }
		void setZNear(float znear);
		float getZNear() const { return znear; }
		/* Maps the node's own space, without its world transform; create_decal() applies the
		   inverse world transform itself. */
		const mat4 &getProjection() const { return projection; }
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		void renderVisualizer() override;
		
		DecalOrtho *clone() const override;
		/* Not virtual: a call through a Decal pointer runs the base version, which hides the znear
		   step done here. */
		DecalOrtho *copy(DecalOrtho *decal) const;
		
		void create() override;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		/* Must follow every change to the four dimensions below, or the matrix and the bounds go
		   stale. */
		void update_projection();
		
		float radius;
		float width;
		float height;
		float znear;
		/* Derived from the dimensions, never saved; restoring the dimensions rebuilds it along
		   with the bounds. */
		mat4 projection;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_DECAL_ORTHO_H__ */
