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
		DecalProj(float radius,float fov,float aspect,const char *material);
		virtual ~DecalProj();
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		void setFov(float fov);
		float getFov() const { return fov; }
		void setAspect(float aspect);
		float getAspect() const { return aspect; }
		void setZNear(float znear);
		float getZNear() const { return znear; }
		const mat4 &getProjection() const { return projection; }
		
		virtual const BoundBox &getBoundBox() const { return bound_box; }
		virtual const BoundSphere &getBoundSphere() const { return bound_sphere; }
		virtual void renderVisualizer();
		
		virtual DecalProj *clone() const;
		DecalProj *copy(DecalProj *decal) const;
		
		virtual void create();
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
	private:
		void update_projection();
		
		float radius;
		float fov;
		float aspect;
		float znear;
		mat4 projection;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_DECAL_PROJ_H__ */
