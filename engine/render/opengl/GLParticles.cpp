/* GLParticles: the shared vertex ring and quad indices.
 */

#include <stdint.h>

#include "base/Log.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLGrass.h"
#include "render/opengl/GLParticles.h"
#include "render/opengl/GLWrapper.h"

namespace {

const void *offset_pointer(size_t offset) {
	return (const void*)(uintptr_t)offset;
}

// 16-bit indices reach this many vertices. It is a multiple of 4, so no quad is split between two
// chunks.
const int MAX_CHUNK = 65536;

} // namespace

// The counter and both buffers belong to all particle systems together; the last destructor
// deletes the buffers.
int GLParticles::counter = 0;
GLuint GLParticles::vertex_vbo_id = 0;
int GLParticles::num_vertex = 0;
int GLParticles::vertex_offset = 0;
GLuint GLParticles::indices_vbo_id = 0;
int GLParticles::num_indices = 0;

/*
 */
GLParticles::GLParticles() {
	counter++;
}

GLParticles::~GLParticles() {
	if(--counter == 0) {
		if(vertex_vbo_id && glIsBuffer(vertex_vbo_id)) glDeleteBuffers(1,&vertex_vbo_id);
		if(indices_vbo_id && glIsBuffer(indices_vbo_id)) glDeleteBuffers(1,&indices_vbo_id);
		vertex_vbo_id = 0;
		num_vertex = 0;
		vertex_offset = 0;
		indices_vbo_id = 0;
		num_indices = 0;
	}
}

// the context is gone: every system forgets the shared buffers at once
void GLParticles::destroy() {
	// A zero vertex_vbo_id makes the next render() of any system generate both buffers again.
	num_vertex = 0;
	vertex_offset = 0;
	vertex_vbo_id = 0;
	num_indices = 0;
	indices_vbo_id = 0;
}

int GLParticles::getMemoryUsage() const {
	if(counter <= 0) return 0;
	unsigned int c = (unsigned int)counter;
	// Each system reports an equal share of the shared buffers: 2 bytes an index and 16 a vertex,
	// divided by the number of systems.
	return (int)((2u * (unsigned int)num_indices) / c + (16u * (unsigned int)num_vertex) / c);
}

/*
 */
int GLParticles::render(const mat4 &modelview,const vec3 &camera) {
	int P = getNumParticles();
	if(P <= 0) return 0;
	int V = 4 * P;
	
	if(vertex_vbo_id == 0) {
		glGenBuffers(1,&vertex_vbo_id);
		glBindBuffer(GL_ARRAY_BUFFER,vertex_vbo_id);
		glBufferData(GL_ARRAY_BUFFER,0,nullptr,GL_STREAM_DRAW);
		glBindBuffer(GL_ARRAY_BUFFER,0);
		glGenBuffers(1,&indices_vbo_id);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_vbo_id);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER,0,nullptr,GL_STATIC_DRAW);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,0);
		num_vertex = 0;
		vertex_offset = 0;
		num_indices = 0;
	}
	glBindBuffer(GL_ARRAY_BUFFER,vertex_vbo_id);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_vbo_id);
	
	// 1000 particles need V = 4000 vertices; a ring below 8000 is reallocated to 16000, and
	// writing starts again at 0.
	if(num_vertex < 2 * V) {
		num_vertex = 4 * V;
		glBufferData(GL_ARRAY_BUFFER,(GLsizeiptr)num_vertex * 16,nullptr,GL_STREAM_DRAW);
		vertex_offset = 0;
	}
	
	GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
	// Unsynchronised writes rely on landing behind the vertices of earlier draws. On a wrap that
	// no longer holds, so the old contents are invalidated instead.
	if(vertex_offset + V > num_vertex) {
		vertex_offset = 0;
		access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
	}
	RenderVertex *vertices = (RenderVertex*)glMapBufferRange(GL_ARRAY_BUFFER,(GLintptr)vertex_offset * 16,(GLsizeiptr)V * 16,access);
	if(vertices) {
		create_particles(vertices,modelview,camera);
		glUnmapBuffer(GL_ARRAY_BUFFER);
	} else {
		Log::error("GLParticles::render(): can't map vertices buffer\n");
	}
	
	int I = 6 * P;
	if(num_indices < I && num_indices != GLGrass::MAX_INDICES) GLGrass::grow_indices(I,num_indices,"GLParticles::render(): can't map indices buffer");
	
	glEnableVertexAttribArray(0);
	glEnableVertexAttribArray(1);
	// Every chunk reuses the indices from 0, so the pointers move instead. 20000 particles make
	// 80000 vertices: one draw of 65536, then one of 14464 with 21696 indices.
	for(int left = V; left > 0;) {
		int c = (left > MAX_CHUNK) ? MAX_CHUNK : left;
		glVertexAttribPointer(1,4,GL_UNSIGNED_BYTE,GL_TRUE,16,offset_pointer((size_t)vertex_offset * 16 + 12));
		glVertexAttribPointer(0,3,GL_FLOAT,GL_FALSE,16,offset_pointer((size_t)vertex_offset * 16));
		glDrawRangeElements(GL_TRIANGLES,0,c,c / 4 * 6,GL_UNSIGNED_SHORT,nullptr);
		// After the last chunk the offset stands just behind this system's vertices, where the
		// next render() writes.
		vertex_offset += c;
		left -= c;
	}
	glDisableVertexAttribArray(1);
	glDisableVertexAttribArray(0);
	
	return 2 * P;
}
