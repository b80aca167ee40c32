/* GLParticles: particle quads streamed through one vertex ring.
 *
 * Every particle system writes its vertices behind the previous one in a
 * ring shared by all of them, unsynchronised, and wraps with invalidation;
 * the ring grows when one system needs more than half of it. One 16-bit quad
 * index buffer serves every draw: large systems go in chunks of 65536
 * vertices with the vertex pointers moved along the ring.
 */

#ifndef __VELMORA_GL_PARTICLES_H__
#define __VELMORA_GL_PARTICLES_H__

#include "render/opengl/GLTypes.h"
#include "terrain/Particles.h"

/*
 */
class VELMORA_API GLParticles : public Particles {
	public:
		GLParticles();
		~GLParticles() override;
		
		void destroy() override;
		int render(const mat4 &modelview,const vec3 &camera) override;
		int getMemoryUsage() const override;
		
		static int getCounter() { return counter; }
		static GLuint getVertexBuffer() { return vertex_vbo_id; }
		static int getVertexSize() { return num_vertex; }
		static int getVertexOffset() { return vertex_offset; }
		static GLuint getIndicesBuffer() { return indices_vbo_id; }
		static int getIndicesSize() { return num_indices; }
		
	private:
		static int counter;
		static GLuint vertex_vbo_id;
		static int num_vertex;
		static int vertex_offset;
		static GLuint indices_vbo_id;
		static int num_indices;
};

#endif /* __VELMORA_GL_PARTICLES_H__ */
