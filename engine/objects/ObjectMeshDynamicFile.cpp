/* ObjectMeshDynamic: mesh files, world elements, saved states, copies,
 * drawing and segment queries.
 *
 * Geometry shared by several objects is written once per save: the first
 * holder registers the mesh with the editor and writes it, later holders
 * write that node's id, and loading finds the writer, which comes first.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Geometry.h"
#include "mesh/Mesh.h"
#include "objects/ObjectMeshDraw.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectSurface.h"
#include "physics/bodies/BodyCloth.h"
#include "physics/bodies/BodyWater.h"
#include "render/Render.h"
#include "render/materials/Material.h"
#include "world/editor/Editor.h"

/******************************************************************************\
*
* Mesh files
*
\******************************************************************************/

/*
 */
int ObjectMeshDynamic::loadVertices(const char *func,const char *name,int max_vertex,int max_surfaces,Vector<RenderVertex> &v,Vector<int> &indices,Vector<Surface,short> &s) {
	Mesh m;
	if(name == nullptr || m.load(name) == 0) {
		Log::error("%s: can't load \"%s\" file\n",func,name ? name : "");
		return 0;
	}
	long long num_vertex = 0;
	long long num_indices = 0;
	for(int i = 0; i < m.getNumSurfaces(); i++) {
		num_vertex += m.getNumVertex(i);
		num_indices += m.getNumTriangles(i) * 3LL;
	}
	if(num_vertex > max_vertex) {
		Log::error("%s: bad number of vertices %d in \"%s\" file\n",func,(num_vertex > 0x7fffffff) ? 0x7fffffff : (int)num_vertex,name);
		return 0;
	}
	if(m.getNumSurfaces() > max_surfaces || num_indices > 0x7fffffff / 8) {
		Log::error("%s: can't load \"%s\" file\n",func,name);
		return 0;
	}
	s.clear();
	v.resize((int)num_vertex);
	indices.resize((int)num_indices);
	int vertex_base = 0;
	int index_pos = 0;
	for(int i = 0; i < m.getNumSurfaces(); i++) {
		s.resize(s.size() + 1);
		Surface &surface = s[s.size() - 1];
		surface.name = m.getSurfaceName(i);
		surface.begin = index_pos;
		const Mesh::Vertex *mv = m.getVertex(i);
		for(int j = 0; j < m.getNumVertex(i); j++) {
			RenderVertex &r = v[vertex_base + j];
			r.position = mv[j].position;
			r.texcoord = mv[j].texcoord;
			r.normal = mv[j].normal;
			r.tangent = mv[j].tangent;
			r.normal.w = r.position.z;
		}
		const Mesh::Triangle *t = m.getTriangles(i);
		for(int j = 0; j < m.getNumTriangles(i); j++) {
			for(int k = 0; k < 3; k++) indices[index_pos++] = t[j].v[k] + vertex_base;
		}
		surface.end = index_pos;
		vertex_base += m.getNumVertex(i);
	}
	return 1;
}

int ObjectMeshDynamic::load(const char *name) {
	Vector<Surface,short> s;
	Vector<RenderVertex> v;
	Vector<int> file_indices;
	if(loadVertices("ObjectMeshDynamic::load()",name,MAX_VERTEX - 1,MAX_SURFACES,v,file_indices,s) == 0) return 0;
	// below MAX_VERTEX vertices every index fits 16 bits
	Vector<unsigned short> indices;
	indices.resize(file_indices.size());
	for(int i = 0; i < file_indices.size(); i++) indices[i] = (unsigned short)file_indices[i];
	if(checkGeometry("ObjectMeshDynamic::load()",v.size(),indices.get(),indices.size(),s.get(),s.size()) == 0) return 0;
	set_geometry(s,v.get(),v.size(),indices.get(),indices.size());
	return 1;
}

/* One mesh vertex per index; the mesh welds them again and makes tangents.
 */
