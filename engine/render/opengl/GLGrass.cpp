/* GLGrass: a buffer a cell, one shared quad index buffer.
 */

#include <stdint.h>

#include "base/Log.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLGrass.h"
#include "render/opengl/GLWrapper.h"

namespace {

const GLenum GRASS_WRITE_ONLY = 0x88B9;

const void *offset_pointer(size_t offset) {
	return (const void*)(uintptr_t)offset;
}

} // namespace

// These statics are shared by every instance: counter tracks live objects, num_indices the
// capacity of the one index buffer in indices, not bytes.
int GLGrass::counter = 0;
int GLGrass::num_indices = 0;
GLuint GLGrass::indices_vbo_id = 0;

/*
 */
GLGrass::GLGrass() {
	counter++;
}

GLGrass::~GLGrass() {
	// the cells give their buffers back while the back end still exists
	clear();
	if(--counter == 0) {
		if(indices_vbo_id && glIsBuffer(indices_vbo_id)) glDeleteBuffers(1,&indices_vbo_id);
		indices_vbo_id = 0;
		num_indices = 0;
	}
}

// the context is gone: its names are forgotten without a call
void GLGrass::destroy() {
	Grass::destroy();
	for(Hash<GLVertexBuffer>::Iterator it = buffers.begin(); it != buffers.end(); ++it) buffers.remove(it.getIndex());
	num_indices = 0;
	indices_vbo_id = 0;
}

int GLGrass::getMemoryUsage() const {
	int ret = 0;
	for(Hash<GLVertexBuffer>::Iterator it = buffers.begin(); it != buffers.end(); ++it) ret += it->num_vertex * 32;
	// Each instance reports an equal share of the shared buffer at two bytes an index: 600 indices
	// among three instances add 400 bytes to each.
	if(counter > 0) ret += 2 * num_indices / counter;
	return ret;
}

/*
 */
void GLGrass::grow_indices(int need,int &size,const char *message) {
	// Growing to twice the need, up to MAX_INDICES, spares a reallocation for each slightly larger
	// cell: a need of 600 allocates 1200. The shared buffer must already be bound, as
	// render_enable() does.
	int n = (2 * need <= MAX_INDICES) ? 2 * need : MAX_INDICES;
	size = n;
	glBufferData(GL_ELEMENT_ARRAY_BUFFER,(GLsizeiptr)n * 2,nullptr,GL_STATIC_DRAW);
	unsigned short *data = (unsigned short*)glMapBuffer(GL_ELEMENT_ARRAY_BUFFER,GRASS_WRITE_ONLY);
	if(data == nullptr) {
		Log::error("%s",message);
		return;
	}
	// Quad k becomes triangles (k, k+1, k+2) and (k+2, k+3, k), so the second quad writes 4, 5, 6,
	// 6, 7, 4.
	for(int i = 0, k = 0; i + 6 <= n; i += 6, k += 4) {
		data[i + 0] = (unsigned short)(k + 0);
		data[i + 1] = (unsigned short)(k + 1);
		data[i + 2] = (unsigned short)(k + 2);
		data[i + 3] = (unsigned short)(k + 2);
		data[i + 4] = (unsigned short)(k + 3);
		data[i + 5] = (unsigned short)(k + 0);
	}
	glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
}

/*
 */
int GLGrass::create_vertex_buffer(RenderVertex *vertices,int num) {
	GLuint buffer = 0;
	glGenBuffers(1,&buffer);
	glBindBuffer(GL_ARRAY_BUFFER,buffer);
	glBufferData(GL_ARRAY_BUFFER,(GLsizeiptr)num * 32,vertices,GL_STATIC_DRAW);
	glBindBuffer(GL_ARRAY_BUFFER,0);
	GLVertexBuffer record;
	record.num_vertex = num;
	record.buffer = buffer;
	return buffers.append(record);
}

void GLGrass::remove_vertex_buffer(int handle) {
	if(buffers.isUsed(handle) == 0) return;
	GLuint buffer = buffers[handle].buffer;
	if(buffer && glIsBuffer(buffer)) glDeleteBuffers(1,&buffer);
	buffers.remove(handle);
}

/*
 */
void GLGrass::render_enable() {
	if(indices_vbo_id == 0) {
		glGenBuffers(1,&indices_vbo_id);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_vbo_id);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER,0,nullptr,GL_STATIC_DRAW);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,0);
		// Zero capacity makes the first render_cell() with a whole quad allocate and fill the
		// buffer.
		num_indices = 0;
	}
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_vbo_id);
	for(int i = 0; i < 5; i++) glEnableVertexAttribArray(i);
}

void GLGrass::render_disable() {
	for(int i = 4; i >= 0; i--) glDisableVertexAttribArray(i);
}

int GLGrass::render_cell(const Cell &cell,const vec3 &camera) {
	int n = get_num_vertex(cell,camera);
	if(n <= 0 || buffers.isUsed(cell.vertex_buffer) == 0) return 0;
	// Integer division drops an incomplete quad: 10 vertices give 12 indices.
	int count = n / 4 * 6;
	// Sixteen-bit indices reach only vertices 0 to 65535, so a larger cell is cut off there.
	if(n > 65536) {
		n = 65536;
		count = MAX_INDICES;
	}
	if(num_indices < count) grow_indices(count,num_indices,"GLGrass::render(): can't map indices buffer");
	// Bind before setting the pointers, since each one captures the current array buffer. The
	// 32-byte vertex holds three floats, two floats, then three groups of four normalized bytes.
	glBindBuffer(GL_ARRAY_BUFFER,buffers[cell.vertex_buffer].buffer);
	glVertexAttribPointer(4,4,GL_UNSIGNED_BYTE,GL_TRUE,32,offset_pointer(28));
	glVertexAttribPointer(3,4,GL_UNSIGNED_BYTE,GL_TRUE,32,offset_pointer(24));
	glVertexAttribPointer(2,4,GL_UNSIGNED_BYTE,GL_TRUE,32,offset_pointer(20));
	glVertexAttribPointer(1,2,GL_FLOAT,GL_FALSE,32,offset_pointer(12));
	glVertexAttribPointer(0,3,GL_FLOAT,GL_FALSE,32,offset_pointer(0));
	// The null pointer means offset zero in the bound index buffer.
	glDrawRangeElements(GL_TRIANGLES,0,n,count,GL_UNSIGNED_SHORT,nullptr);
	// Four vertices make two triangles, so this is the triangle count for whole quads.
	return n / 2;
}
