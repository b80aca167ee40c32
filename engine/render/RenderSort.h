/* RenderSort: the draw order of the visible set and the chains of a pass.
 *
 * The keyed sorts compute a key record per element once into process-wide
 * scratch vectors, which keep their storage between calls: Init* reserves,
 * Shutdown* frees. The frame renderer calls both in its constructor and
 * destructor. Main thread only; no two sorts of one kind at once.
 */

#ifndef __VELMORA_RENDER_SORT_H__
#define __VELMORA_RENDER_SORT_H__

#include "base/Base.h"
#include "base/Vector.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

class Light;
class ObjectSurface;
class ObjectDecal;
class ObjectImpostor;

/*
 */
struct SurfaceShaderCompare {
	struct Compare {
		int order;
		int shader;				// shader id << 16 | material id & 0xffff
		int resource;			// resource << 16 | surface & 0xffff
		float distance;
	};
	static Vector<Compare> compares;
	static Vector<Compare*> pointers;
	int operator()(const Compare *c0,const Compare *c1) const;
};

struct SurfaceTransparentCompare {
	struct Compare {
		int order;
		int sequence;
		float distance;
		int blend;				// 1 unless the blend adds
	};
	static Vector<Compare> compares;
	static Vector<Compare*> pointers;
	int operator()(const Compare *c0,const Compare *c1) const;
};

struct DecalShaderCompare {
	struct Compare {
		int order;
		int shader;
		float age;
	};
	static Vector<Compare> compares;
	static Vector<Compare*> pointers;
	int operator()(const Compare *c0,const Compare *c1) const;
};

struct LightCompare {
	struct Compare {
		int type;
		int mask;
		float radius;
		float sphere[4];		// centre x, y, z, radius
		Light *light;
	};
	static Vector<Compare> compares;
	static Vector<Compare*> pointers;
	int operator()(const Compare *c0,const Compare *c1) const;
};

struct LightProbCompare {
	struct Compare {
		float size;
	};
	static Vector<Compare> compares;
	static Vector<Compare*> pointers;
	int operator()(const Compare *c0,const Compare *c1) const;
};

/*
 */
void InitLight();
void InitLightProb();
void InitSurfaceShader();
void InitSurfaceTrasparent();
void InitDecalShader();
void ShutdownLight();
void ShutdownLightProb();
void ShutdownSurfaceShader();
void ShutdownSurfaceTrasparent();
void ShutdownDecalShader();

// opaque order of a pass, in independent blocks of 1024
void SortSurfaceShader(Vector<ObjectSurface*> &surfaces,int pass);
// back to front within the render order
void SortSurfaceTransparent(Vector<ObjectSurface*> &surfaces,const vec3 &camera);
void SortDecalShader(Vector<ObjectDecal*> &decals,int pass);
// by kind and mask, nearby spot lights of one mask in runs of up to four
void SortLight(Vector<Light*> &lights);
// largest first
void SortLightProb(Vector<Light*> &lights);
void SortImpostorRender(Vector<ObjectImpostor*> &impostors);
void SortImpostorTexture(Vector<ObjectImpostor*> &impostors);
void SortImpostorDistance(Vector<ObjectImpostor*> &impostors);

// per-frame geometry and the drawing chain of a pass
void MakeSurfaceChain(Vector<ObjectSurface*> &surfaces,int pass);
void MakeDecalChain(Vector<ObjectDecal*> &decals,int pass);
void MakeImpostorChain(Vector<ObjectImpostor*> &impostors);

// per-surface tessellation by distance
void UpdateTessellation(Vector<ObjectSurface*> &surfaces,const vec3 &camera);

#endif /* __VELMORA_RENDER_SORT_H__ */
