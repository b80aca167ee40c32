/* TerrainMaterial: a terrain surface's placement as shader parameters.
 *
 * terrain_texture_loader turns a texture of 4 x 4 tiles into a 16-layer
 * array, or into an atlas of padded cells where the renderer has no arrays.
 */

#ifndef __VELMORA_TERRAIN_MATERIAL_H__
#define __VELMORA_TERRAIN_MATERIAL_H__

#include "terrain/Terrain.h"

class Image;

/*
 */
class VELMORA_API TerrainMaterial : public TerrainMaterialBase {
	public:
		TerrainMaterial();
		~TerrainMaterial() override;
		
		void destroy() override;
		void enable() override;
		void disable() override;
		void setPosition(const vec4 &position) override;
		void setTexCoord(const vec4 &texcoord) override;
		
		virtual void bind();
		virtual void unbind();
};

// the loader of surface textures; texture_array picks the array form
VELMORA_API void terrain_texture_loader(const char *name,Image &image);
VELMORA_API int terrain_texture_cut(Image &image,int texture_array);

#endif /* __VELMORA_TERRAIN_MATERIAL_H__ */
