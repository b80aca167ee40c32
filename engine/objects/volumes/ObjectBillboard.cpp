/* ObjectBillboard: settings and bounds, persistence, and the batched drawing
 * of a run of chained billboards with one material.
 */

#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "mesh/MeshDynamic.h"
#include "objects/volumes/ObjectBillboard.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/renderer/Visualizer.h"

/*
 */
static FactoryCreator<Node,ObjectBillboard> object_billboard_creator(Node::OBJECT_BILLBOARD);

// three attributes of four floats, 48 bytes a vertex
static const MeshDynamic::Attribute billboard_attributes[] = {
	{ 0, MeshDynamic::TYPE_FLOAT, 4, 4 },
	{ 16, MeshDynamic::TYPE_FLOAT, 4, 4 },
	{ 32, MeshDynamic::TYPE_FLOAT, 4, 4 },
};

static_assert(sizeof(ObjectBillboard::Vertex) == 48,"the billboard vertex is the mesh's 48-byte vertex");

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

/*
 */
ObjectBillboard::ObjectBillboard() : Object(OBJECT_BILLBOARD) {
	init(1.0f,1.0f);
}

ObjectBillboard::ObjectBillboard(float width,float height) : Object(OBJECT_BILLBOARD) {
	init(width,height);
}

ObjectBillboard::~ObjectBillboard() {
	// the mesh handle gives its reference back as it goes
}

void ObjectBillboard::init(float w,float h) {
	width = height = 1.0f;
	axis = screen = 0;
	update_surfaces();
	setSize(w,h);
	setOffset(vec3(0.0f,0.0f,0.0f));
	setAxis(0);
	setScreen(0);
	setTexCoord(vec4(0.0f,0.0f,1.0f,1.0f));
}

void ObjectBillboard::setSize(float w,float h) {
	// NaN is stored as 0 too
	width = (w > 0.0f) ? w : 0.0f;
	height = (h > 0.0f) ? h : 0.0f;
	update_bounds();
}

void ObjectBillboard::setOffset(const vec3 &o) {
	offset = o;
	update_bounds();
}

void ObjectBillboard::setAxis(int a) {
	axis = a;
	update_bounds();
}

void ObjectBillboard::setScreen(int s) {
	screen = s;
}

/*
 */
void ObjectBillboard::update_bounds() {
	if(axis) {
		float r = sqrtf(offset.x * offset.x + offset.z * offset.z) + width * 0.5f;
		bound_box.set(vec3(-r,-r,offset.y - height * 0.5f),vec3(r,r,offset.y + height * 0.5f));
	} else {
		float r = offset.length() + sqrtf(width * width + height * height) * 0.5f;
		bound_box.set(vec3(-r,-r,-r),vec3(r,r,r));
	}
	bound_sphere.set(bound_box);
}

const char *ObjectBillboard::getSurfaceName(int surface) const {
	return (surface == 0) ? "billboard" : nullptr;
}

void ObjectBillboard::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(1.0f,1.0f,1.0f,1.0f));
}

/*
 */
Node *ObjectBillboard::clone() const {
	return copy(new ObjectBillboard(width,height));
}

