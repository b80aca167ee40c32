/* ObjectWaterMesh: waves, the shared mesh with copy on write, mesh files,
 * world elements and states with shared meshes written once, and drawing.
 *
 * Geometry from outside is checked before it replaces the mesh: at most
 * 65535 vertices and every index below the vertex count.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "mesh/MeshDynamic.h"
#include "objects/ObjectSurface.h"
#include "objects/water/ObjectWater.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/water/ObjectWaterMesh.h"
#include "physics/bodies/BodyWater.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/materials/Material.h"
#include "render/null/NULLMesh.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"
#include "world/editor/Editor.h"

static_assert(sizeof(ObjectWaterMesh::Vertex) == 64,"the water mesh vertex is the dynamic mesh's 64-byte vertex");

/*
 */
static FactoryCreator<Node,ObjectWaterMesh> object_water_mesh_creator(Node::OBJECT_WATER_MESH);

static const MeshDynamic::Attribute water_attributes[] = {
	{ 0, MeshDynamic::TYPE_FLOAT, 3, 4 },
	{ 16, MeshDynamic::TYPE_FLOAT, 4, 4 },
	{ 32, MeshDynamic::TYPE_FLOAT, 4, 4 },
	{ 48, MeshDynamic::TYPE_FLOAT, 4, 4 },
};

static const char *wave_names[4] = { "wave_0", "wave_1", "wave_2", "wave_3" };

enum {
	SLOT_PROJECTION = 173,
	SLOT_PLANE,
	SLOT_DIRECTION,
	SLOT_WAVES,
	SLOT_TIME,
	SLOT_PHASES,
};

static MeshDynamic *create_mesh(int mode) {
	if(engine.render_manager) return engine.render_manager->createMeshDynamic(mode);
	return new NULLMeshDynamic(mode);
}

/******************************************************************************\
*
* Settings and the mesh
*
\******************************************************************************/

/*
 */
ObjectWaterMesh::ObjectWaterMesh() : Object(OBJECT_WATER_MESH) {
	update_surfaces();
	for(int i = 0; i < 4; i++) waves[i] = vec4(0.0f,0.0f,0.0f,0.0f);
	bound_box.set(vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f));
	bound_sphere.clear();
	mesh = RenderSmartPtr<MeshDynamic>(create_mesh(0));
	set_format();
}

ObjectWaterMesh::ObjectWaterMesh(const char *name) : Object(OBJECT_WATER_MESH) {
	update_surfaces();
	for(int i = 0; i < 4; i++) waves[i] = vec4(0.0f,0.0f,0.0f,0.0f);
	bound_box.set(vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f));
	bound_sphere.clear();
	mesh = RenderSmartPtr<MeshDynamic>(create_mesh(0));
	set_format();
	load(name);
}

ObjectWaterMesh::~ObjectWaterMesh() {
	
}

void ObjectWaterMesh::set_format() const {
	mesh->setVertexFormat(water_attributes,4);
}

void ObjectWaterMesh::setWave(int num,const vec4 &wave) {
	waves[num & 3] = wave;
	updateBounds();
}

float ObjectWaterMesh::getHeight(const vec3 &point) const {
	vec3 p = inverse(getWorldTransform()) * point;
	return p.z - ObjectWater::get_wave_height(waves,p);
}

MeshDynamic *ObjectWaterMesh::getMeshUnique(int mode) {
	if(mesh.getCounter() == 1 && mesh->getMode() == mode) return mesh.get();
	MeshDynamic *m = create_mesh(mode);
	m->setVertexFormat(water_attributes,4);
	if(mesh->getNumVertex()) m->addVertexArray(mesh->getVertex(),mesh->getNumVertex());
	if(mesh->getNumIndices()) m->addIndicesArray(mesh->getIndices(),mesh->getNumIndices());
	mesh = RenderSmartPtr<MeshDynamic>(m);
	return m;
}

