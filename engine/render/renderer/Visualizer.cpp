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
	r.node = 0;
	r.p0 = p0;
	r.p1 = p1;
	r.color = color;
	records.append(r);
}

void Visualizer::renderBoundBox(const BoundBox &box,const vec4 &color) {
	if(enabled == 0 || box.isValid() == 0) return;
	Record r;
	r.kind = BOUND_BOX;
	r.node = 0;
	r.p0 = box.getMin();
	r.p1 = box.getMax();
	r.color = color;
	records.append(r);
}

void Visualizer::renderBoxHandler(const Node *node,const vec3 &size,const vec4 &color) {
	if(enabled == 0) return;
	Record r;
	r.kind = BOX_HANDLER;
	r.node = node;
	r.p0 = size;
	r.p1 = size;
	r.color = color;
	records.append(r);
}

int Visualizer::getNumHandlers() const {
	if(enabled == 0) return 0;
	int num = 0;
	for(int i = 0; i < records.size(); i++) {
		if(records[i].kind == BOX_HANDLER) num++;
	}
	return num;
}

const Node *Visualizer::getHandler(int index,vec3 &size) const {
	for(int i = 0; i < records.size(); i++) {
		if(records[i].kind != BOX_HANDLER) continue;
		if(index-- == 0) {
			size = records[i].p0;
			return records[i].node;
		}
	}
	size = vec3_zero;
	return 0;
}
