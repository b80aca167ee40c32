/* GLMeshSkinned: the skinned mesh on the graphics device, skinned by the
 * material's vertex program.
 *
 * The bind-pose vertices with their bone numbers and weights are uploaded
 * once; each draw follows the bone transforms its caller set as a shader
 * parameter.
 */

#ifndef __VELMORA_GL_MESH_SKINNED_H__
#define __VELMORA_GL_MESH_SKINNED_H__

#include "base/Vector.h"
#include "mesh/MeshSkinned.h"
#include "render/opengl/GLTypes.h"

/*
 */
class GLMeshSkinned : public MeshSkinned {
	public:
		GLMeshSkinned();
		explicit GLMeshSkinned(const char *name);
		~GLMeshSkinned() override;
		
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
		int renderSurface(int instance,int surface) override;
		// the first argument is the number of instances drawn
		int renderInstancedSurface(int num,int surface) override;
		int getMemoryUsage() const override;
		
		// whether the driver draws instances itself; tests clear it to reach
		// the loop of single draws
		static int initialized;
		static int has_arb_draw_instanced;
		
	protected:
		void create_surface(Surface *s) override;
		
	private:
		struct GLSurface {
			Surface *surface;
			int num_vertex;
			int base_vertex;
			int num_indices;
			int indices_offset;
		};
		
		void create_mesh();
		void forget();
		
		GLenum primitive;
		int num_vertex;
		GLuint vao_id;
		GLuint vertex_id;
		int num_indices;
		GLuint indices_id;
		GLenum indices_type;
		Vector<GLSurface,short> gl_surfaces;
};

#endif /* __VELMORA_GL_MESH_SKINNED_H__ */