void ObjectWaterMesh::updateBounds() {
	float a = 0.0f;
	for(int i = 0; i < 4; i++) a += fabsf(waves[i].w);
	int num = mesh->getNumVertex();
	if(num == 0) {
		bound_box.clear();
		bound_sphere.clear();
		return;
	}
	const Vertex *v = (const Vertex*)mesh->getVertex();
	vec3 mn = v[0].position, mx = v[0].position;
	for(int i = 1; i < num; i++) {
		for(int k = 0; k < 3; k++) {
			if(v[i].position[k] < mn[k]) mn[k] = v[i].position[k];
			if(v[i].position[k] > mx[k]) mx[k] = v[i].position[k];
		}
	}
	bound_box.set(mn - vec3(0.0f,0.0f,a),mx + vec3(0.0f,0.0f,a));
	bound_sphere.set(bound_box);
}

void ObjectWaterMesh::flush() const {
	mesh->bind();
	mesh->enable();
	mesh->flushSurface();
	mesh->disable();
	mesh->unbind();
}

void ObjectWaterMesh::share(const ObjectWaterMesh *source) {
	if(source != this) mesh = source->mesh;
	bound_box = source->bound_box;
	bound_sphere = source->bound_sphere;
}

const char *ObjectWaterMesh::getSurfaceName(int surface) const {
	if(surface == 0) return "surface";
	if(surface == 1) return "volume";
	return nullptr;
}

int ObjectWaterMesh::getNumTriangles(int surface) const {
	return (surface == 0 || surface == 1) ? mesh->getNumIndices() / 3 : 0;
}

void ObjectWaterMesh::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(0.333333f),vec4(1.0f,1.0f,1.0f,1.0f));
}

void ObjectWaterMesh::update(float ifps) {
	if(needUpdate() == 0) return;
	ObjectWater::update_materials(this);
	Body *body = getBody();
	if(body && body->getType() == Body::BODY_WATER) static_cast<BodyWater*>(body)->updateMesh();
	Node::update(ifps);
}

int ObjectWaterMesh::getOrder(const vec3 &camera,int surface) const {
	(void)camera;
	Material *m = const_cast<ObjectWaterMesh*>(this)->getMaterialInherit(surface);
	if(m) m->setPostScattering(0);
	return (surface == 1) ? -1 : 0;
}

/*
 */
Node *ObjectWaterMesh::clone() const {
	return copy(new ObjectWaterMesh());
}

ObjectWaterMesh *ObjectWaterMesh::copy(ObjectWaterMesh *dest) const {
	for(int i = 0; i < 4; i++) dest->waves[i] = waves[i];
	dest->share(this);
	Object::copy(dest);
	return dest;
}

/******************************************************************************\
*
* Mesh files
*
\******************************************************************************/

/*
 */
int ObjectWaterMesh::load(const char *name) {
	Vector<ObjectMeshDynamic::RenderVertex> file_vertices;
	Vector<ObjectMeshDynamic::Surface,short> surfaces;
	Vector<int> indices;
	if(ObjectMeshDynamic::loadVertices("ObjectWaterMesh::load()",name,MAX_VERTEX,0x7fffffff,file_vertices,indices,surfaces) == 0) return 0;
	Vector<Vertex> v;
	v.resize(file_vertices.size());
	for(int i = 0; i < v.size(); i++) {
		const ObjectMeshDynamic::RenderVertex &r = file_vertices[i];
		v[i].position = r.position;
		v[i].texcoord = r.texcoord;
		v[i].normal = r.normal;
		v[i].tangent = r.tangent;
	}
	return set_geometry("ObjectWaterMesh::load()",v,indices);
}

int ObjectWaterMesh::save(const char *name) const {
	int num = mesh->getNumIndices() / 3 * 3;
	int num_vertex = mesh->getNumVertex();
	const Vertex *v = (const Vertex*)mesh->getVertex();
	const unsigned short *indices = mesh->getIndices();
	Vector<Mesh::Vertex> expanded;
	expanded.resize(num);
	for(int i = 0; i < num; i++) {
		int index = indices[i];
		if(index >= num_vertex) {
			Log::error("ObjectWaterMesh::save(): can't save \"%s\" file\n",name ? name : "");
			return 0;
		}
		Mesh::Vertex &e = expanded[i];
		e.position = v[index].position;
		e.normal = v[index].normal;
		e.texcoord = v[index].texcoord;
		e.tangent = vec4(0.0f,0.0f,0.0f,1.0f);
	}
	Mesh m;
	m.addTriangleSurface("water",expanded.get(),num,1);
	if(name == nullptr || m.save(name) == 0) {
		Log::error("ObjectWaterMesh::save(): can't save \"%s\" file\n",name ? name : "");
		return 0;
	}
	return 1;
}

