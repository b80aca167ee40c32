/* GLMesh: buffers, whole and sphere-limited draws.
 */

#include <stdint.h>

#include "render/opengl/GLExt.h"
#include "render/opengl/GLMeshBuffers.h"
#include "render/opengl/GLMesh.h"
#include "render/opengl/GLWrapper.h"

// Builds the GL buffers of a static mesh on first use and issues its draws. flush() and bind()
// call create_mesh() while there is no vertex array object; it lays out the surfaces, fills
// temporary arrays and uploads them. Draws need bind() first, because they rely on its vertex
// array object and on the record of the bound index buffer that it resets. Sphere-limited draws go
// through a cache per surface, which create_sphere() fills on a miss or when the sphere under a
// key has changed.
int GLMesh::initialized = 0;
int GLMesh::has_arb_draw_instanced = 0;

enum {
	// Bytes per vertex, which must match the attribute offsets in create_mesh(): two floats take
	// bytes 0 to 7, then three groups of four half floats start at 8, 16 and 24.
	VERTEX_SIZE = 32,
	// the largest vertex count that 16-bit indices reach
	MAX_SHORT_VERTEX = 65536,
};

// buffer offsets travel as pointers
static const void *offset_pointer(size_t offset) {
	return (const void*)(uintptr_t)offset;
}

/*
 */
GLMesh::GLMesh() : primitive(GL_TRIANGLES), num_vertex(0), vao_id(0), vertex_id(0), num_indices(0), indices_id(0), indices_type(0), bound_indices_id(0) {
	
}

GLMesh::GLMesh(const char *name) : primitive(GL_TRIANGLES), num_vertex(0), vao_id(0), vertex_id(0), num_indices(0), indices_id(0), indices_type(0), bound_indices_id(0) {
	// The object is already a GLMesh in this body, so virtual calls made while loading reach the
	// overrides of this class.
	load(name);
}

GLMesh::~GLMesh() {
	clear();
}

/*
 */
void GLMesh::create_surface(Surface *s) {
	Mesh::create_surface(s);
	if(initialized == 0) {
		has_arb_draw_instanced = GLExt::hasDrawInstanced();
		initialized = 1;
	}
	// The counts stay zero until create_mesh() lays out the buffers, and the draw methods return 0
	// for a surface without vertices.
	GLSurface gs;
	gs.surface = nullptr;
	gs.num_vertex = 0;
	gs.base_vertex = 0;
	gs.num_indices = 0;
	gs.indices_offset = 0;
	// The map is held by a plain pointer, so copies of a GLSurface share it; clear() is where it
	// is deleted.
	gs.spheres = new Map<int,GLBoundSphere>();
	gl_surfaces.append(gs);
	// the surface array may have moved
	for(int i = 0; i < gl_surfaces.size() && i < surfaces.size(); i++) gl_surfaces[i].surface = &surfaces[i];
}

/*
 */
void GLMesh::forget() {
	// Zeroing vao_id is what makes the next flush() or bind() rebuild. The sphere maps are emptied
	// but kept, since their surfaces may live on.
	num_vertex = 0;
	vao_id = 0;
	vertex_id = 0;
	num_indices = 0;
	indices_id = 0;
	indices_type = 0;
	bound_indices_id = 0;
	for(int i = 0; i < gl_surfaces.size(); i++) gl_surfaces[i].spheres->clear();
}

void GLMesh::clear() {
	// GL objects go first, while their names are still known; forget() then zeroes the names, so a
	// second clear() has nothing to delete.
	if(vao_id && glIsVertexArray(vao_id)) glDeleteVertexArrays(1,&vao_id);
	if(vertex_id && glIsBuffer(vertex_id)) glDeleteBuffers(1,&vertex_id);
	if(indices_id && glIsBuffer(indices_id)) glDeleteBuffers(1,&indices_id);
	for(int i = 0; i < gl_surfaces.size(); i++) {
		Map<int,GLBoundSphere> *spheres = gl_surfaces[i].spheres;
		for(Map<int,GLBoundSphere>::Iterator it = spheres->begin(); it != spheres->end(); ++it) {
			GLuint id = it->data.indices_id;
			if(id && glIsBuffer(id)) glDeleteBuffers(1,&id);
		}
		delete spheres;
	}
	gl_surfaces.clear();
	forget();
	Mesh::clear();
}

// the context is gone: names are forgotten, the surfaces stay for a rebuild
void GLMesh::destroy() {
	forget();
}

void GLMesh::flush() {
	GLMeshBindings keep;
	if(vao_id == 0) create_mesh();
}

void GLMesh::setTessellation(int mode) {
	primitive = (mode) ? GL_PATCHES : GL_TRIANGLES;
}

int GLMesh::getTessellation() const {
	return (primitive == GL_PATCHES);
}

/*
 */
