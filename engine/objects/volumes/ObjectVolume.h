/* What the volume objects share: the distance fade and its settings, the
 * fast normalising of their skirt directions, and the shared streamed mesh
 * drawn in runs of chained surfaces (omni and projected volumes).
 */

#ifndef __VELMORA_OBJECT_VOLUME_H__
#define __VELMORA_OBJECT_VOLUME_H__

#include <math.h>
#include <string.h>

#include "math/Math.h"
#include "math/Vec3.h"
#include "mesh/MeshDynamic.h"
#include "render/RenderResource.h"

class Object;
class Stream;
class Xml;
class ObjectSurface;

/*
 */
namespace ObjectVolume {
	
	// 1 up to the visible distance, 0 past it by the fade distance, shaped
	// by the exponent; a zero fade distance cuts at the visible distance
	inline float fade(float distance,float visible_distance,float fade_distance,float fade_attenuation) {
		float x = (fade_distance > 0.0f) ? (visible_distance - distance) / fade_distance + 1.0f : ((distance <= visible_distance) ? 1.0f : 0.0f);
		if(!(x > 0.0f)) x = 0.0f;
		if(x > 1.0f) x = 1.0f;
		return powf(x,fade_attenuation);
	}
	
	// the three fade settings with their bounds; NaN takes the lower bound
	// and values stay finite, so that worlds keep them
	struct Fade {
		Fade() : visible_distance(1e8f), fade_distance(1e8f), fade_attenuation(2.0f) { }
		
		void setVisibleDistance(float distance) { visible_distance = clamp(distance,0.0f); }
		void setFadeDistance(float distance) { fade_distance = clamp(distance,0.0f); }
		void setFadeAttenuation(float attenuation) { fade_attenuation = clamp(attenuation,1e-6f); }
		
		float get(float distance) const { return fade(distance,visible_distance,fade_distance,fade_attenuation); }
		
		// the world keys "visible_distance", "fade_distance" and
		// "fade_attenuation": absent ones keep their values
		void load(const Xml *xml);
		void save(Xml *xml) const;
		
		static float clamp(float v,float lo) {
			if(!(v > lo)) return lo;
			return (v > 1e30f) ? 1e30f : v;
		}
		
		float visible_distance;
		float fade_distance;
		float fade_attenuation;
	};
	
	// the class's shared mesh, made with the upload mode on the first call
	// and given the class's vertex format when it holds another
	MeshDynamic *getMesh(RenderManagedPtr<MeshDynamic> &mesh,int mode,const char *name,const MeshDynamic::Attribute *attributes,int num_attributes);
	
	// the pending geometry is drawn and emptied once it holds more than
	// limit vertices
	void flushBatch(MeshDynamic *mesh,int limit);
	
	// a run of chained surfaces with one material drawn in one call: add puts
	// the object's geometry into the mesh with the first one as drawer;
	// returns the number of surfaces drawn
	typedef void (*AddFunc)(Object *object,Object *drawer,MeshDynamic *mesh);
	int renderRun(Object *first,ObjectSurface *surface,MeshDynamic *mesh,AddFunc add);
	
	// the estimate of 1 / sqrt(s) from its bits and one Newton step
	inline float rsqrt(float s) { return Math::fastRsqrtf(s); }
	
	inline vec3 normalize(const vec3 &v) {
		return v * rsqrt(v.length2());
	}
	
	// a direction scaled to unit length, by 1e8 when it is next to zero
	inline vec3 direction(const vec3 &v) {
		float l2 = v.length2();
		if(l2 < 1e-8f) return v * 1e8f;
		return v * (1.0f / sqrtf(l2));
	}
}

#endif /* __VELMORA_OBJECT_VOLUME_H__ */