/* The vertices and indices replace the mesh's only when they hold together;
 * a shared mesh is left to its other owners.
 */
int ObjectWaterMesh::set_geometry(const char *func,const Vector<Vertex> &v,const Vector<int> &indices) {
	if(v.size() > MAX_VERTEX) {
		Log::error("%s: bad water mesh data\n",func);
		return 0;
	}
	for(int i = 0; i < indices.size(); i++) {
		if(indices[i] < 0 || indices[i] >= v.size()) {
			Log::error("%s: bad water mesh data\n",func);
			return 0;
		}
	}
	MeshDynamic *m = mesh.get();
	if(mesh.getCounter() != 1) {
		m = create_mesh(0);
		m->setVertexFormat(water_attributes,4);
		mesh = RenderSmartPtr<MeshDynamic>(m);
	}
	m->clearVertex();
	m->clearIndices();
	for(int i = 0; i < v.size(); i++) {
		Vertex r = v[i];
		r.normal.w = r.position.z;
		m->addVertexArray(&r,1);
	}
	for(int i = 0; i < indices.size(); i++) m->addIndex((unsigned short)indices[i]);
	updateBounds();
	flush();
	return 1;
}

/******************************************************************************\
*
* World elements and states
*
\******************************************************************************/

/*
 */
const ObjectWaterMesh *ObjectWaterMesh::find_reference(const char *func,int id) const {
	Node *node = Node::getNode(id);
	// another kind of node is refused like a missing one
	if(node == nullptr || node->getType() != OBJECT_WATER_MESH) {
		Log::error("%s: can't find %d node id\n",func,id);
		return nullptr;
	}
	return static_cast<const ObjectWaterMesh*>(node);
}

int ObjectWaterMesh::loadWorld(const Xml *xml) {
	for(int i = 0; i < 4; i++) {
		if(xml->isChild(wave_names[i])) xml->getChild(wave_names[i])->getFloatArrayData(&waves[i].x,4);
	}
	if(xml->isChild("reference")) {
		int id = xml->getChild("reference")->getIntData();
		const ObjectWaterMesh *source = find_reference("ObjectWaterMesh::loadWorld()",id);
		if(source == nullptr) return 0;
		share(source);
		return Object::loadWorld(xml);
	}
	Vector<Vertex> v;
	Vector<int> indices;
	if(xml->isChild("vertex")) {
		const Xml *x = xml->getChild("vertex");
		int num = x->getIntArg("num_vertex");
		if(num < 0 || num > MAX_VERTEX) {
			Log::error("ObjectWaterMesh::loadWorld(): bad water mesh data\n");
			return 0;
		}
		// a short array leaves the rest zero
		Vector<float> data;
		data.resize(num * 14);
		for(int i = 0; i < data.size(); i++) data[i] = 0.0f;
		if(num) x->getFloatArrayData(data.get(),num * 14);
		v.resize(num);
		for(int i = 0; i < num; i++) {
			const float *f = data.get() + i * 14;
			v[i].position = vec3(f[0],f[1],f[2]);
			v[i].texcoord = vec4(f[3],f[4],f[5],f[6]);
			v[i].normal = vec3(f[7],f[8],f[9]);
			v[i].tangent = vec4(f[10],f[11],f[12],f[13]);
		}
	}
	if(xml->isChild("indices")) {
		const Xml *x = xml->getChild("indices");
		int num = x->getIntArg("num_indices");
		if(num < 0 || num > 0x7fffffff / 8) {
			Log::error("ObjectWaterMesh::loadWorld(): bad water mesh data\n");
			return 0;
		}
		indices.resize(num);
		for(int i = 0; i < num; i++) indices[i] = 0;
		if(num) x->getIntArrayData(indices.get(),num);
	}
	if(set_geometry("ObjectWaterMesh::loadWorld()",v,indices) == 0) return 0;
	return Object::loadWorld(xml);
}