int ObjectMeshDynamic::save(const char *name) const {
	int num = getNumIndices() / 3 * 3;
	int num_vertex = getNumVertex();
	const RenderVertex *v = vertex();
	const unsigned short *indices = mesh->getIndices();
	Vector<Mesh::Vertex> expanded;
	expanded.resize(num);
	for(int i = 0; i < num; i++) {
		Mesh::Vertex &e = expanded[i];
		int index = indices[i];
		if(index >= num_vertex) {
			Log::error("ObjectMeshDynamic::save(): bad index %d of %d vertices\n",index,num_vertex);
			return 0;
		}
		e.position = v[index].position;
		e.normal = v[index].normal;
		e.tangent = vec4(0.0f,0.0f,0.0f,1.0f);
		e.texcoord = v[index].texcoord;
	}
	Mesh m;
	if(surfaces.size() == 0) {
		m.addTriangleSurface("dynamic",expanded.get(),num,1);
	} else {
		for(int i = 0; i < surfaces.size(); i++) {
			const Surface &s = surfaces[i];
			int begin = (s.begin < 0) ? 0 : (s.begin > num ? num : s.begin);
			int end = (s.end < begin) ? begin : (s.end > num ? num : s.end);
			m.addTriangleSurface(s.name.get(),expanded.get() + begin,end - begin,1);
		}
	}
	if(name == nullptr || m.save(name) == 0) {
		Log::error("ObjectMeshDynamic::save(): can't save \"%s\" file\n",name ? name : "");
		return 0;
	}
	return 1;
}

/******************************************************************************\
*
* Copies
*
\******************************************************************************/

/*
 */
ObjectMeshDynamic *ObjectMeshDynamic::copy(ObjectMeshDynamic *dest) const {
	dest->share(this);
	Object::copy(dest);
	return dest;
}

Node *ObjectMeshDynamic::clone() const {
	return copy(new ObjectMeshDynamic());
}

/*
 */
const ObjectMeshDynamic *ObjectMeshDynamic::find_reference(const char *func,int id) {
	Node *node = Node::getNode(id);
	if(node == nullptr) return nullptr;
	if(node->getType() != OBJECT_MESH_DYNAMIC) {
		Log::error("%s: %d node is not a dynamic mesh\n",func,id);
		return nullptr;
	}
	return static_cast<const ObjectMeshDynamic*>(node);
}

/******************************************************************************\
*
* World element
*
\******************************************************************************/

/*
 */
