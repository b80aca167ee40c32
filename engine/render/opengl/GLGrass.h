/* GLGrass: grass cells in static buffer objects, drawn as quads.
 *
 * Each generated cell gets a buffer of its own; every grass field shares one
 * 16-bit quad index buffer that only grows, up to the 65536 vertices such
 * indices can reach.
 */

#ifndef __VELMORA_GL_GRASS_H__
#define __VELMORA_GL_GRASS_H__

#include "base/Hash.h"
#include "render/opengl/GLTypes.h"
#include "terrain/Grass.h"

/*
 */
class VELMORA_API GLGrass : public Grass {
	public:
		GLGrass();
		~GLGrass() override;
		
		void destroy() override;
		int getMemoryUsage() const override;
		
		struct GLVertexBuffer {
			GLVertexBuffer() : num_vertex(0), buffer(0) { }
			int num_vertex;
			GLuint buffer;
		};
		
		const Hash<GLVertexBuffer> &getBuffers() const { return buffers; }
		
		static int getCounter() { return counter; }
		static GLuint getIndicesBuffer() { return indices_vbo_id; }
		static int getIndicesSize() { return num_indices; }
		
		enum {
			MAX_INDICES = 98304,
		};
		
		// quad k, k+1, k+2, k+2, k+3, k into the bound element buffer, doubled up to the limit
		static void grow_indices(int need,int &size,const char *message);
		
	protected:
		int create_vertex_buffer(RenderVertex *vertices,int num_vertex) override;
		void remove_vertex_buffer(int handle) override;
		void render_enable() override;
		void render_disable() override;
		int render_cell(const Cell &cell,const vec3 &camera) override;
		
	private:
		Hash<GLVertexBuffer> buffers;
		
		static int counter;
		static int num_indices;
		static GLuint indices_vbo_id;
};

#endif /* __VELMORA_GL_GRASS_H__ */
