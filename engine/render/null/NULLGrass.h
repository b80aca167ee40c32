/* NULLGrass: a grass field that generates cells and draws nothing.
 */

#ifndef __VELMORA_NULL_GRASS_H__
#define __VELMORA_NULL_GRASS_H__

#include "terrain/Grass.h"

class NULLGrass : public Grass {
	public:
		NULLGrass();
		~NULLGrass() override;
		
	protected:
		int create_vertex_buffer(RenderVertex *vertices,int num_vertex) override;
		void remove_vertex_buffer(int handle) override;
		void render_enable() override;
		void render_disable() override;
		int render_cell(const Cell &cell,const vec3 &camera) override;
		
		int next_handle;
};

#endif /* __VELMORA_NULL_GRASS_H__ */
