/* GLTerrain: vertex buffers by surface, one index ring for every terrain.
 */

#include <stdint.h>
#include <string.h>

#include "base/Log.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLTerrain.h"
#include "render/opengl/GLWrapper.h"

namespace {

const GLenum TERRAIN_TRIANGLE_STRIP = 0x0005;
// A strip is built in the staging array and copied into the ring. The ring holds four full staging
// arrays, so a strip that wraps to the start fits there.
const int STAGING_INDICES = 262144;
const int RING_INDICES = 1048576;

// With a buffer bound, OpenGL reads the pointer argument as a byte offset into it.
const void *offset_pointer(size_t offset) {
	return (const void*)(uintptr_t)offset;
}

} // namespace

// Live terrains of this class; the staging array and the ring below are shared by them and go with
// the last one.
int GLTerrain::counter = 0;
int *GLTerrain::indices = nullptr;
GLuint GLTerrain::indices_vbo_id = 0;
int GLTerrain::num_indices = 0;
int GLTerrain::indices_offset = 0;

/*
 */
GLTerrain::GLTerrain() : Terrain() {
	counter++;
}

GLTerrain::GLTerrain(const char *name) : Terrain(name) {
	counter++;
}

GLTerrain::GLTerrain(int size_x,int size_y,float step,float height) : Terrain(size_x,size_y,step,height) {
	counter++;
}

GLTerrain::GLTerrain(const Image &image,float step,float height) : Terrain(image,step,height) {
	counter++;
}

GLTerrain::~GLTerrain() {
	clear();
	if(--counter == 0) {
		if(indices_vbo_id && glIsBuffer(indices_vbo_id)) glDeleteBuffers(1,&indices_vbo_id);
		delete [] indices;
		indices = nullptr;
		indices_vbo_id = 0;
		num_indices = 0;
		indices_offset = 0;
	}
}

/*
 */
void GLTerrain::free_buffers() {
	for(Hash<GLVertexBuffer>::Iterator it = buffers.begin(); it != buffers.end(); ++it) {
		if(it->buffer && glIsBuffer(it->buffer)) glDeleteBuffers(1,&it->buffer);
		buffers.remove(it.getIndex());
	}
}

void GLTerrain::clear() {
	// The base goes first, while the records still exist for buffers it may give back.
	Terrain::clear();
	free_buffers();
}

// buffers given back more than 32 updates ago go
void GLTerrain::update() {
	Terrain::update();
	int frame = getFrame();
	for(Hash<GLVertexBuffer>::Iterator it = buffers.begin(); it != buffers.end(); ++it) {
		// A buffer given back at frame 100 stays reusable through frame 132 and is deleted at 133.
		if(it->used || frame - it->frame <= 32) continue;
		if(it->buffer && glIsBuffer(it->buffer)) glDeleteBuffers(1,&it->buffer);
		buffers.remove(it.getIndex());
	}
}

// the context is gone: its names are forgotten without a call
void GLTerrain::destroy() {
	Terrain::destroy();
	for(Hash<GLVertexBuffer>::Iterator it = buffers.begin(); it != buffers.end(); ++it) buffers.remove(it.getIndex());
	num_indices = 0;
	indices_offset = 0;
	// A zero name makes the next render_enable create a new ring; the staging array is plain
	// memory and stays.
	indices_vbo_id = 0;
}

int GLTerrain::getNumBuffers() const {
	int ret = 0;
	for(Hash<GLVertexBuffer>::Iterator it = buffers.begin(); it != buffers.end(); ++it) ret++;
	return ret;
}

int GLTerrain::getMemoryUsage() const {
	int ret = 0;
	for(Hash<GLVertexBuffer>::Iterator it = buffers.begin(); it != buffers.end(); ++it) ret += it->num_vertices * 16;
	if(indices_vbo_id && counter > 0) ret += STAGING_INDICES * 4 / counter;
	return ret;
}

/*
 */
