/* NULLGrass: handles without buffers, nothing drawn.
 */

#include "render/null/NULLGrass.h"

NULLGrass::NULLGrass() : next_handle(0) {
	
}

NULLGrass::~NULLGrass() {
	// the handles hold nothing, so the cells can go without the back end
	destroy();
}

int NULLGrass::create_vertex_buffer(RenderVertex *vertices,int num_vertex) {
	(void)vertices;
	(void)num_vertex;
	return next_handle++;
}

void NULLGrass::remove_vertex_buffer(int handle) { (void)handle; }
void NULLGrass::render_enable() { }
void NULLGrass::render_disable() { }
int NULLGrass::render_cell(const Cell &cell,const vec3 &camera) { (void)cell; (void)camera; return 0; }
