/* GLTerrain: terrain surfaces in buffer objects, strips through one ring.
 *
 * Vertex buffers given back by the terrain stay for up to 32 updates and
 * are taken over by a new buffer of the same vertex count. Strips of every
 * terrain go through one shared staging array and one 4 MiB index ring
 * written unsynchronised and invalidated when it wraps.
 */

#ifndef __VELMORA_GL_TERRAIN_H__
#define __VELMORA_GL_TERRAIN_H__

#include "base/Hash.h"
#include "render/opengl/GLTypes.h"
#include "terrain/Terrain.h"

/*
 */
class VELMORA_API GLTerrain : public Terrain {
	public:
		GLTerrain();
		explicit GLTerrain(const char *name);
		GLTerrain(int size_x,int size_y,float step,float height);
		GLTerrain(const Image &image,float step,float height);
		~GLTerrain() override;
		
		void clear() override;
		void update() override;
		void destroy() override;
		int getMemoryUsage() const override;
		
		struct GLVertexBuffer {
			GLVertexBuffer() : num_vertices(0), buffer(0), used(0), frame(0) { }
			int num_vertices;
			GLuint buffer;
			int used;
			int frame;
		};
		
		const Hash<GLVertexBuffer> &getBuffers() const { return buffers; }
		int getNumBuffers() const;
		
		static int getCounter() { return counter; }
		static GLuint getIndicesBuffer() { return indices_vbo_id; }
		static int getIndicesOffset() { return indices_offset; }
		static int getIndicesSize() { return num_indices; }
		
	protected:
		int create_vertex_buffer(RenderVertex *vertices,int num_vertices) override;
		void remove_vertex_buffer(int id) override;
		void render_enable() override;
		void render_disable() override;
		int *render_begin(int id) override;
		void render_end(int id,int num_indices) override;
		
	private:
		void init();
		void free_buffers();
		
		Hash<GLVertexBuffer> buffers;
		
		static int counter;
		static int *indices;
		static GLuint indices_vbo_id;
		static int num_indices;
		static int indices_offset;
};

#endif /* __VELMORA_GL_TERRAIN_H__ */
