/* GLMeshDynamic: whole and streamed uploads, draws from the last upload.
 */

#include <stdint.h>
#include <string.h>

#include "base/Log.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLMeshDynamic.h"
#include "render/opengl/GLWrapper.h"

// Uploads vertices and 16-bit indices that change at run time and draws from the latest upload.
// bind() makes the buffers if needed and binds them, flushSurface() copies the data in, and the
// draw methods point the attributes at that copy through prepare(). Both uploads and draws work on
// the bound buffers, so bind() comes first, and enable() has to switch the attribute arrays on
// before a draw. In dynamic mode each buffer is a ring whose offset, last size and capacity are
// kept between uploads.
int GLMeshDynamic::initialized = 0;
int GLMeshDynamic::has_arb_draw_instanced = 0;

// buffer offsets travel as pointers
static const void *offset_pointer(size_t offset) {
	return (const void*)(uintptr_t)offset;
}

/*
 */
GLMeshDynamic::GLMeshDynamic(int mode) : MeshDynamic(mode), primitive(GL_TRIANGLES), vertex_capacity(0), vertex_last(0), vertex_offset(0), vertex_id(0),
	indices_capacity(0), indices_last(0), indices_offset(0), indices_id(0) {
	
}

GLMeshDynamic::GLMeshDynamic(int mode,const Attribute *attributes,int num) : MeshDynamic(mode,attributes,num), primitive(GL_TRIANGLES), vertex_capacity(0), vertex_last(0),
	vertex_offset(0), vertex_id(0), indices_capacity(0), indices_last(0), indices_offset(0), indices_id(0) {
	
}

GLMeshDynamic::~GLMeshDynamic() {
	if(vertex_id && glIsBuffer(vertex_id)) glDeleteBuffers(1,&vertex_id);
	if(indices_id && glIsBuffer(indices_id)) glDeleteBuffers(1,&indices_id);
}

// the context is gone: the next bind makes new buffers, the next draw uploads
void GLMeshDynamic::destroy() {
	// The zero capacities make prepare() upload again, and the zero offsets start both rings
	// afresh. No buffer is deleted, since the names went with the context.
	vertex_capacity = 0;
	vertex_last = 0;
	vertex_offset = 0;
	vertex_id = 0;
	indices_capacity = 0;
	indices_last = 0;
	indices_offset = 0;
	indices_id = 0;
}

void GLMeshDynamic::setTessellation(int mode) {
	primitive = (mode) ? GL_PATCHES : GL_TRIANGLES;
}

int GLMeshDynamic::getTessellation() const {
	return (primitive == GL_PATCHES);
}

/*
 */
void GLMeshDynamic::bind() {
	// The driver is asked once for all meshes, so a value set in has_arb_draw_instanced afterwards
	// is not overwritten by later binds.
	if(initialized == 0) {
		has_arb_draw_instanced = GLExt::hasDrawInstanced();
		initialized = 1;
	}
	int mode = getMode();
	if(vertex_id == 0) {
		glGenBuffers(1,&vertex_id);
		glBindBuffer(GL_ARRAY_BUFFER,vertex_id);
		// The store starts empty; flushSurface() gives it its size once the amount of data is
		// known.
		if(mode == MODE_STATIC) glBufferData(GL_ARRAY_BUFFER,0,nullptr,GL_STATIC_DRAW);
		else if(mode == MODE_DYNAMIC) glBufferData(GL_ARRAY_BUFFER,0,nullptr,GL_STREAM_DRAW);
		glBindBuffer(GL_ARRAY_BUFFER,0);
	}
	if(indices_id == 0) {
		glGenBuffers(1,&indices_id);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_id);
		if(mode == MODE_STATIC) glBufferData(GL_ELEMENT_ARRAY_BUFFER,0,nullptr,GL_STATIC_DRAW);
		else if(mode == MODE_DYNAMIC) glBufferData(GL_ELEMENT_ARRAY_BUFFER,0,nullptr,GL_STREAM_DRAW);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,0);
	}
	glBindBuffer(GL_ARRAY_BUFFER,vertex_id);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_id);
}

void GLMeshDynamic::unbind() {
	
}

void GLMeshDynamic::enable() {
	// There is no vertex array object here, so the arrays are switched on and off around the
	// draws. Their pointers are set by set_pointers() at each draw.
	for(int i = 0; i < getNumVertexAttributes(); i++) glEnableVertexAttribArray(i);
}

void GLMeshDynamic::disable() {
	for(int i = getNumVertexAttributes() - 1; i >= 0; i--) glDisableVertexAttribArray(i);
}

/* Streamed uploads go behind the previous one without a wait; at the end of
 * the ring the buffer is invalidated instead.
 */
