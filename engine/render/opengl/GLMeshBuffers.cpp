/* GLMeshBuffers: vertex and index buffers of the meshes.
 */

#include "render/opengl/GLExt.h"
#include "render/opengl/GLMeshBuffers.h"
#include "render/opengl/GLWrapper.h"

// Makes the GL buffers of a mesh from arrays in memory and picks the index width by the vertex
// count. The binding class is a scope guard: it reads the caller's bindings when constructed and
// puts them back when destroyed, so set-up code in between can bind freely.
enum {
	// the largest vertex count that 16-bit indices reach
	MAX_SHORT_VERTEX = 65536,
};

/*
 */
int glMeshCreateBuffers(const void *vertex,int num_vertex,int vertex_size,const int *indices,int num_indices,GLuint &vertex_id,GLuint &indices_id,GLenum &indices_type) {
	glGenBuffers(1,&vertex_id);
	glBindBuffer(GL_ARRAY_BUFFER,vertex_id);
	glBufferData(GL_ARRAY_BUFFER,(GLsizeiptr)num_vertex * vertex_size,vertex,GL_STATIC_DRAW);
	glBindBuffer(GL_ARRAY_BUFFER,0);
	
	int index_size = 0;
	glGenBuffers(1,&indices_id);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_id);
	if(num_vertex > MAX_SHORT_VERTEX) {
		indices_type = GL_UNSIGNED_INT;
		index_size = 4;
		glBufferData(GL_ELEMENT_ARRAY_BUFFER,(GLsizeiptr)num_indices * 4,indices,GL_STATIC_DRAW);
	} else {
		indices_type = GL_UNSIGNED_SHORT;
		index_size = 2;
		unsigned short *shorts = new unsigned short[(num_indices > 0) ? num_indices : 1];
		// Narrowing loses nothing: with at most 65536 vertices the highest index is 65535.
		for(int i = 0; i < num_indices; i++) shorts[i] = (unsigned short)indices[i];
		glBufferData(GL_ELEMENT_ARRAY_BUFFER,(GLsizeiptr)num_indices * 2,shorts,GL_STATIC_DRAW);
		delete [] shorts;
	}
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,0);
	return index_size;
}

/*
 */
GLMeshBindings::GLMeshBindings() : vao(0), array(0), element(0) {
	dlglGetIntegerv(GL_VERTEX_ARRAY_BINDING,&vao);
	dlglGetIntegerv(GL_ARRAY_BUFFER_BINDING,&array);
	dlglGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING,&element);
}

GLMeshBindings::~GLMeshBindings() {
	// The vertex array comes first because the element binding is part of its state; in the other
	// order the element buffer would be attached to the wrong vertex array.
	glBindVertexArray((GLuint)vao);
	glBindBuffer(GL_ARRAY_BUFFER,(GLuint)array);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,(GLuint)element);
}