void GLMesh::create_mesh() {
	// Until the upload, indices_offset counts indices, so it can address the temporary array
	// below. An empty mesh leaves here with vao_id still 0, and later calls try again.
	glMeshLayoutSurfaces(gl_surfaces,surfaces,num_vertex,num_indices);
	if(num_vertex == 0) return;
	
	RenderVertex *vertex = new RenderVertex[num_vertex];
	int *indices = new int[(num_indices > 0) ? num_indices : 1];
	for(int i = 0; i < gl_surfaces.size(); i++) {
		GLSurface &s = gl_surfaces[i];
		// Each surface writes to its own slice of the shared arrays. Draws pass no base vertex to
		// GL, so the indices have to count from the start of the whole buffer, hence the last
		// argument.
		Mesh::create_mesh(&surfaces[i],vertex + s.base_vertex,indices + s.indices_offset,s.base_vertex);
	}
	
	int index_size = glMeshCreateBuffers(vertex,num_vertex,VERTEX_SIZE,indices,num_indices,vertex_id,indices_id,indices_type);
	// From here on the offsets are in bytes, as the draw calls need them: a surface that starts at
	// index 300 gets 600 with 16-bit indices and 1200 with 32-bit ones.
	for(int i = 0; i < gl_surfaces.size(); i++) gl_surfaces[i].indices_offset *= index_size;
	
	glGenVertexArrays(1,&vao_id);
	glBindVertexArray(vao_id);
	glBindBuffer(GL_ARRAY_BUFFER,vertex_id);
	glVertexAttribPointer(3,4,GL_HALF_FLOAT,0,VERTEX_SIZE,offset_pointer(24));
	glVertexAttribPointer(2,4,GL_HALF_FLOAT,0,VERTEX_SIZE,offset_pointer(16));
	glVertexAttribPointer(1,4,GL_HALF_FLOAT,0,VERTEX_SIZE,offset_pointer(8));
	glVertexAttribPointer(0,2,GL_FLOAT,0,VERTEX_SIZE,offset_pointer(0));
	for(int i = 0; i < 4; i++) glEnableVertexAttribArray(i);
	glBindVertexArray(0);
	
	delete [] vertex;
	delete [] indices;
}

/*
 */
void GLMesh::bind() {
	if(vao_id == 0) create_mesh();
	glBindVertexArray(vao_id);
	glBindBuffer(GL_ARRAY_BUFFER,vertex_id);
	// The element binding belongs to the vertex array object and may be left from an earlier draw,
	// so the record is reset and the first draw binds its index buffer anew.
	bound_indices_id = 0;
}

void GLMesh::unbind() {
	bound_indices_id = 0;
}

// Nothing to switch on: the enabled attributes are stored in the vertex array object that bind()
// selects.
void GLMesh::enable() {
	
}

void GLMesh::disable() {
	glBindVertexArray(0);
}

void GLMesh::bind_indices(GLuint id) {
	// Saves a GL call when consecutive draws share an index buffer. This holds as long as code
	// that changes the element binding also resets bound_indices_id, as create_sphere() does.
	if(bound_indices_id == id) return;
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,id);
	bound_indices_id = id;
}

/* Without the instancing extension the instance number goes through the
 * constant attribute 4.
 */
void GLMesh::draw(const GLSurface &s,int count,GLuint id,size_t offset,int num) {
	bind_indices(id);
	// A negative num means one plain draw, while 0 draws no instance. The offset is in bytes.
	if(num < 0) {
		glDrawRangeElements(primitive,s.base_vertex,s.base_vertex + s.num_vertex,count,indices_type,offset_pointer(offset));
	} else if(has_arb_draw_instanced) {
		glDrawElementsInstanced(primitive,count,indices_type,offset_pointer(offset),num);
	} else {
		for(int i = 0; i < num; i++) {
			// Attributes 0 to 3 come from the vertex buffer; 4 has no array enabled, so the shader
			// reads this constant value for the whole draw.
			glVertexAttrib1f(4,(float)i);
			glDrawRangeElements(primitive,s.base_vertex,s.base_vertex + s.num_vertex,count,indices_type,offset_pointer(offset));
		}
	}
}

int GLMesh::renderSurface(int surface) {
	const GLSurface &s = gl_surfaces[surface];
	if(s.num_vertex == 0) return 0;
	draw(s,s.num_indices,indices_id,s.indices_offset,-1);
	return s.num_indices / 3;
}

int GLMesh::renderInstancedSurface(int num,int surface) {
	const GLSurface &s = gl_surfaces[surface];
	if(s.num_vertex == 0) return 0;
	draw(s,s.num_indices,indices_id,s.indices_offset,num);
	return num * s.num_indices / 3;
}

/*
 */
