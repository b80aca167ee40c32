/* NULLGrass: a grass field that generates cells and draws nothing.
 */

#ifndef __VELMORA_NULL_GRASS_H__
#define __VELMORA_NULL_GRASS_H__

#include "terrain/Grass.h"

class NULLGrass : public Grass {
	public:
		NULLGrass();
		virtual ~NULLGrass();
		
	protected:
		virtual int create_vertex_buffer(RenderVertex *vertices,int num_vertex);
		virtual void remove_vertex_buffer(int handle);
		virtual void render_enable();
		virtual void render_disable();
		virtual int render_cell(const Cell &cell,const vec3 &camera);
		
		int next_handle;
};

#endif /* __VELMORA_NULL_GRASS_H__ */