int GLTerrain::create_vertex_buffer(RenderVertex *vertices,int num) {
	unsigned short *values = (unsigned short*)vertices;
	// Shifts unsigned 16-bit values into the signed range that GL_SHORT reads: 0 becomes -32768,
	// 0x8000 becomes 0 and 0xffff becomes 32767. This happens in place, so the caller's array is
	// changed.
	for(int i = 0; i < num * 8; i++) values[i] = (unsigned short)(values[i] - 0x8000);
	GLuint buffer = 0;
	for(Hash<GLVertexBuffer>::Iterator it = buffers.begin(); it != buffers.end(); ++it) {
		// Only a spare buffer of exactly the same vertex count is reused. Its record is dropped
		// and appended again below, so the caller must keep the returned id.
		if(it->used == 0 && it->num_vertices == num) {
			buffer = it->buffer;
			buffers.remove(it.getIndex());
			break;
		}
	}
	if(buffer == 0) glGenBuffers(1,&buffer);
	glBindBuffer(GL_ARRAY_BUFFER,buffer);
	glBufferData(GL_ARRAY_BUFFER,(GLsizeiptr)num * 16,vertices,GL_STATIC_DRAW);
	glBindBuffer(GL_ARRAY_BUFFER,0);
	GLVertexBuffer record;
	record.num_vertices = num;
	record.buffer = buffer;
	record.used = 1;
	record.frame = 0;
	return buffers.append(record);
}

void GLTerrain::remove_vertex_buffer(int id) {
	if(buffers.isUsed(id) == 0) return;
	GLVertexBuffer &record = buffers[id];
	// The OpenGL buffer survives here, for create_vertex_buffer to reuse until update retires it.
	record.used = 0;
	record.frame = getFrame();
}

/*
 */
void GLTerrain::render_enable() {
	if(indices == nullptr) indices = new int[STAGING_INDICES];
	if(indices_vbo_id == 0) {
		glGenBuffers(1,&indices_vbo_id);
		indices_offset = 0;
		num_indices = RING_INDICES;
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_vbo_id);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER,(GLsizeiptr)RING_INDICES * 4,nullptr,GL_STREAM_DRAW);
	}
	// render_end maps and draws through this binding without setting it again.
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_vbo_id);
	glEnableVertexAttribArray(0);
	glEnableVertexAttribArray(1);
}

void GLTerrain::render_disable() {
	glDisableVertexAttribArray(1);
	glDisableVertexAttribArray(0);
}

int *GLTerrain::render_begin(int) {
	// Every terrain fills this same array, so a strip must reach render_end before the next is
	// begun. It is null until the first render_enable.
	return indices;
}

/* The strip goes behind the last one in the ring, or to its start with the
 * whole ring invalidated.
 */
void GLTerrain::render_end(int id,int count) {
	if(count <= 0 || buffers.isUsed(id) == 0) return;
	if(count > STAGING_INDICES) count = STAGING_INDICES;
	glBindBuffer(GL_ARRAY_BUFFER,buffers[id].buffer);
	// The pointers capture the array buffer bound above. Values are not normalized, so the shader
	// sees -32768 to 32767.
	glVertexAttribPointer(0,4,GL_SHORT,GL_FALSE,16,offset_pointer(0));
	glVertexAttribPointer(1,4,GL_SHORT,GL_FALSE,16,offset_pointer(8));
	// Nothing has been written behind the offset since the last wrap, so no pending draw reads
	// that range and the map need not wait.
	GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
	// At offset 1000000, 48576 indices still fit exactly, while 50000 would end at 1050000 and
	// wrap to 0.
	if(indices_offset + count > num_indices) {
		indices_offset = 0;
		access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
	}
	void *data = glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER,(GLintptr)indices_offset * 4,(GLsizeiptr)count * 4,access);
	if(data == nullptr) {
		Log::error("GLTerrain::render_end(): can't map indices buffer\n");
		return;
	}
	memcpy(data,indices,(size_t)count * 4);
	// The buffer has to be unmapped before the draw can read from it.
	glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
	dlglDrawElements(TERRAIN_TRIANGLE_STRIP,count,GL_UNSIGNED_INT,offset_pointer((size_t)indices_offset * 4));
	indices_offset += count;
}
