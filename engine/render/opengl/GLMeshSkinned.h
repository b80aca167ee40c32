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
		virtual ~GLMeshSkinned();
		
		virtual void clear();
		virtual void destroy();
		virtual void flush();
		virtual void setTessellation(int mode);
		virtual int getTessellation() const;
		virtual void bind();
		virtual void unbind();
		virtual void enable();
		virtual void disable();
		virtual int renderSurface(int surface);
		virtual int renderSurface(int instance,int surface);
		// the first argument is the number of instances drawn
		virtual int renderInstancedSurface(int num,int surface);
		virtual int getMemoryUsage() const;
		
		// whether the driver draws instances itself; tests clear it to reach
		// the loop of single draws
		static int initialized;
		static int has_arb_draw_instanced;
		
	protected:
		virtual void create_surface(Surface *s);
		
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
