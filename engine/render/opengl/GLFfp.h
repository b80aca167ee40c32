/* GLFfp: the immediate-mode drawer of the OpenGL back end.
 *
 * Six small built-in programs stand in for the fixed pipeline (mode 0
 * texture times colour, 1 depth compare, 2 two-image blend, 3 colour only,
 * 4 texture raised to 1/2.2, 5 limited-range YUV texture); the transform
 * reaches them as four constant vertex attributes. Batches stream through a
 * vertex ring and an index ring, mapped without synchronisation and orphaned
 * on wrap, so a batch costs no allocation and no wait.
 *
 * GLExt makes the one instance with each context and deletes it before the
 * context goes; programs and buffers appear on first use.
 */

#ifndef __VELMORA_GL_FFP_H__
#define __VELMORA_GL_FFP_H__

#include "render/Ffp.h"
#include "render/opengl/GLTypes.h"

/*
 */
class GLFfp : public Ffp {
	public:
		GLFfp();
		~GLFfp() override;
		
		int isEnabled() const override;
		// a mode outside 0 to 5 binds the buffers but keeps the current program
		void enable(int mode) override;
		void disable() override;
		
		void setOrtho(int width,int height) override;
		void setTransform(const float *m) override;
		void getTransform(float *m) override;
		
		enum {
			NUM_MODES = 6,
			// rebased indices are 16-bit: the vertex ring restarts before a
			// batch would reach past this many vertices
			MAX_RING_VERTEX = 65536,
		};
		
		// ring state, for tests and statistics
		int getVertexRingCapacity() const;
		int getVertexRingOffset() const;
		int getIndexRingOffset() const;
		GLuint getProgram(int mode) const;
		
	protected:
		
		void render_lines(Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices) override;
		void render_triangles(Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices) override;
		void render_screen() override;
		
	private:
		
		GLuint create_shader(GLenum type,const char *src);
		void create_programs();
		void create_buffers();
		void set_layout();
		void send_transform();
		void render(GLenum primitive,Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices);
		
		int enabled;
		float transform[16];
		
		int programs_built;
		GLuint programs[NUM_MODES];
		
		int vertex_capacity;
		int vertex_offset;
		GLuint vertex_array;
		GLuint vertex_buffer;
		
		int indices_capacity;
		int indices_offset;
		GLuint indices_buffer;
		
		GLuint screen_vertex_array;
		GLuint screen_vertex_buffer;
};

#endif /* __VELMORA_GL_FFP_H__ */