int ObjectWaterMesh::saveWorld(Xml *xml) const {
	for(int i = 0; i < 4; i++) xml->addChild(wave_names[i])->setFloatArrayData(&waves[i].x,4);
	Editor *editor = engine.editor;
	const void *key = mesh.get();
	if(editor && editor->isPointer(key)) {
		xml->addChild("reference")->setIntData(editor->getReference(key));
		return Object::saveWorld(xml);
	}
	xml->setIntArg("id",getID());
	if(editor) {
		editor->addPointer(key);
		editor->addReference(key,getID());
	}
	int num_vertex = mesh->getNumVertex();
	if(num_vertex) {
		const Vertex *v = (const Vertex*)mesh->getVertex();
		Vector<float> data;
		data.resize(num_vertex * 14);
		for(int i = 0; i < num_vertex; i++) {
			float *f = data.get() + i * 14;
			const Vertex &r = v[i];
			f[0] = r.position.x; f[1] = r.position.y; f[2] = r.position.z;
			f[3] = r.texcoord.x; f[4] = r.texcoord.y; f[5] = r.texcoord.z; f[6] = r.texcoord.w;
			f[7] = r.normal.x; f[8] = r.normal.y; f[9] = r.normal.z;
			f[10] = r.tangent.x; f[11] = r.tangent.y; f[12] = r.tangent.z; f[13] = r.tangent.w;
		}
		Xml *x = xml->addChild("vertex");
		x->setIntArg("num_vertex",num_vertex);
		x->setFloatArrayData(data.get(),data.size());
	}
	int num_indices = mesh->getNumIndices();
	if(num_indices) {
		Vector<int> data;
		data.resize(num_indices);
		for(int i = 0; i < num_indices; i++) data[i] = mesh->getIndices()[i];
		Xml *x = xml->addChild("indices");
		x->setIntArg("num_indices",num_indices);
		x->setIntArrayData(data.get(),data.size());
	}
	return Object::saveWorld(xml);
}

/*
 */
int ObjectWaterMesh::saveState(const Stream &stream) const {
	for(int i = 0; i < 4; i++) stream.writeFloatArray(&waves[i].x,4);
	Editor *editor = engine.editor;
	const void *key = mesh.get();
	if(editor && editor->isPointer(key)) {
		stream.writeUChar(1);
		stream.writeInt(editor->getReference(key));
		return Object::saveState(stream);
	}
	stream.writeUChar(0);
	if(editor) {
		editor->addPointer(key);
		editor->addReference(key,getID());
	}
	int num_vertex = mesh->getNumVertex();
	const Vertex *v = (const Vertex*)mesh->getVertex();
	stream.writeInt(num_vertex);
	for(int i = 0; i < num_vertex; i++) {
		stream.writeFloatArray(&v[i].position.x,3);
		stream.writeFloatArray(&v[i].texcoord.x,4);
		stream.writeFloatArray(&v[i].normal.x,3);
		stream.writeFloatArray(&v[i].tangent.x,4);
	}
	stream.writeInt(mesh->getNumIndices());
	stream.writeUShortArray(mesh->getIndices(),mesh->getNumIndices());
	return Object::saveState(stream);
}

