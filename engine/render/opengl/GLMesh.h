/* GLMesh: the static mesh on the graphics device.
 *
 * One vertex buffer, one index buffer and one vertex array object hold all
 * surfaces one after the other; light passes draw only the triangles near a
 * sphere from small index buffers cached per surface and key.
 */

#ifndef __VELMORA_GL_MESH_H__
#define __VELMORA_GL_MESH_H__

#include "base/Map.h"
#include "base/Vector.h"
#include "mesh/Mesh.h"
#include "render/opengl/GLTypes.h"

/*
 */
class GLMesh : public Mesh {
	public:
		GLMesh();
		explicit GLMesh(const char *name);
		~GLMesh() override;
		
		void clear() override;
		void destroy() override;
		void flush() override;
		void setTessellation(int mode) override;
		int getTessellation() const override;
		void bind() override;
		void unbind() override;
		void enable() override;
		void disable() override;
		int renderSurface(int surface) override;
		int renderSurface(int key,const BoundSphere &bs,int surface) override;
		int renderInstancedSurface(int num,int surface) override;
		int renderInstancedSurface(int num,int key,const BoundSphere &bs,int surface) override;
		int isEmptyRenderSurface(int key,const BoundSphere &bs,int surface) override;
		int getMemoryUsage() const override;
		
		// whether the driver draws instances itself; tests clear it to reach
		// the loop of single draws
		static int initialized;
		static int has_arb_draw_instanced;
		
	protected:
		void create_surface(Surface *s) override;
		
	private:
		
		struct GLBoundSphere {
			GLBoundSphere() : num_indices(0), indices_id(0) { }
			BoundSphere bs;
			int num_indices;
			GLuint indices_id;
		};
		
		struct GLSurface {
			Surface *surface;
			int num_vertex;
			int base_vertex;
			int num_indices;
			int indices_offset;
			Map<int,GLBoundSphere> *spheres;
		};
		
		void create_mesh();
		GLBoundSphere &create_sphere(int key,const BoundSphere &bs,int surface);
		void bind_indices(GLuint id);
		void draw(const GLSurface &s,int num_indices,GLuint indices_id,size_t offset,int num);
		void forget();
		
		GLenum primitive;
		int num_vertex;
		GLuint vao_id;
		GLuint vertex_id;
		int num_indices;
		GLuint indices_id;
		GLenum indices_type;
		GLuint bound_indices_id;
		Vector<GLSurface,short> gl_surfaces;
};

#endif /* __VELMORA_GL_MESH_H__ */
