/* WorldPortal: a polygon through which one sector sees another.
 */

#ifndef __VELMORA_WORLD_PORTAL_H__
#define __VELMORA_WORLD_PORTAL_H__

#include "base/Vector.h"
#include "math/Vec3.h"
#include "world/Node.h"

/*
 */
class VELMORA_API WorldPortal : public Node {
	public:
		WorldPortal() : Node(WORLD_PORTAL) { }
		virtual ~WorldPortal() { }
		
		// the polygon in world space
		void setPoints(const vec3 *p,int num) {
			points.clear();
			for(int i = 0; i < num; i++) points.append(p[i]);
		}
		int getNumPoints() const { return points.size(); }
		const vec3 *getPoints() const { return points.get(); }
		
	private:
		Vector<vec3> points;
};

#endif /* __VELMORA_WORLD_PORTAL_H__ */