int ObjectMeshDynamic::loadWorld(const Xml *xml) {
	if(xml->isChild("reference")) {
		int id = xml->getChild("reference")->getIntData();
		const ObjectMeshDynamic *source = find_reference("ObjectMeshDynamic::loadWorld()",id);
		if(source == nullptr) {
			Log::error("ObjectMeshDynamic::loadWorld(): can't find %d node id\n",id);
			return 0;
		}
		share(source);
		return Object::loadWorld(xml);
	}
	
	Vector<Surface,short> s;
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() != "mesh") continue;
		if(x->isArg("name") == 0) {
			Log::warning("ObjectMeshDynamic::loadWorld(): can't find surface name\n");
			continue;
		}
		if(x->isArg("begin") == 0 || x->isArg("end") == 0) {
			Log::warning("ObjectMeshDynamic::loadWorld(): can't find surface bounds\n");
			continue;
		}
		if(s.size() >= MAX_SURFACES) {
			Log::error("ObjectMeshDynamic::loadWorld(): too many surfaces\n");
			return 0;
		}
		s.resize(s.size() + 1);
		Surface &surface = s[s.size() - 1];
		surface.name = x->getArg("name");
		surface.begin = x->getIntArg("begin");
		surface.end = x->getIntArg("end");
	}
	
	Vector<RenderVertex> v;
	if(xml->isChild("vertex")) {
		const Xml *x = xml->getChild("vertex");
		int num = x->getIntArg("num_vertex");
		if(num < 0 || num > MAX_VERTEX) {
			Log::error("ObjectMeshDynamic::loadWorld(): bad number of vertices %d\n",num);
			return 0;
		}
		// a short array leaves the rest zero-filled
		Vector<float> data;
		data.resize(num * 14);
		for(int i = 0; i < data.size(); i++) data[i] = 0.0f;
		if(num) x->getFloatArrayData(data.get(),num * 14);
		v.resize(num);
		for(int i = 0; i < num; i++) {
			const float *f = data.get() + i * 14;
			RenderVertex &r = v[i];
			r.position = vec3(f[0],f[1],f[2]);
			r.texcoord = vec4(f[3],f[4],f[5],f[6]);
			r.normal = vec3(f[7],f[8],f[9]);
			r.tangent = vec4(f[10],f[11],f[12],f[13]);
		}
	} else {
		// without the element the vertices stay as they are
		v.resize(getNumVertex());
		for(int i = 0; i < v.size(); i++) v[i] = vertex()[i];
	}
	Vector<unsigned short> indices;
	if(xml->isChild("indices")) {
		const Xml *x = xml->getChild("indices");
		int num = x->getIntArg("num_indices");
		if(num < 0 || num > 0x7fffffff / 8) {
			Log::error("ObjectMeshDynamic::loadWorld(): bad number of indices %d\n",num);
			return 0;
		}
		Vector<int> data;
		data.resize(num);
		for(int i = 0; i < num; i++) data[i] = 0;
		if(num) x->getIntArrayData(data.get(),num);
		indices.resize(num);
		for(int i = 0; i < num; i++) {
			if(data[i] < 0 || data[i] >= MAX_VERTEX) {
				Log::error("ObjectMeshDynamic::loadWorld(): bad index %d\n",data[i]);
				return 0;
			}
			indices[i] = (unsigned short)data[i];
		}
	} else {
		indices.resize(getNumIndices());
		for(int i = 0; i < indices.size(); i++) indices[i] = mesh->getIndices()[i];
	}
	if(checkGeometry("ObjectMeshDynamic::loadWorld()",v.size(),indices.get(),indices.size(),s.get(),s.size()) == 0) return 0;
	set_geometry(s,v.get(),v.size(),indices.get(),indices.size());
	return Object::loadWorld(xml);
}

int ObjectMeshDynamic::saveWorld(Xml *xml) const {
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
	for(int i = 0; i < surfaces.size(); i++) {
		Xml *x = xml->addChild("mesh");
		x->setArg("name",surfaces[i].name.get());
		x->setIntArg("begin",surfaces[i].begin);
		x->setIntArg("end",surfaces[i].end);
	}
	int num_vertex = getNumVertex();
	if(num_vertex) {
		const RenderVertex *v = vertex();
		Vector<float> data;
		data.resize(num_vertex * 14);
		for(int i = 0; i < num_vertex; i++) {
			float *f = data.get() + i * 14;
			const RenderVertex &r = v[i];
			f[0] = r.position.x; f[1] = r.position.y; f[2] = r.position.z;
			f[3] = r.texcoord.x; f[4] = r.texcoord.y; f[5] = r.texcoord.z; f[6] = r.texcoord.w;
			f[7] = r.normal.x; f[8] = r.normal.y; f[9] = r.normal.z;
			f[10] = r.tangent.x; f[11] = r.tangent.y; f[12] = r.tangent.z; f[13] = r.tangent.w;
		}
		Xml *x = xml->addChild("vertex");
		x->setIntArg("num_vertex",num_vertex);
		x->setFloatArrayData(data.get(),data.size());
	}
	int num_indices = getNumIndices();
	if(num_indices) {
		const unsigned short *indices = mesh->getIndices();
		Vector<int> data;
		data.resize(num_indices);
		for(int i = 0; i < num_indices; i++) data[i] = indices[i];
		Xml *x = xml->addChild("indices");
		x->setIntArg("num_indices",num_indices);
		x->setIntArrayData(data.get(),data.size());
	}
	return Object::saveWorld(xml);
}

