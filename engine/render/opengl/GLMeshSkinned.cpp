/* GLMeshSkinned: the buffers of the bind pose and the draws.
 */

#include <stdint.h>

#include "render/opengl/GLExt.h"
#include "render/opengl/GLMeshBuffers.h"
#include "render/opengl/GLMeshSkinned.h"
#include "render/opengl/GLWrapper.h"

// Packs the surfaces of a skinned mesh into one vertex buffer and one index buffer and draws each
// surface as a range of them. The buffers are built late: the first bind() or flush() runs
// create_mesh(), which also records the attribute layout in a vertex array object. Draws rely on
// bind() having made that object current, and disable() lets go of it. A zero vao_id means not
// built yet, which is how destroy() leads to a rebuild.
int GLMeshSkinned::initialized = 0;
int GLMeshSkinned::has_arb_draw_instanced = 0;

enum {
	VERTEX_SIZE = 48,
	// the largest vertex count that 16-bit indices reach
	MAX_SHORT_VERTEX = 65536,
};

// buffer offsets travel as pointers
static const void *offset_pointer(size_t offset) {
	return (const void*)(uintptr_t)offset;
}

/*
 */
GLMeshSkinned::GLMeshSkinned() : primitive(GL_TRIANGLES), num_vertex(0), vao_id(0), vertex_id(0), num_indices(0), indices_id(0), indices_type(0) {
	
}

GLMeshSkinned::GLMeshSkinned(const char *name) : primitive(GL_TRIANGLES), num_vertex(0), vao_id(0), vertex_id(0), num_indices(0), indices_id(0), indices_type(0) {
	load(name);
}

GLMeshSkinned::~GLMeshSkinned() {
	clear();
}

/*
 */
void GLMeshSkinned::create_surface(Surface *s) {
	MeshSkinned::create_surface(s);
	// The driver is asked once, at the first surface of any object, so a value written to
	// has_arb_draw_instanced after that stays in force.
	if(initialized == 0) {
		has_arb_draw_instanced = GLExt::hasDrawInstanced();
		initialized = 1;
	}
	GLSurface gs;
	gs.surface = nullptr;
	gs.num_vertex = 0;
	gs.base_vertex = 0;
	gs.num_indices = 0;
	gs.indices_offset = 0;
	gl_surfaces.append(gs);
	// the surface array may have moved
	for(int i = 0; i < gl_surfaces.size() && i < surfaces.size(); i++) gl_surfaces[i].surface = &surfaces[i];
}

void GLMeshSkinned::forget() {
	num_vertex = 0;
	vao_id = 0;
	vertex_id = 0;
	num_indices = 0;
	indices_id = 0;
	indices_type = 0;
}

void GLMeshSkinned::clear() {
	if(vao_id && glIsVertexArray(vao_id)) glDeleteVertexArrays(1,&vao_id);
	if(vertex_id && glIsBuffer(vertex_id)) glDeleteBuffers(1,&vertex_id);
	if(indices_id && glIsBuffer(indices_id)) glDeleteBuffers(1,&indices_id);
	forget();
	gl_surfaces.clear();
	MeshSkinned::clear();
}

// the context is gone: names are forgotten, the surfaces stay for a rebuild
void GLMeshSkinned::destroy() {
	forget();
}

void GLMeshSkinned::flush() {
	if(vao_id) return;
	GLMeshBindings keep;
	create_mesh();
}

void GLMeshSkinned::setTessellation(int mode) {
	primitive = (mode) ? GL_PATCHES : GL_TRIANGLES;
}

int GLMeshSkinned::getTessellation() const {
	return (primitive == GL_PATCHES);
}

/*
 */
