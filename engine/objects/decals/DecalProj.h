/* DecalProj: a decal projected through a perspective frustum along its negative z axis.
 */

#ifndef __VELMORA_DECAL_PROJ_H__
#define __VELMORA_DECAL_PROJ_H__

#include "objects/decals/Decal.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"

/*
 */
class VELMORA_API DecalProj : public Decal {
	public:
		DecalProj();
		/* The fov is in degrees; out-of-range arguments are clamped, not refused. */
		DecalProj(float radius,float fov,float aspect,const char *material);
		~DecalProj() override;
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		void setFov(float fov);
		float getFov() const { return fov; }
		void setAspect(float aspect);
		float getAspect() const { return aspect; }
		void setZNear(float znear);
		float getZNear() const { return znear; }
		/* Returned by reference to the member, so its contents change with the next setter call. */
		const mat4 &getProjection() const { return projection; }
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		void renderVisualizer() override;
		
		DecalProj *clone() const override;
		/* Hides the non-virtual base copy(); through a Decal pointer the near distance would not
		   be carried over. */
		DecalProj *copy(DecalProj *decal) const;
		
		void create() override;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		/* Has to run after any change to the four values below, since the matrix and bounds are
		   cached and create() does not refresh them. */
		void update_projection();
		
		float radius;
		float fov;
		float aspect;
		/* Distance along negative z where the frustum begins; radius is where it ends. */
		float znear;
		mat4 projection;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_DECAL_PROJ_H__ */
