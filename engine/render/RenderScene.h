/* RenderScene: the visible set of one view.
 *
 * For now only the lists the renderer's debug passes read; the gathering from
 * the spatial trees joins with the frame pipeline.
 */

#ifndef __VELMORA_RENDER_SCENE_H__
#define __VELMORA_RENDER_SCENE_H__

#include "base/Base.h"
#include "base/Vector.h"

class ObjectSurface;
class ObjectDecal;
class ObjectImpostor;

/*
 */
class RenderScene {
	public:
		RenderScene() { }
		
		Vector<ObjectSurface*> &getOpacitySurfaces() { return opacity_surfaces; }
		Vector<ObjectSurface*> &getTransparentSurfaces() { return transparent_surfaces; }
		Vector<ObjectDecal*> &getDecals() { return decals; }
		Vector<ObjectImpostor*> &getImpostors() { return impostors; }
		
	private:
		RenderScene(const RenderScene&) = delete;
		RenderScene &operator=(const RenderScene&) = delete;
		
		Vector<ObjectSurface*> opacity_surfaces;
		Vector<ObjectSurface*> transparent_surfaces;
		Vector<ObjectDecal*> decals;
		Vector<ObjectImpostor*> impostors;
};

#endif /* __VELMORA_RENDER_SCENE_H__ */
