/* Visualizer: the queue of debug primitives.
 */

#include "render/renderer/Visualizer.h"

/*
 */
Visualizer::Visualizer() : enabled(0), camera(vec3_zero) {
	
}

Visualizer::~Visualizer() {
	
}

void Visualizer::renderLine3D(const vec3 &p0,const vec3 &p1,const vec4 &color) {
	if(enabled == 0) return;
	Record r;
	r.kind = LINE;
	r.p0 = p0;
	r.p1 = p1;
	r.color = color;
	records.append(r);
}

void Visualizer::renderBoundBox(const BoundBox &box,const vec4 &color) {
	if(enabled == 0 || box.isValid() == 0) return;
	Record r;
	r.kind = BOUND_BOX;
	r.p0 = box.getMin();
	r.p1 = box.getMax();
	r.color = color;
	records.append(r);
}