/******************************************************************************\
*
* Saved state
*
\******************************************************************************/

/*
 */
int ObjectMeshDynamic::saveState(const Stream &stream) const {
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
	stream.writeUShort((unsigned short)surfaces.size());
	for(int i = 0; i < surfaces.size(); i++) {
		stream.writeString(surfaces[i].name.get());
		stream.writeInt(surfaces[i].begin);
		stream.writeInt(surfaces[i].end);
	}
	int num_vertex = getNumVertex();
	const RenderVertex *v = vertex();
	stream.writeInt(num_vertex);
	for(int i = 0; i < num_vertex; i++) {
		stream.writeFloatArray(&v[i].position.x,3);
		stream.writeFloatArray(&v[i].texcoord.x,4);
		stream.writeFloatArray(&v[i].normal.x,3);
		stream.writeFloatArray(&v[i].tangent.x,4);
	}
	stream.writeInt(getNumIndices());
	stream.writeUShortArray(mesh->getIndices(),getNumIndices());
	return Object::saveState(stream);
}

int ObjectMeshDynamic::restoreState(const Stream &stream) {
	unsigned char shared;
	if(stream.readUCharArray(&shared,1) == 0) {
		Log::error("ObjectMeshDynamic::restoreState(): can't read geometry\n");
		return 0;
	}
	if(shared) {
		int id;
		if(stream.readIntArray(&id,1) == 0) {
			Log::error("ObjectMeshDynamic::restoreState(): can't read geometry\n");
			return 0;
		}
		const ObjectMeshDynamic *source = find_reference("ObjectMeshDynamic::restoreState()",id);
		if(source == nullptr) return 0;
		share(source);
		return Object::restoreState(stream);
	}
	
	unsigned short num_surfaces;
	if(stream.readUShortArray(&num_surfaces,1) == 0) {
		Log::error("ObjectMeshDynamic::restoreState(): can't read geometry\n");
		return 0;
	}
	int left = getStreamLeft(stream);
	// a surface takes at least a name length, a terminator and two ints
	if(num_surfaces > MAX_SURFACES || (left >= 0 && num_surfaces * 13 > left)) {
		Log::error("ObjectMeshDynamic::restoreState(): bad number of surfaces %d\n",num_surfaces);
		return 0;
	}
	Vector<Surface,short> s;
	s.resize(num_surfaces);
	char name[Stream::TEXT_BUFFER_SIZE];
	for(int i = 0; i < num_surfaces; i++) {
		if(stream.readString(name,sizeof(name)) == 0 || stream.readIntArray(&s[i].begin,1) == 0 || stream.readIntArray(&s[i].end,1) == 0) {
			Log::error("ObjectMeshDynamic::restoreState(): can't read geometry\n");
			return 0;
		}
		s[i].name = name;
	}
	int num_vertex;
	if(stream.readIntArray(&num_vertex,1) == 0) {
		Log::error("ObjectMeshDynamic::restoreState(): can't read geometry\n");
		return 0;
	}
	left = getStreamLeft(stream);
	if(num_vertex < 0 || num_vertex > MAX_VERTEX || (left >= 0 && (long long)num_vertex * 56 > left)) {
		Log::error("ObjectMeshDynamic::restoreState(): bad number of vertices %d\n",num_vertex);
		return 0;
	}
	Vector<RenderVertex> v;
	v.resize(num_vertex);
	for(int i = 0; i < num_vertex; i++) {
		RenderVertex &r = v[i];
		r.position = vec3(0.0f,0.0f,0.0f);
		r.normal = vec3(0.0f,0.0f,0.0f);
		if(stream.readFloatArray(&r.position.x,3) == 0 || stream.readFloatArray(&r.texcoord.x,4) == 0 ||
			stream.readFloatArray(&r.normal.x,3) == 0 || stream.readFloatArray(&r.tangent.x,4) == 0) {
			Log::error("ObjectMeshDynamic::restoreState(): can't read geometry\n");
			return 0;
		}
	}
	int num_indices;
	if(stream.readIntArray(&num_indices,1) == 0) {
		Log::error("ObjectMeshDynamic::restoreState(): can't read geometry\n");
		return 0;
	}
	left = getStreamLeft(stream);
	if(num_indices < 0 || num_indices > 0x7fffffff / 8 || (left >= 0 && (long long)num_indices * 2 > left)) {
		Log::error("ObjectMeshDynamic::restoreState(): bad number of indices %d\n",num_indices);
		return 0;
	}
	Vector<unsigned short> indices;
	indices.resize(num_indices);
	if(num_indices && stream.readUShortArray(indices.get(),num_indices) == 0) {
		Log::error("ObjectMeshDynamic::restoreState(): can't read geometry\n");
		return 0;
	}
	if(checkGeometry("ObjectMeshDynamic::restoreState()",v.size(),indices.get(),indices.size(),s.get(),s.size()) == 0) return 0;
	set_geometry(s,v.get(),v.size(),indices.get(),indices.size());
	return Object::restoreState(stream);
}