GLMesh::GLBoundSphere &GLMesh::create_sphere(int key,const BoundSphere &bs,int surface) {
	GLSurface &s = gl_surfaces[surface];
	int made = 0;
	GLBoundSphere &entry = s.spheres->find_or_append(key,made)->data;
	// The sphere is stored before the search, so an empty result is cached too and the same
	// request does not search again. A reused key loses its old index buffer here.
	entry.bs = bs;
	entry.num_indices = 0;
	if(entry.indices_id && glIsBuffer(entry.indices_id)) glDeleteBuffers(1,&entry.indices_id);
	entry.indices_id = 0;
	
	Vector<Triangle*,int> triangles;
	triangles.reserve(128);
	if(getCollision(bs,triangles,surface) == 0) return entry;
	entry.num_indices = triangles.size() * 3;
	// All triangles were hit, so no buffer is made; the caller sees the equal counts and draws
	// from the shared index buffer.
	if(entry.num_indices == s.num_indices) return entry;
	
	glGenBuffers(1,&entry.indices_id);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,entry.indices_id);
	if(num_vertex > MAX_SHORT_VERTEX) {
		Vector<unsigned int,int> indices;
		indices.resize(entry.num_indices);
		for(int i = 0; i < triangles.size(); i++) {
			// Triangle corners count from the surface's own first vertex: corner 5 of a surface
			// with base_vertex 1000 becomes 1005. The index width must match indices_type, which
			// was chosen by the same vertex limit.
			for(int j = 0; j < 3; j++) indices[i * 3 + j] = (unsigned int)(triangles[i]->v[j] + s.base_vertex);
		}
		glBufferData(GL_ELEMENT_ARRAY_BUFFER,(GLsizeiptr)entry.num_indices * 4,indices.get(),GL_STATIC_DRAW);
	} else {
		Vector<unsigned short,int> indices;
		indices.resize(entry.num_indices);
		for(int i = 0; i < triangles.size(); i++) {
			for(int j = 0; j < 3; j++) indices[i * 3 + j] = (unsigned short)(triangles[i]->v[j] + s.base_vertex);
		}
		glBufferData(GL_ELEMENT_ARRAY_BUFFER,(GLsizeiptr)entry.num_indices * 2,indices.get(),GL_STATIC_DRAW);
	}
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,0);
	// The upload replaced the element binding, so the record must not claim that an earlier buffer
	// is still bound.
	bound_indices_id = 0;
	return entry;
}

int GLMesh::renderSurface(int key,const BoundSphere &bs,int surface) {
	return renderInstancedSurface(-1,key,bs,surface);
}

/* A negative count is the plain draw of renderSurface.
 */
int GLMesh::renderInstancedSurface(int num,int key,const BoundSphere &bs,int surface) {
	const GLSurface &s = gl_surfaces[surface];
	if(s.num_vertex == 0) return 0;
	// When the sphere takes in the surface's whole bound, neither the search nor a cache entry is
	// needed.
	if(bs.insideAll(getBoundSphere(surface))) return (num < 0) ? renderSurface(surface) : renderInstancedSurface(num,surface);
	Map<int,GLBoundSphere>::Iterator it = s.spheres->find(key);
	GLBoundSphere *entry = (it != s.spheres->end()) ? &it->data : nullptr;
	// A miss and a changed sphere are handled alike. A light that moves under the same key thus
	// rebuilds its index buffer on each change.
	if(entry == nullptr || entry->bs.compare(bs) == 0) entry = &create_sphere(key,bs,surface);
	if(entry->num_indices == 0) return 0;
	if(entry->num_indices == s.num_indices) return (num < 0) ? renderSurface(surface) : renderInstancedSurface(num,surface);
	draw(s,entry->num_indices,entry->indices_id,0,num);
	// Returns triangles over all instances: 4 instances of 30 indices give 40.
	return ((num < 0) ? 1 : num) * entry->num_indices / 3;
}

int GLMesh::isEmptyRenderSurface(int key,const BoundSphere &bs,int surface) {
	const GLSurface &s = gl_surfaces[surface];
	if(bs.insideAll(getBoundSphere(surface))) return 0;
	Map<int,GLBoundSphere>::Iterator it = s.spheres->find(key);
	// Answers from the cache alone and builds nothing. Without an entry for this very sphere the
	// result is 0, meaning that the surface may have something to draw.
	if(it == s.spheres->end()) return 0;
	return (it->data.bs.compare(bs) && it->data.num_indices == 0);
}

/*
 */
int GLMesh::getMemoryUsage() const {
	long long size = (num_vertex > MAX_SHORT_VERTEX) ? 4 : 2;
	long long ret = size * num_indices + (long long)num_vertex * VERTEX_SIZE;
	for(int i = 0; i < gl_surfaces.size(); i++) {
		const GLSurface &s = gl_surfaces[i];
		for(Map<int,GLBoundSphere>::Iterator it = s.spheres->begin(); it != s.spheres->end(); ++it) {
			int n = it->data.num_indices;
			// Entries with no triangles or with all of them own no buffer and add nothing.
			if(n != 0 && n != s.num_indices) ret += size * n;
		}
	}
	// The sum is kept in 64 bits and capped, so a huge mesh does not come out negative.
	return (ret > 0x7fffffff) ? 0x7fffffff : (int)ret;
}