int ObjectWaterMesh::restoreState(const Stream &stream) {
	static const char *func = "ObjectWaterMesh::restoreState()";
	vec4 w[4];
	unsigned char shared = 0;
	for(int i = 0; i < 4; i++) {
		if(stream.readFloatArray(&w[i].x,4) == 0) {
			Log::error("%s: bad water mesh data\n",func);
			return 0;
		}
	}
	if(stream.readUCharArray(&shared,1) == 0) {
		Log::error("%s: bad water mesh data\n",func);
		return 0;
	}
	for(int i = 0; i < 4; i++) waves[i] = w[i];
	if(shared) {
		int id;
		if(stream.readIntArray(&id,1) == 0) {
			Log::error("%s: bad water mesh data\n",func);
			return 0;
		}
		const ObjectWaterMesh *source = find_reference(func,id);
		if(source == nullptr) return 0;
		share(source);
		return Object::restoreState(stream);
	}
	int num_vertex;
	int left = getStreamLeft(stream);
	if(stream.readIntArray(&num_vertex,1) == 0 || num_vertex < 0 || num_vertex > MAX_VERTEX || (left >= 0 && (long long)num_vertex * 56 > left)) {
		Log::error("%s: bad water mesh data\n",func);
		return 0;
	}
	Vector<Vertex> v;
	v.resize(num_vertex);
	for(int i = 0; i < num_vertex; i++) {
		Vertex &r = v[i];
		r.position = vec3(0.0f,0.0f,0.0f);
		r.normal = vec3(0.0f,0.0f,0.0f);
		if(stream.readFloatArray(&r.position.x,3) == 0 || stream.readFloatArray(&r.texcoord.x,4) == 0 ||
			stream.readFloatArray(&r.normal.x,3) == 0 || stream.readFloatArray(&r.tangent.x,4) == 0) {
			Log::error("%s: bad water mesh data\n",func);
			return 0;
		}
	}
	int num_indices;
	left = getStreamLeft(stream);
	if(stream.readIntArray(&num_indices,1) == 0 || num_indices < 0 || num_indices > 0x7fffffff / 8 || (left >= 0 && (long long)num_indices * 2 > left)) {
		Log::error("%s: bad water mesh data\n",func);
		return 0;
	}
	Vector<unsigned short> data;
	data.resize(num_indices);
	if(num_indices && stream.readUShortArray(data.get(),num_indices) == 0) {
		Log::error("%s: bad water mesh data\n",func);
		return 0;
	}
	Vector<int> indices;
	indices.resize(num_indices);
	for(int i = 0; i < num_indices; i++) indices[i] = data[i];
	if(set_geometry(func,v,indices) == 0) return 0;
	return Object::restoreState(stream);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
int ObjectWaterMesh::render(int pass,ObjectSurface *surface) {
	(void)pass;
	Render *render = engine.render;
	RenderState *state = render ? render->getState() : nullptr;
	RenderRenderer *renderer = render ? render->getRenderer() : nullptr;
	if(state == nullptr || renderer == nullptr) return 1;
	int buffer_mask = state->getBufferMask();
	int cull = state->getPolygonCull();
	vec3 P = renderer->getIModelview().getColumn3(3);
	const mat4 &transform = getWorldTransform();
	vec3 n = transform.getColumn3(2);
	float l2 = n.length2();
	n = (l2 < 1e-8f) ? n * 1e8f : n * (1.0f / sqrtf(l2));
	vec3 O = transform.getColumn3(3);
	float d = dot(n,P - O);
	vec3 D = -renderer->getModelview().getRow3(2);
	if(surface && surface->surface == 1) state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setPolygonCull(0);
	int id = state->findShaderParameter("s_water_projection",SLOT_PROJECTION);
	if(id != -1) state->setShaderParameterFloatArray(id,hardwareProjection(renderer->getModelviewProjection(),state->getWidth(),state->getHeight()).get(),4,4);
	id = state->findShaderParameter("s_water_plane",SLOT_PLANE);
	if(id != -1) state->setShaderParameterFloat4(id,n.x,n.y,n.z,d);
	id = state->findShaderParameter("s_water_direction",SLOT_DIRECTION);
	if(id != -1) {
		vec3 v = D * (renderer->getZFar() / renderer->getZNear());
		state->setShaderParameterFloat3(id,v.x,v.y,v.z);
	}
	ObjectWater::set_wave_parameters(state,waves,SLOT_WAVES,SLOT_TIME,SLOT_PHASES);
	state->flushStates();
	int triangles = mesh->render(1);
	render->addTriangles(triangles);
	render->addSurfaces(1);
	render->addDips(1);
	state->setPolygonCull(cull);
	state->setBufferMask(buffer_mask);
	return 1;
}

int ObjectWaterMesh::renderQuery() {
	Render *render = engine.render;
	RenderRenderer *renderer = render ? render->getRenderer() : nullptr;
	MeshDynamic *query = render ? render->getQueryMesh() : nullptr;
	if(query == nullptr || renderer == nullptr) return 1;
	query->clearVertex();
	query->clearIndices();
	mat4 M = renderer->getModelview() * getWorldTransform();
	int num = mesh->getNumVertex();
	const Vertex *v = (const Vertex*)mesh->getVertex();
	int stride = query->getVertexSize() / 4;
	float *q = (float*)query->addVertexArray(num);
	for(int i = 0; q && stride >= 3 && i < num; i++) {
		vec3 p = M * v[i].position;
		q[i * stride + 0] = p.x;
		q[i * stride + 1] = p.y;
		q[i * stride + 2] = p.z;
	}
	if(mesh->getNumIndices()) query->addIndicesArray(mesh->getIndices(),mesh->getNumIndices());
	int triangles = query->render(1);
	render->addTriangles(triangles);
	render->addDips(1);
	return 1;
}