/******************************************************************************\
*
* Update and drawing
*
\******************************************************************************/

/* Cloth and water bodies refill the mesh once a frame.
 */
void ObjectMeshDynamic::update(float ifps) {
	if(needUpdate() == 0) return;
	Body *body = getBody();
	if(body && body->getType() == BodyCloth::TYPE) static_cast<BodyCloth*>(body)->updateMesh();
	else if(body && body->getType() == BodyWater::TYPE) static_cast<BodyWater*>(body)->updateMesh();
	Object::update(ifps);
}

int ObjectMeshDynamic::render(int pass,ObjectSurface *surface) {
	Render *render = engine.render;
	MeshDynamic *m = mesh.get();
	if(render == nullptr || m == nullptr) return 1;
	ObjectSurface *prev = surface->prev;
	if(prev == nullptr || prev->type != surface->type) {
		m->bind();
		m->enable();
	} else if(prev->resource != mesh.getID()) {
		m->bind();
	}
	int tessellation = (render->getTessellation() && surface->material && surface->material->getTessellation());
	if(tessellation) m->setTessellation(1);
	
	int index = surface->surface;
	int has_range = (surfaces.size() && index < surfaces.size());
	int begin = has_range ? surfaces[index].begin : 0;
	int end = has_range ? surfaces[index].end : 0;
	int count = 1;
	int triangles = 0;
	ObjectSurface *after = surface->next;
	if(render->getInstancing()) {
		count = ObjectMeshGatherInstances(surface,render->getNumInstances(),after);
		if(count > 1 || render->getInstanceUpdate()) {
			if(after) after->prev = surface;
			ObjectMeshWriteInstances(surface,count);
		}
		triangles = has_range ? m->renderInstancedSurface(begin,end,count) : m->renderInstancedSurface(count);
	} else {
		triangles = has_range ? m->renderSurface(begin,end) : m->renderSurface();
	}
	render->addTriangles(triangles);
	render->addSurfaces(count);
	render->addDips(1);
	if(tessellation) m->setTessellation(0);
	if(after == nullptr || after->type != surface->type) {
		m->disable();
		m->unbind();
	}
	return count;
}

/******************************************************************************\
*
* Queries
*
\******************************************************************************/

/* The triangles of one surface, both faces; t is tested without a division.
 */
