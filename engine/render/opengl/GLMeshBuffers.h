/* GLMeshBuffers: the vertex and index buffers the static and skinned meshes
 * share the making of.
 */

#ifndef __VELMORA_GL_MESH_BUFFERS_H__
#define __VELMORA_GL_MESH_BUFFERS_H__

#include "render/opengl/GLTypes.h"

/* Uploads num_vertex vertices of vertex_size bytes and the indices into new
 * buffers, 16-bit indices while every vertex can be reached with them.
 * Returns the size in bytes of one index, which turns index counts into
 * buffer offsets.
 */
int glMeshCreateBuffers(const void *vertex,int num_vertex,int vertex_size,const int *indices,int num_indices,GLuint &vertex_id,GLuint &indices_id,GLenum &indices_type);

/* Lays the surfaces one after the other in the shared buffers: counts,
 * first vertex and first index of each from the mesh's own surfaces.
 */
template <class GLSurfaces,class Surfaces>
void glMeshLayoutSurfaces(GLSurfaces &gl_surfaces,const Surfaces &surfaces,int &num_vertex,int &num_indices) {
	num_vertex = 0;
	num_indices = 0;
	for(int i = 0; i < gl_surfaces.size(); i++) {
		auto &s = gl_surfaces[i];
		s.num_vertex = surfaces[i].num_vertex;
		s.num_indices = surfaces[i].num_triangles * 3;
		s.base_vertex = num_vertex;
		s.indices_offset = num_indices;
		num_vertex += s.num_vertex;
		num_indices += s.num_indices;
	}
}

/* Keeps the vertex array and buffer bindings the caller had across a mesh's
 * set-up, which binds its own.
 */
class GLMeshBindings {
	public:
		GLMeshBindings();
		~GLMeshBindings();
		
	private:
		GLint vao;
		GLint array;
		GLint element;
};

#endif /* __VELMORA_GL_MESH_BUFFERS_H__ */