ObjectBillboard *ObjectBillboard::copy(ObjectBillboard *dest) const {
	dest->setOffset(offset);
	dest->setAxis(axis);
	dest->setScreen(screen);
	dest->setTexCoord(texcoord);
	Object::copy(dest);
	return dest;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
int ObjectBillboard::loadWorld(const Xml *xml) {
	float w = width, h = height;
	const Xml *x = xml->isChild("width") ? xml->getChild("width") : nullptr;
	if(x) w = x->getFloatData();
	x = xml->isChild("height") ? xml->getChild("height") : nullptr;
	if(x) h = x->getFloatData();
	setSize(w,h);
	vec3 o = offset;
	x = xml->isChild("offset") ? xml->getChild("offset") : nullptr;
	if(x) x->getFloatArrayData(&o.x,3);
	setOffset(o);
	x = xml->isChild("axis") ? xml->getChild("axis") : nullptr;
	if(x) setAxis(x->getBoolData());
	x = xml->isChild("screen") ? xml->getChild("screen") : nullptr;
	if(x) setScreen(x->getBoolData());
	x = xml->isChild("texcoord") ? xml->getChild("texcoord") : nullptr;
	if(x) {
		vec4 t = texcoord;
		x->getFloatArrayData(&t.x,4);
		texcoord = t;
	}
	return Object::loadWorld(xml);
}

static int differs(const float *a,const float *b,int n) {
	for(int i = 0; i < n; i++) {
		if(fabsf(a[i] - b[i]) >= 1e-6f) return 1;
	}
	return 0;
}

int ObjectBillboard::saveWorld(Xml *xml) const {
	xml->addChild("width")->setFloatData(width);
	xml->addChild("height")->setFloatData(height);
	const float zero[3] = { 0.0f, 0.0f, 0.0f };
	if(differs(&offset.x,zero,3)) xml->addChild("offset")->setFloatArrayData(&offset.x,3);
	if(axis) xml->addChild("axis")->setBoolData(1);
	if(screen) xml->addChild("screen")->setBoolData(1);
	const float rect[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
	if(differs(&texcoord.x,rect,4)) xml->addChild("texcoord")->setFloatArrayData(&texcoord.x,4);
	return Object::saveWorld(xml);
}

/*
 */
int ObjectBillboard::saveState(const Stream &stream) const {
	stream.writeFloat(width);
	stream.writeFloat(height);
	stream.writeFloatArray(&offset.x,3);
	stream.writeUChar((unsigned char)(axis != 0));
	stream.writeUChar((unsigned char)(screen != 0));
	stream.writeFloatArray(&texcoord.x,4);
	return Object::saveState(stream);
}

int ObjectBillboard::restoreState(const Stream &stream) {
	float size[2];
	vec3 o;
	unsigned char flags[2];
	vec4 t;
	if(stream.readFloatArray(size,2) == 0 || stream.readFloatArray(&o.x,3) == 0 ||
		stream.readUCharArray(flags,2) == 0 || stream.readFloatArray(&t.x,4) == 0) {
		Log::error("ObjectBillboard::restoreState(): can't read state\n");
		return 0;
	}
	setSize(size[0],size[1]);
	setOffset(o);
	setAxis(flags[0]);
	setScreen(flags[1]);
	texcoord = t;
	return Object::restoreState(stream);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
void ObjectBillboard::getVertices(Vertex *v) const {
	const mat4 &t = getWorldTransform();
	vec3 position = t.getColumn3(3);
	vec3 z = t.getColumn3(2);
	float mode = (float)((axis ? 1 : 0) + (screen ? 2 : 0));
	float x0 = offset.x - width * 0.5f, x1 = offset.x + width * 0.5f;
	float y0 = offset.y - height * 0.5f, y1 = offset.y + height * 0.5f;
	// right top, left top, left bottom, right bottom
	const float corners[4][4] = {
		{ x1, y1, texcoord.z, texcoord.y },
		{ x0, y1, texcoord.x, texcoord.y },
		{ x0, y0, texcoord.x, texcoord.w },
		{ x1, y0, texcoord.z, texcoord.w },
	};
	for(int i = 0; i < 4; i++) {
		for(int j = 0; j < 4; j++) v[i].corner[j] = corners[i][j];
		v[i].position[0] = position.x;
		v[i].position[1] = position.y;
		v[i].position[2] = position.z;
		v[i].position[3] = mode;
		v[i].axis[0] = z.x;
		v[i].axis[1] = z.y;
		v[i].axis[2] = z.z;
		v[i].axis[3] = offset.z;
	}
}

static void draw_batch(MeshDynamic *m) {
	m->bind();
	m->flushSurface();
	int triangles = m->renderSurface();
	if(engine.render) {
		engine.render->addTriangles(triangles);
		engine.render->addDips(1);
	}
}

void ObjectBillboard::create_mesh(ObjectBillboard *drawer,MeshDynamic *m) {
	// every billboard drawn holds a reference to the shared mesh
	if(drawer != this && mesh.getID() != drawer->mesh.getID()) mesh = drawer->mesh;
	if(m->getNumVertex() > MAX_VERTEX) {
		draw_batch(m);
		m->clearVertex();
		m->clearIndices();
	}
	Vertex v[4];
	getVertices(v);
	m->addQuads(1);
	m->addVertexArray(v,4);
}

MeshDynamic *ObjectBillboard::get_mesh() {
	MeshDynamic *m = mesh.get();
	if(m == nullptr && engine.render_manager) {
		mesh = engine.render_manager->createMeshDynamic(1,"object_billboard");
		m = mesh.get();
	}
	if(m && m->getNumVertexAttributes() != 3) m->setVertexFormat(billboard_attributes,3);
	return m;
}

int ObjectBillboard::render(int pass,ObjectSurface *surface) {
	(void)pass;
	MeshDynamic *m = get_mesh();
	if(m == nullptr) return 1;
	m->clearVertex();
	m->clearIndices();
	RenderState *state = engine.render ? engine.render->getState() : nullptr;
	int cull = 0;
	if(state) {
		cull = state->getPolygonCull();
		state->setPolygonCull(1);
		state->flushStates();
	}
	m->bind();
	m->enable();
	create_mesh(this,m);
	int count = 1;
	// the run of chained billboards with the same material
	for(ObjectSurface *s = surface ? surface->next : nullptr; s && s->type == surface->type && s->material == surface->material; s = s->next) {
		static_cast<ObjectBillboard*>(s->object)->create_mesh(this,m);
		count++;
	}
	m->bind();
	m->flushSurface();
	if(engine.render) engine.render->addSurfaces(count);
	int triangles = m->renderSurface();
	if(engine.render) {
		engine.render->addTriangles(triangles);
		engine.render->addDips(1);
	}
	m->disable();
	m->unbind();
	if(state) state->setPolygonCull(cull);
	return count;
}