int ObjectMeshDynamic::getIntersection(const vec3 &p0,const vec3 &p1,int surface) const {
	int num_vertex = getNumVertex();
	const RenderVertex *v = vertex();
	const unsigned short *indices = mesh->getIndices();
	int begin = getSurfaceBegin(surface) * 3;
	int end = getSurfaceEnd(surface) * 3;
	if(end > getNumIndices() / 3 * 3) end = getNumIndices() / 3 * 3;
	vec3 d = p1 - p0;
	for(int i = begin; i < end; i += 3) {
		if(indices[i] >= num_vertex || indices[i + 1] >= num_vertex || indices[i + 2] >= num_vertex) continue;
		const vec3 &v0 = v[indices[i + 0]].position;
		const vec3 &v1 = v[indices[i + 1]].position;
		const vec3 &v2 = v[indices[i + 2]].position;
		vec3 n = cross(v1 - v0,v2 - v0);
		float I = dot(n,d);
		float w = dot(n,v0 - p0);
		if(I > 0.0f) {
			if(w < 0.0f || w > I) continue;
		} else {
			if(w > 0.0f || w < I) continue;
		}
		if(rayTriangleIntersection(p0,d,v0,v1,v2)) return 1;
	}
	return 0;
}

int ObjectMeshDynamic::find_intersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const {
	int num_vertex = getNumVertex();
	const RenderVertex *v = vertex();
	const unsigned short *indices = mesh->getIndices();
	int begin = getSurfaceBegin(surface) * 3;
	int end = getSurfaceEnd(surface) * 3;
	if(end > getNumIndices() / 3 * 3) end = getNumIndices() / 3 * 3;
	vec3 d = p1 - p0;
	float best = 1.0f;
	for(int i = begin; i < end; i += 3) {
		if(indices[i] >= num_vertex || indices[i + 1] >= num_vertex || indices[i + 2] >= num_vertex) continue;
		const vec3 &v0 = v[indices[i + 0]].position;
		const vec3 &v1 = v[indices[i + 1]].position;
		const vec3 &v2 = v[indices[i + 2]].position;
		vec3 n = cross(v1 - v0,v2 - v0);
		float I = dot(n,d);
		float w = dot(n,v0 - p0);
		if(I > 0.0f) {
			if(w < 0.0f || w > I || w > I * best) continue;
		} else {
			if(w > 0.0f || w < I || w < I * best) continue;
		}
		if(rayTriangleIntersection(p0,d,v0,v1,v2) == 0) continue;
		// a plane-parallel segment has no crossing parameter
		if(I == 0.0f) continue;
		// nor has a triangle without a direction a plane
		vec3 normal;
		if(unitVector(normal,n) == 0) continue;
		best = w / I;
		point = p0 + d * best;
		plane = vec4(normal,-dot(normal,v0));
		triangle = i / 3;
	}
	return (best < 1.0f);
}

int ObjectMeshDynamic::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const {
	return find_intersection(p0,p1,point,plane,triangle,surface);
}

int ObjectMeshDynamic::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const {
	vec4 plane;
	int triangle = -1;
	if(getIntersection(p0,p1,point,plane,triangle,surface) == 0 || triangle < 0) return 0;
	const RenderVertex *v = vertex();
	const unsigned short *indices = mesh->getIndices() + triangle * 3;
	const RenderVertex &a = v[indices[0]];
	const RenderVertex &b = v[indices[1]];
	const RenderVertex &c = v[indices[2]];
	float s,t;
	pointTriangleCoordinates(point,a.position,b.position,c.position,s,t);
	// vertex normals that cancel out leave the triangle's own
	vec3 n = a.normal + (b.normal - a.normal) * s + (c.normal - a.normal) * t;
	if(unitVector(normal,n) == 0) normal = vec3(plane.x,plane.y,plane.z);
	texcoord = a.texcoord + (b.texcoord - a.texcoord) * s + (c.texcoord - a.texcoord) * t;
	return 1;
}

int ObjectMeshDynamic::getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int surface) {
	velocity = vec3(0.0f,0.0f,0.0f);
	int num = getNumVertex();
	if(num <= 0) return 0;
	const RenderVertex &r = vertex()[ObjectMeshRandomInt(num)];
	point = r.position;
	normal = r.normal;
	return 1;
}
