/* ObjectMeshDynamic: the geometry.
 *
 * Sections:
 *   construction   the mesh holder, its vertex format, copy on write, upload
 *   editing        vertices, indices, index patterns, named surfaces
 *   derived data   welding, normals, tangents, bounds
 *   checks         what geometry from outside must satisfy
 */

#include <string.h>

#include "math/Math.h"
#include "base/Log.h"
#include "engine/Engine.h"
#include "math/Simd.h"
#include "mesh/MeshProcedures.h"
#include "objects/ObjectMeshDynamic.h"
#include "render/RenderManager.h"
#include "render/null/NULLMesh.h"

static_assert(sizeof(ObjectMeshDynamic::RenderVertex) == 64,"the dynamic vertex is a 64-byte hardware format");
static_assert(offsetof(ObjectMeshDynamic::RenderVertex,texcoord) == 16,"texture coordinates at 16");
static_assert(offsetof(ObjectMeshDynamic::RenderVertex,normal) == 32,"normal at 32");
static_assert(offsetof(ObjectMeshDynamic::RenderVertex,tangent) == 48,"tangent at 48");
static_assert(sizeof(ObjectMeshDynamic::Triangle) == 6,"three 16-bit indices");

static FactoryCreator<Node,ObjectMeshDynamic> object_mesh_dynamic_creator(Node::OBJECT_MESH_DYNAMIC);

static const MeshDynamic::Attribute dynamic_attributes[] = {
	{ 0, MeshDynamic::TYPE_FLOAT, 3, 4 },
	{ 16, MeshDynamic::TYPE_FLOAT, 4, 4 },
	{ 32, MeshDynamic::TYPE_FLOAT, 4, 4 },
	{ 48, MeshDynamic::TYPE_FLOAT, 4, 4 },
};

