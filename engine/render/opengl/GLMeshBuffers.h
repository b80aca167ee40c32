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

#endif /* __VELMORA_GL_MESH_BUFFERS_H__ */
