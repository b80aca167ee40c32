/* Light: the base of the light nodes.
 *
 * For now the colour, masks and deferred settings the visible set reads; the
 * light kinds and their drawing grow here with the lights module.
 */

#ifndef __VELMORA_LIGHT_H__
#define __VELMORA_LIGHT_H__

#include "math/Vec4.h"
#include "world/Node.h"

/*
 */
class VELMORA_API Light : public Node {
	public:
		explicit Light(int type) : Node(type), color(1.0f,1.0f,1.0f,1.0f), light_mask(1), reflection_mask(1),
			deferred(0), deferred_distance(1e8f), render_distance(0.0f) { }
		virtual ~Light() { }
		
		void setColor(const vec4 &c) { color = c; }
		const vec4 &getColor() const { return color; }
		void setLightMask(int mask) { light_mask = mask; }
		int getLightMask() const { return light_mask; }
		void setReflectionMask(int mask) { reflection_mask = mask; }
		int getReflectionMask() const { return reflection_mask; }
		
		// lit by the deferred path always, or beyond the distance
		void setDeferred(int d) { deferred = d; }
		int getDeferred() const { return deferred; }
		void setDeferredDistance(float distance) { deferred_distance = distance; }
		float getDeferredDistance() const { return deferred_distance; }
		
		// the camera distance of the frame, stamped by the visible set
		void setRenderDistance(float distance) { render_distance = distance; }
		float getRenderDistance() const { return render_distance; }
		
	private:
		vec4 color;
		int light_mask;
		int reflection_mask;
		int deferred;
		float deferred_distance;
		float render_distance;
};

#endif /* __VELMORA_LIGHT_H__ */