void GLMeshSkinned::create_mesh() {
	glMeshLayoutSurfaces(gl_surfaces,surfaces,num_vertex,num_indices);
	if(num_vertex == 0) return;
	
	RenderVertex *vertex = new RenderVertex[num_vertex];
	int *indices = new int[(num_indices > 0) ? num_indices : 1];
	for(int i = 0; i < gl_surfaces.size(); i++) {
		GLSurface &s = gl_surfaces[i];
		// The surface's first vertex goes in as the index base, because all surfaces share one
		// vertex buffer and the draws add no base of their own.
		MeshSkinned::create_mesh(&surfaces[i],vertex + s.base_vertex,indices + s.indices_offset,s.base_vertex);
	}
	
	int index_size = glMeshCreateBuffers(vertex,num_vertex,VERTEX_SIZE,indices,num_indices,vertex_id,indices_id,indices_type);
	// Until here indices_offset counts indices; the draws need bytes. With an index_size of 2, a
	// surface starting at index 300 gets offset 600.
	for(int i = 0; i < gl_surfaces.size(); i++) gl_surfaces[i].indices_offset *= index_size;
	
	glGenVertexArrays(1,&vao_id);
	glBindVertexArray(vao_id);
	glBindBuffer(GL_ARRAY_BUFFER,vertex_id);
	// Locations 1 to 5 are four half floats each, 8 bytes apart, so the last one ends at 40 + 8 =
	// 48, the vertex size.
	for(int i = 5; i >= 1; i--) glVertexAttribPointer(i,4,GL_HALF_FLOAT,0,VERTEX_SIZE,offset_pointer(8 * i));
	glVertexAttribPointer(0,2,GL_FLOAT,0,VERTEX_SIZE,offset_pointer(0));
	for(int i = 0; i < 6; i++) glEnableVertexAttribArray(i);
	glBindVertexArray(0);
	
	delete [] vertex;
	delete [] indices;
}

/*
 */
void GLMeshSkinned::bind() {
	if(vao_id == 0) create_mesh();
	glBindVertexArray(vao_id);
	glBindBuffer(GL_ARRAY_BUFFER,vertex_id);
	// The index binding is part of the vertex array object's state and create_mesh() records none
	// in it, so this has to follow glBindVertexArray().
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_id);
}

void GLMeshSkinned::unbind() {
	
}

void GLMeshSkinned::enable() {
	
}

void GLMeshSkinned::disable() {
	glBindVertexArray(0);
}

int GLMeshSkinned::renderSurface(int surface) {
	const GLSurface &s = gl_surfaces[surface];
	if(s.num_vertex == 0) return 0;
	glDrawRangeElements(primitive,s.base_vertex,s.base_vertex + s.num_vertex,s.num_indices,indices_type,offset_pointer(s.indices_offset));
	return s.num_indices / 3;
}

// the instance's pose reaches the vertex program as a shader parameter
int GLMeshSkinned::renderSurface(int,int surface) {
	return renderSurface(surface);
}

/* Without the instancing extension the instance number goes through the
 * constant attribute 6.
 */
int GLMeshSkinned::renderInstancedSurface(int num,int surface) {
	const GLSurface &s = gl_surfaces[surface];
	if(s.num_vertex == 0) return 0;
	if(has_arb_draw_instanced) {
		glDrawElementsInstanced(primitive,s.num_indices,indices_type,offset_pointer(s.indices_offset),num);
	} else {
		for(int i = 0; i < num; i++) {
			// Location 6 has no array enabled in the vertex array object, so the program reads
			// this constant for the whole draw.
			glVertexAttrib1f(6,(float)i);
			glDrawRangeElements(primitive,s.base_vertex,s.base_vertex + s.num_vertex,s.num_indices,indices_type,offset_pointer(s.indices_offset));
		}
	}
	return num * s.num_indices / 3;
}

int GLMeshSkinned::getMemoryUsage() const {
	// Exactly 65536 vertices still count as 16-bit, since the highest index is then 65535.
	long long size = (num_vertex > MAX_SHORT_VERTEX) ? 4 : 2;
	long long ret = size * num_indices + (long long)num_vertex * VERTEX_SIZE;
	// The sum is made in 64 bits and capped, so a huge mesh can't report a negative size.
	return (ret > 0x7fffffff) ? 0x7fffffff : (int)ret;
}