void GLMeshDynamic::flushSurface() {
	// The vertex size is in bytes, but index counts, offsets and capacities are in indices and are
	// doubled wherever GL needs bytes.
	int size = getNumVertex() * getVertexSize();
	int num = getNumIndices();
	if(size == 0 || num == 0) return;
	int mode = getMode();
	
	if(mode == MODE_STATIC) {
		// Static data replaces the whole store, so the offsets stay 0.
		vertex_capacity = size;
		indices_capacity = num;
		glBufferData(GL_ARRAY_BUFFER,size,getVertex(),GL_STATIC_DRAW);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER,(GLsizeiptr)num * 2,getIndices(),GL_STATIC_DRAW);
		return;
	}
	if(mode != MODE_DYNAMIC) return;
	
	// Steps past the previous upload, which the GPU may still be reading.
	vertex_offset += vertex_last;
	vertex_last = size;
	// Room for four uploads is made once fewer than two would fit. With uploads of 100 bytes the
	// capacity is 400 and the offsets run 0, 100, 200, 300; growth to 250 bytes reallocates to
	// 1000 and starts again at 0.
	if(vertex_capacity < size * 2) {
		vertex_capacity = size * 4;
		glBufferData(GL_ARRAY_BUFFER,vertex_capacity,nullptr,GL_STREAM_DRAW);
		vertex_offset = 0;
	}
	// Without synchronization GL does not wait for draws in progress; this works because the range
	// written lies behind the data those draws use.
	GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
	if(vertex_offset + size > vertex_capacity) {
		vertex_offset = 0;
		// Going back to the start would overwrite data that may still be in use, so the old
		// contents are given up and the driver can supply fresh storage. In the example above this
		// happens at the fifth upload, where 400 + 100 exceeds 400.
		access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
	}
	void *data = glMapBufferRange(GL_ARRAY_BUFFER,vertex_offset,size,access);
	if(data) {
		memcpy(data,getVertex(),size);
		glUnmapBuffer(GL_ARRAY_BUFFER);
	} else {
		Log::error("GLMeshDynamic::flushSurface(): can't map vertices buffer\n");
	}
	
	// The index ring moves on its own and can wrap at a different upload than the vertex ring.
	// With 6 indices per upload it holds 24, and the second upload starts at index 6, byte 12.
	indices_offset += indices_last;
	indices_last = num;
	if(indices_capacity < num * 2) {
		indices_capacity = num * 4;
		glBufferData(GL_ELEMENT_ARRAY_BUFFER,(GLsizeiptr)indices_capacity * 2,nullptr,GL_STREAM_DRAW);
		indices_offset = 0;
	}
	access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
	if(indices_offset + num > indices_capacity) {
		indices_offset = 0;
		access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
	}
	data = glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER,(GLintptr)indices_offset * 2,(GLsizeiptr)num * 2,access);
	if(data) {
		memcpy(data,getIndices(),(size_t)num * 2);
		glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
	} else {
		Log::error("GLMeshDynamic::flushSurface(): can't map indices buffer\n");
	}
}

/*
 */
void GLMeshDynamic::set_pointers() {
	const Attribute *attributes = getVertexAttributes();
	int stride = getVertexSize();
	for(int i = getNumVertexAttributes() - 1; i >= 0; i--) {
		const Attribute &a = attributes[i];
		// Adding the ring offset here lets the indices count from 0 in every upload. An attribute
		// at byte 12 of the vertex, with the upload at 3200, is read from 3212.
		size_t pointer = (size_t)a.offset + (size_t)vertex_offset;
		switch(a.type) {
			case TYPE_FLOAT: glVertexAttribPointer(i,a.size,GL_FLOAT,0,stride,offset_pointer(pointer)); break;
			case TYPE_HALF: glVertexAttribPointer(i,a.size,GL_HALF_FLOAT,0,stride,offset_pointer(pointer)); break;
			// Bytes are normalized, so the shader sees 255 as 1.0.
			case TYPE_UCHAR: glVertexAttribPointer(i,a.size,GL_UNSIGNED_BYTE,1,stride,offset_pointer(pointer)); break;
		}
	}
}

// 0 when there is nothing to draw; a mesh never uploaded uploads first
int GLMeshDynamic::prepare() {
	if(getNumVertex() * getVertexSize() == 0 || getNumIndices() == 0) return 0;
	// Zero capacity means no upload since construction or destroy(). Later changes to the data are
	// not noticed here and need a call to flushSurface().
	if(vertex_capacity == 0 || indices_capacity == 0) flushSurface();
	set_pointers();
	return 1;
}

int GLMeshDynamic::renderSurface() {
	return renderSurface(0,getNumIndices());
}

int GLMeshDynamic::renderInstancedSurface(int num) {
	return renderInstancedSurface(0,getNumIndices(),num);
}

int GLMeshDynamic::renderSurface(int begin,int end) {
	if(prepare() == 0) return 0;
	// The range runs from begin up to but not including end, in indices of this mesh. With begin
	// 30 and the upload at index 600 the draw starts at byte 1260.
	glDrawRangeElements(primitive,0,getNumVertex(),end - begin,GL_UNSIGNED_SHORT,offset_pointer((size_t)(begin + indices_offset) * 2));
	return (end - begin) / 3;
}

/* Without the instancing extension the instance number goes through the
 * location after the last attribute.
 */
int GLMeshDynamic::renderInstancedSurface(int begin,int end,int num) {
	if(prepare() == 0) return 0;
	const void *offset = offset_pointer((size_t)(begin + indices_offset) * 2);
	if(has_arb_draw_instanced) {
		glDrawElementsInstanced(primitive,end - begin,GL_UNSIGNED_SHORT,offset,num);
	} else {
		for(int i = 0; i < num; i++) {
			// This location lies past those that enable() switches on, so the constant value is
			// used for the whole draw.
			glVertexAttrib1f(getNumVertexAttributes(),(float)i);
			glDrawRangeElements(primitive,0,getNumVertex(),end - begin,GL_UNSIGNED_SHORT,offset);
		}
	}
	return num * (end - begin) / 3;
}

int GLMeshDynamic::getMemoryUsage() const {
	// Counts the allocated stores, so a dynamic mesh reports its full rings and not just the last
	// upload.
	long long size = (long long)vertex_capacity + 2LL * indices_capacity;
	return (size > 0x7fffffff) ? 0x7fffffff : (int)size;
}
