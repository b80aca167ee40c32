/* BoundFrustum: the view volume of a camera, with a stack of portals.
 *
 * Six planes (left, right, bottom, top, near, far; positive inside), the
 * camera position and the eight corners of the volume in box corner order.
 * A portal is a quadrilateral window seen from the camera: while portals are
 * on the stack every test also requires the volume tested to be seen through
 * all of them. inside tests overlap, insideAll containment, insidePlanes the
 * planes alone and insidePortals the portals alone. Point-set tests are
 * conservative: they fail only when one plane has every point outside.
 */

#ifndef __VELMORA_BOUND_FRUSTUM_H__
#define __VELMORA_BOUND_FRUSTUM_H__

#include "base/VectorStack.h"
#include "math/Mat4.h"

class BoundSphere;
class BoundBox;

class alignas(16) BoundFrustum {
	public:
		BoundFrustum();
		BoundFrustum(const mat4 &projection,const mat4 &modelview);
		BoundFrustum(const BoundFrustum &frustum);
		~BoundFrustum();
		
		BoundFrustum &operator=(const BoundFrustum &frustum) { set(frustum); return *this; }
		
		// builds the volume and empties the portal stack
		void set(const mat4 &projection,const mat4 &modelview);
		void set(const BoundFrustum &frustum);
		
		// marks the frustum invalid as an operand; planes and points stay
		void clear();
		
		// planes are not normalised again: a scale scales their distances
		void setTransform(const mat4 &m);
		
		// valid flags, camera, planes and portal planes within 1e-6
		int compare(const BoundFrustum &frustum) const;
		
		int isValid() const { return valid; }
		const vec3 &getCamera() const { return camera; }
		const vec4 *getPlanes() const { return planes; }
		const vec3 *getPoints() const { return points; }
		
		// points[0] to points[3] around the quadrilateral; 0 when it is not
		// visible or degenerate. Each successful add is paired with a remove.
		int addPortal(const vec3 *points,int count);
		void removePortal();
		int getNumPortals() const;
		// null for an index outside the stack
		const vec3 *getPortalPoints(int index) const;
		
		int inside(const vec3 &point) const;
		int insidePortals(const vec3 &point) const;
		
		int inside(const vec3 &point,float radius) const;
		int insidePortals(const vec3 &point,float radius) const;
		
		int inside(const BoundSphere &sphere) const;
		int insideAll(const BoundSphere &sphere) const;
		int insidePlanes(const BoundSphere &sphere) const;
		int insidePortals(const BoundSphere &sphere) const;
		
		int inside(const vec3 *points,int count) const;
		int insidePortals(const vec3 *points,int count) const;
		
		int inside(const vec3 &min,const vec3 &max) const;
		int insidePortals(const vec3 &min,const vec3 &max) const;
		
		int inside(const BoundBox &box) const;
		int insideAll(const BoundBox &box) const;
		int insidePlanes(const BoundBox &box) const;
		int insidePortals(const BoundBox &box) const;
		
		int inside(const BoundFrustum &frustum) const;
		int insideAll(const BoundFrustum &frustum) const;
		int insidePlanes(const BoundFrustum &frustum) const;
		int insidePortals(const BoundFrustum &frustum) const;
		
		// direction points towards the light
		int insideShadow(const vec3 &direction,const BoundSphere &sphere) const;
		int insideShadow(const BoundSphere &light,const vec3 &position,const BoundSphere &sphere) const;
		
		struct alignas(16) Portal {
			vec4 plane;		// positive beyond the portal
			vec4 planes[4];		// through the camera and each edge, positive inside
			vec4 tplanes[4];	// the side planes transposed
			vec3 points[4];
		};
		
	private:
		
		int inside_planes(const vec3 &point) const;
		int inside_planes(const vec3 &point,float radius) const;
		int inside_planes(const vec3 *points,int count) const;
		
		int inside_portal(const Portal &portal,const vec3 &point) const;
		int inside_portal(const Portal &portal,const vec3 &point,float radius) const;
		int inside_portal(const Portal &portal,const vec3 *points,int count) const;
		
		int inside_portals(const vec3 &point) const;
		int inside_portals(const vec3 &point,float radius) const;
		int inside_portals(const vec3 *points,int count) const;
		
		int valid;
		vec3 camera;
		vec4 planes[6];
		vec4 tplanes[4];
		vec3 points[8];
		VectorStack<Portal,16,short> portals;
};

BoundFrustum operator*(const mat4 &m,const BoundFrustum &frustum);

#endif /* __VELMORA_BOUND_FRUSTUM_H__ */
