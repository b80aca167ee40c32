/* ObjectImpostor: when a picture is stale, the quad, and batched drawing of
 * the impostors of one atlas.
 */

#include <stdlib.h>

#include "engine/Engine.h"
#include "mesh/MeshDynamic.h"
#include "objects/Object.h"
#include "objects/ObjectImpostor.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/renderer/RenderRenderer.h"
#include "render/RenderScene.h"

// position and atlas coordinates, 20 bytes a vertex
static const MeshDynamic::Attribute impostor_attributes[] = {
	{ 0, MeshDynamic::TYPE_FLOAT, 3, 4 },
	{ 12, MeshDynamic::TYPE_FLOAT, 2, 2 },
};

static_assert(sizeof(ObjectImpostor::Vertex) == 20,"the quad vertex is the mesh's 20-byte vertex");

/*
 */
ObjectImpostor::ObjectImpostor() : frame(-1), object(nullptr), size(0), texture(-1), position(-1),
	direction(0.0f,0.0f,0.0f), render_frame(-1), next(nullptr) {
	for(int i = 0; i < 4; i++) vertices[i] = Vertex();
}

ObjectImpostor::ObjectImpostor(Object *o) : frame(-1), object(o), size(0), texture(-1), position(-1),
	direction(0.0f,0.0f,0.0f), render_frame(-1), next(nullptr) {
	for(int i = 0; i < 4; i++) vertices[i] = Vertex();
}

ObjectImpostor::~ObjectImpostor() {
	if(engine.render) engine.render->releaseImpostorTexture(this);
}

/******************************************************************************\
*
* Refresh
*
\******************************************************************************/

/*
 */
vec3 ObjectImpostor::getDirection(const vec3 &camera,const vec3 &center) {
	vec3 dir = camera - center;
	float l2 = dir.length2();
	if(l2 < 1e-8f) return dir * 1e8f;
	return dir * (1.0f / sqrtf(l2));
}

int ObjectImpostor::getProjectedSize(const mat4 &modelview,const mat4 &modelview_projection,const vec3 &center,float radius,int height) {
	vec3 up = modelview.getRow3(1);
	vec4 p0 = modelview_projection * vec4(center,1.0f);
	vec4 p1 = modelview_projection * vec4(center + up * radius,1.0f);
	float w0 = fabsf(p0.w);
	float w1 = fabsf(p1.w);
	if(w0 < 1e-8f || w1 < 1e-8f) return 0;
	float s = (float)height * fabsf(p0.y / w0 - p1.y / w1);
	// a camera inside the sphere asks for no more than the largest atlas tile
	if(!(s < 1e8f)) return 100000000;
	return (int)s;
}

int ObjectImpostor::needUpdate(const vec3 &dir,int B) const {
	if(texture == -1) return 1;
	if(dot(dir,direction) < 0.9902f) return 1;
	int m = (B < size) ? B : size;
	return (abs(B - size) > m / 2);
}

int ObjectImpostor::needUpdate() const {
	if(texture == -1) return 1;
	Render *render = engine.render;
	RenderRenderer *renderer = render ? render->getRenderer() : nullptr;
	if(object == nullptr || renderer == nullptr || render->getState() == nullptr) return 1;
	BoundSphere bs = RenderScene::getWorldBoundSphere(object);
	vec3 dir = getDirection(renderer->getCameraPosition(),bs.getCenter());
	int B = getProjectedSize(renderer->getModelview(),renderer->getModelviewProjection(),bs.getCenter(),bs.getRadius(),render->getState()->getHeight());
	return needUpdate(dir,B);
}

/*
 */
void ObjectImpostor::setQuad(const vec3 &c,float r,const vec3 &right,const vec3 &up,int tiles) {
	if(tiles < 1) tiles = 1;
	float u = 1.0f / (float)tiles;
	float s0 = u * (float)(position % tiles);
	float t0 = u * (float)(position / tiles);
	float s1 = s0 + u;
	float t1 = t0 + u;
	vec3 p[4] = {
		c + (right + up) * r,
		c + (up - right) * r,
		c - (right + up) * r,
		c + (right - up) * r,
	};
	float st[4][2] = { { s1, t1 }, { s0, t1 }, { s0, t0 }, { s1, t0 } };
	for(int i = 0; i < 4; i++) {
		vertices[i].xyz[0] = p[i].x;
		vertices[i].xyz[1] = p[i].y;
		vertices[i].xyz[2] = p[i].z;
		vertices[i].st[0] = st[i][0];
		vertices[i].st[1] = st[i][1];
	}
}

void ObjectImpostor::update() {
	Render *render = engine.render;
	RenderRenderer *renderer = render ? render->getRenderer() : nullptr;
	if(object == nullptr || renderer == nullptr || render->getState() == nullptr) return;
	BoundSphere bs = RenderScene::getWorldBoundSphere(object);
	const mat4 &modelview = renderer->getModelview();
	size = getProjectedSize(modelview,renderer->getModelviewProjection(),bs.getCenter(),bs.getRadius(),render->getState()->getHeight());
	direction = getDirection(renderer->getCameraPosition(),bs.getCenter());
	render->setImpostorTexture(this,size);
	if(texture == -1 || position < 0) return;
	setQuad(bs.getCenter(),bs.getRadius(),modelview.getRow3(0),modelview.getRow3(1),render->getImpostorTextureTile(texture));
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
MeshDynamic *ObjectImpostor::get_mesh() {
	MeshDynamic *m = mesh.get();
	if(m == nullptr && engine.render_manager) {
		RenderManagedPtr<MeshDynamic> named = engine.render_manager->createMeshDynamic(1,"object_impostor");
		mesh = named;
		m = mesh.get();
	}
	if(m && m->getNumVertexAttributes() != 2) m->setVertexFormat(impostor_attributes,2);
	return m;
}

static void draw_batch(Render *render,MeshDynamic *m) {
	m->bind();
	m->flushSurface();
	int triangles = m->renderSurface();
	if(render) {
		render->addTriangles(triangles);
		render->addDips(1);
	}
}

int ObjectImpostor::render() {
	Render *render = engine.render;
	MeshDynamic *m = get_mesh();
	if(m == nullptr) return 1;
	m->clearVertex();
	m->clearIndices();
	m->bind();
	m->enable();
	create_mesh(this,m);
	int num = 1;
	for(ObjectImpostor *i = next; i && i->texture == texture; i = i->next) {
		i->create_mesh(this,m);
		num++;
	}
	if(render) render->addImpostors(num);
	draw_batch(render,m);
	m->disable();
	m->unbind();
	return num;
}

void ObjectImpostor::create_mesh(ObjectImpostor *head,MeshDynamic *m) {
	if(head != this && mesh.getID() != head->mesh.getID()) mesh = head->mesh;
	if(m->getNumVertex() > MAX_VERTEX) {
		draw_batch(engine.render,m);
		m->clearVertex();
		m->clearIndices();
	}
	m->addQuads(1);
	m->addVertexArray(vertices,4);
}