// a mesh of the current back end, or a headless one without a manager
static MeshDynamic *create_mesh(int mode) {
	if(engine.render_manager) return engine.render_manager->createMeshDynamic(mode);
	return new NULLMeshDynamic(mode);
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
ObjectMeshDynamic::ObjectMeshDynamic() : Object(OBJECT_MESH_DYNAMIC) {
	bound_box.clear();
	bound_sphere.clear();
	update_surfaces();
	mesh = RenderSmartPtr<MeshDynamic>(create_mesh(0));
	set_format();
}

ObjectMeshDynamic::ObjectMeshDynamic(const char *name) : Object(OBJECT_MESH_DYNAMIC) {
	bound_box.clear();
	bound_sphere.clear();
	update_surfaces();
	mesh = RenderSmartPtr<MeshDynamic>(create_mesh(0));
	set_format();
	load(name);
}

ObjectMeshDynamic::~ObjectMeshDynamic() {
	
}

void ObjectMeshDynamic::set_format() const {
	mesh->setVertexFormat(dynamic_attributes,4);
}

MeshDynamic *ObjectMeshDynamic::getMeshUnique(int mode) {
	if(mesh.getCounter() == 1 && mesh->getMode() == mode) return mesh.get();
	MeshDynamic *m = create_mesh(mode);
	m->setVertexFormat(dynamic_attributes,4);
	if(mesh->getNumVertex()) m->addVertexArray(mesh->getVertex(),mesh->getNumVertex());
	if(mesh->getNumIndices()) m->addIndicesArray(mesh->getIndices(),mesh->getNumIndices());
	mesh = RenderSmartPtr<MeshDynamic>(m);
	return m;
}

void ObjectMeshDynamic::flush() const {
	mesh->bind();
	mesh->enable();
	mesh->flushSurface();
	mesh->disable();
	mesh->unbind();
}

void ObjectMeshDynamic::share(const ObjectMeshDynamic *source) {
	if(source != this) {
		surfaces.resize(source->surfaces.size());
		for(int i = 0; i < surfaces.size(); i++) surfaces[i] = source->surfaces[i];
		update_surfaces();
		mesh = source->mesh;
	}
	bound_box = source->bound_box;
	bound_sphere = source->bound_sphere;
}

/******************************************************************************\
*
* Editing
*
\******************************************************************************/

/*
 */
int ObjectMeshDynamic::getNumVertex() const {
	return mesh->getNumVertex();
}

void ObjectMeshDynamic::clearVertex() const {
	mesh->clearVertex();
}

void ObjectMeshDynamic::addVertex(const vec3 &v) const {
	mesh->addVertexFloat(0,&v.x,3);
	int num = mesh->getNumVertex();
	if(num > 0) vertex()[num - 1].normal.w = v.z;
}

void ObjectMeshDynamic::addNormal(const vec3 &n) const {
	int num = mesh->getNumVertex();
	if(num == 0) return;
	RenderVertex &v = vertex()[num - 1];
	v.normal.x = n.x;
	v.normal.y = n.y;
	v.normal.z = n.z;
}

void ObjectMeshDynamic::addTexCoord(const vec4 &t) const {
	int num = mesh->getNumVertex();
	if(num == 0) return;
	vertex()[num - 1].texcoord = t;
}

void ObjectMeshDynamic::setVertex(int num,const vec3 &v) const {
	RenderVertex &r = vertex()[num];
	memcpy(&r.position,&v,sizeof(vec3));
	r.normal.w = v.z;
}

void ObjectMeshDynamic::setNormal(int num,const vec3 &n) const {
	RenderVertex &r = vertex()[num];
	r.normal.x = n.x;
	r.normal.y = n.y;
	r.normal.z = n.z;
}

void ObjectMeshDynamic::setTexCoord(int num,const vec4 &t) const {
	vertex()[num].texcoord = t;
}

/*
 */
int ObjectMeshDynamic::getNumIndices() const { return mesh->getNumIndices(); }
void ObjectMeshDynamic::clearIndices() const { mesh->clearIndices(); }
void ObjectMeshDynamic::addIndex(unsigned short index) const { mesh->addIndex(index); }
unsigned short ObjectMeshDynamic::getIndex(int num) const { return mesh->getIndices()[num]; }
void ObjectMeshDynamic::setIndex(int num,unsigned short index) const { mesh->getIndices()[num] = index; }
void ObjectMeshDynamic::addTriangles(int num) const { mesh->addTriangles(num); }
void ObjectMeshDynamic::addQuads(int num) const { mesh->addQuads(num); }
void ObjectMeshDynamic::addFan(int num) const { mesh->addFan(num); }
void ObjectMeshDynamic::addStrip(int num) const { mesh->addStrip(num); }

/*
 */
int ObjectMeshDynamic::getNumSurfaces() const {
	return surfaces.size() ? surfaces.size() : 1;
}

const char *ObjectMeshDynamic::getSurfaceName(int surface) const {
	if(surfaces.size() == 0) return (surface == 0) ? "dynamic" : nullptr;
	return surfaces[surface].name.get();
}

void ObjectMeshDynamic::addSurface(const char *name) {
	if(surfaces.size() >= MAX_SURFACES) {
		Log::error("ObjectMeshDynamic::addSurface(): too many surfaces\n");
		return;
	}
	surfaces.resize(surfaces.size() + 1);
	Surface &s = surfaces[surfaces.size() - 1];
	s.name = name ? name : "";
	s.begin = (surfaces.size() == 1) ? 0 : surfaces[surfaces.size() - 2].end;
	s.end = getNumIndices();
	update_surfaces();
	updateBounds();
}

void ObjectMeshDynamic::updateSurfaces() {
	if(surfaces.size()) surfaces[surfaces.size() - 1].end = getNumIndices();
}

void ObjectMeshDynamic::clearSurfaces() {
	surfaces.clear();
	update_surfaces();
}

int ObjectMeshDynamic::getSurfaceBegin(int surface) const {
	if(surfaces.size() == 0 || surface < 0 || surface >= surfaces.size()) return 0;
	return surfaces[surface].begin / 3;
}

int ObjectMeshDynamic::getSurfaceEnd(int surface) const {
	if(surfaces.size() == 0) return (surface == 0) ? getNumIndices() / 3 : 0;
	if(surface < 0 || surface >= surfaces.size()) return 0;
	return surfaces[surface].end / 3;
}

int ObjectMeshDynamic::getNumTriangles(int surface) const {
	if(surfaces.size() == 0) return (surface == 0) ? getNumIndices() / 3 : 0;
	if(surface < 0 || surface >= surfaces.size()) return 0;
	return (surfaces[surface].end - surfaces[surface].begin) / 3;
}

const BoundBox &ObjectMeshDynamic::getBoundBox(int surface) const {
	if(surfaces.size() == 0 || surface < 0 || surface >= surfaces.size()) return bound_box;
	return surfaces[surface].bound_box;
}

const BoundSphere &ObjectMeshDynamic::getBoundSphere(int surface) const {
	if(surfaces.size() == 0 || surface < 0 || surface >= surfaces.size()) return bound_sphere;
	return surfaces[surface].bound_sphere;
}

/******************************************************************************\
*
* Derived data
*
\******************************************************************************/

/* Sorted vertices are compared with the last eight kept ones only; the sort
 * puts greater vertices first.
 */
void ObjectMeshDynamic::updateIndices() const {
	int num = getNumVertex();
	if(num > 0) {
		RenderVertex *v = vertex();
		Vector<int> remap;
		remap.resize(num);
		int unique = MeshWeld(v,num,remap.get(),MeshVertexCompare<RenderVertex>);
		Vector<RenderVertex> kept;
		kept.resize(unique);
		for(int i = 0; i < unique; i++) kept[i] = v[i];
		mesh->clearVertex();
		mesh->addVertexArray(kept.get(),unique);
		unsigned short *indices = mesh->getIndices();
		for(int i = 0; i < getNumIndices(); i++) {
			// an index past the vertices addresses nothing: it goes to 0
			indices[i] = (indices[i] < num) ? (unsigned short)remap[indices[i]] : 0;
		}
	}
	RenderVertex *v = vertex();
	for(int i = 0; i < getNumVertex(); i++) v[i].normal.w = v[i].position.z;
}

void ObjectMeshDynamic::updateNormals() const {
	int num_vertex = getNumVertex();
	RenderVertex *v = vertex();
	for(int i = 0; i < num_vertex; i++) v[i].normal = vec3(0.0f,0.0f,0.0f);
	const unsigned short *indices = mesh->getIndices();
	// a trailing partial triple is left out
	int num_indices = getNumIndices() / 3 * 3;
	for(int i = 0; i < num_indices; i += 3) {
		int i0 = indices[i + 0];
		int i1 = indices[i + 1];
		int i2 = indices[i + 2];
		if(i0 >= num_vertex || i1 >= num_vertex || i2 >= num_vertex) continue;
		vec3 n = cross(v[i1].position - v[i0].position,v[i2].position - v[i0].position);
		float l2 = n.length2();
		if(!(l2 > 0.0f)) continue;
		// every triangle adds its unit face normal, whatever its area
		n *= Math::fastRsqrtf(l2);
		v[i0].normal += n;
		v[i1].normal += n;
		v[i2].normal += n;
	}
	if(num_vertex > 0) {
		Simd::normalizeVec3(&v[0].normal,sizeof(RenderVertex),num_vertex);
		for(int i = 0; i < num_vertex; i++) v[i].normal.w = v[i].position.z;
	}
}

void ObjectMeshDynamic::updateTangents() const {
	int num_vertex = getNumVertex();
	int num_triangles = getNumIndices() / 3;
	const Triangle *triangles = (const Triangle*)mesh->getIndices();
	// triangles reaching past the vertices are left out of the sums
	Vector<Triangle> checked;
	for(int i = 0; i < num_triangles; i++) {
		const Triangle &t = triangles[i];
		if(t.v[0] < num_vertex && t.v[1] < num_vertex && t.v[2] < num_vertex) checked.append(t);
	}
	RenderVertex *v = vertex();
	MeshCalculateTangent(v,num_vertex,checked.get(),checked.size(),1);
	for(int i = 0; i < num_vertex; i++) v[i].normal.w = v[i].position.z;
}

void ObjectMeshDynamic::updateBounds() {
	int num_vertex = getNumVertex();
	const RenderVertex *v = vertex();
	if(surfaces.size()) {
		bound_box.clear();
		bound_sphere.clear();
		const unsigned short *indices = mesh->getIndices();
		int num_indices = getNumIndices();
		for(int i = 0; i < surfaces.size(); i++) {
			Surface &s = surfaces[i];
			s.bound_box.clear();
			int end = (s.end < num_indices) ? s.end : num_indices;
			for(int j = (s.begin > 0) ? s.begin : 0; j < end; j++) {
				if(indices[j] < num_vertex) s.bound_box.expand(v[indices[j]].position);
			}
			s.bound_sphere.set(s.bound_box);
			bound_box.expand(s.bound_box);
		}
		bound_sphere.set(bound_box);
	} else {
		vec3 min,max;
		Simd::minMaxVec3(min,max,v,sizeof(RenderVertex),num_vertex);
		bound_box.set(min,max);
		bound_sphere.set(bound_box);
	}
}

/******************************************************************************\
*
* Checks
*
\******************************************************************************/

int ObjectMeshDynamic::checkGeometry(const char *func,int num_vertex,const unsigned short *indices,int num_indices,const Surface *s,int num_surfaces) {
	if(num_vertex < 0 || num_vertex > MAX_VERTEX) {
		Log::error("%s: bad number of vertices %d\n",func,num_vertex);
		return 0;
	}
	if(num_indices < 0) {
		Log::error("%s: bad number of indices %d\n",func,num_indices);
		return 0;
	}
	if(num_surfaces < 0 || num_surfaces > MAX_SURFACES) {
		Log::error("%s: bad number of surfaces %d\n",func,num_surfaces);
		return 0;
	}
	for(int i = 0; i < num_indices; i++) {
		if(indices[i] >= num_vertex) {
			Log::error("%s: bad index %d of %d vertices\n",func,indices[i],num_vertex);
			return 0;
		}
	}
	for(int i = 0; i < num_surfaces; i++) {
		if(s[i].begin < 0 || s[i].begin > s[i].end || s[i].end > num_indices) {
			Log::error("%s: bad bounds %d %d of \"%s\" surface\n",func,s[i].begin,s[i].end,s[i].name.get());
			return 0;
		}
	}
	return 1;
}

void ObjectMeshDynamic::set_geometry(const Vector<Surface,short> &s,const RenderVertex *v,int num_vertex,const unsigned short *i,int num_indices) {
	surfaces.resize(s.size());
	for(int k = 0; k < s.size(); k++) surfaces[k] = s[k];
	update_surfaces();
	mesh->clearVertex();
	mesh->clearIndices();
	if(num_vertex) mesh->addVertexArray(v,num_vertex);
	if(num_indices) mesh->addIndicesArray(i,num_indices);
	RenderVertex *r = vertex();
	for(int k = 0; k < getNumVertex(); k++) r[k].normal.w = r[k].position.z;
	updateBounds();
	flush();
}
