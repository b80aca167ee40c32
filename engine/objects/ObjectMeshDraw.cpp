/* ObjectMeshDraw: instance gathering shared by the mesh objects.
 */

#include "engine/Engine.h"
#include "game/Game.h"
#include "objects/ObjectMeshDraw.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderState.h"

/*
 */
int ObjectMeshSameSurface(const ObjectSurface *a,const ObjectSurface *b) {
	return (a->type == b->type && a->resource == b->resource && a->material == b->material && a->surface == b->surface);
}

static void write_rows(vec4 *rows,const ObjectSurface *surface) {
	rows[0] = surface->transform[0];
	rows[1] = surface->transform[1];
	rows[2] = surface->transform[2];
}

// Only an unbroken run of equal surfaces is taken, since the walk stops at the first different
// one. The surface itself counts whatever the limit, and without a buffer the run is still
// counted.
int ObjectMeshGatherInstances(ObjectSurface *surface,int limit,ObjectSurface *&after) {
	vec4 *rows = engine.render ? engine.render->getInstanceTransforms() : nullptr;
	if(rows) write_rows(rows,surface);
	int count = 1;
	ObjectSurface *s = surface->next;
	while(s && count < limit && ObjectMeshSameSurface(s,surface)) {
		// Each instance takes three rows, so the third one, at count 2, starts at row 6.
		if(rows) write_rows(rows + count * 3,s);
		count++;
		s = s->next;
	}
	after = s;
	return count;
}

void ObjectMeshWriteInstances(ObjectSurface *surface,int count) {
	Render *render = engine.render;
	if(render == nullptr || render->getState() == nullptr) return;
	vec4 *rows = render->getInstanceTransforms();
	RenderState *state = render->getState();
	if(rows) {
		// A lone surface writes its own rows here; larger counts rely on ObjectMeshGatherInstances
		// having just filled the buffer.
		if(count == 1) write_rows(rows,surface);
		int id = state->findShaderParameter("s_mesh_instances",OBJECT_MESH_SLOT_INSTANCES);
		if(id != -1) state->setShaderParameterFloatArray(id,&rows[0].x,4,count * 3);
	}
	state->flushStates();
}

int ObjectMeshRandomInt(int num) {
	if(num <= 1) return 0;
	if(engine.game) {
		// The result is range-checked because ObjectMeshDynamic::getRandomPoint indexes its
		// vertices with it directly.
		int i = engine.game->getRandomInt(0,num);
		if(i >= 0 && i < num) return i;
	}
	return 0;
}
