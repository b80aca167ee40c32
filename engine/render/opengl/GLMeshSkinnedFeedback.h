/* GLMeshSkinnedFeedback: skinned meshes skinned on the device by transform
 * feedback.
 *
 * Once per frame and instance a built-in vertex program writes the deformed
 * vertices into a slot of a feedback buffer; the drawing passes read them as
 * plain static vertices, so materials need no skinning code. Each surface
 * keeps its buffers of 16 slots; a slot holds one instance for one frame.
 */

#ifndef __VELMORA_GL_MESH_SKINNED_FEEDBACK_H__
#define __VELMORA_GL_MESH_SKINNED_FEEDBACK_H__

#include "base/Map.h"
#include "base/Vector.h"
#include "mesh/MeshSkinned.h"
#include "render/opengl/GLTypes.h"

class GLShader;

/*
 */
class GLMeshSkinnedFeedback : public MeshSkinned {
	public:
		enum {
			NUM_SLOTS = 16,
			FEEDBACK_SIZE = 40,
		};
		
		GLMeshSkinnedFeedback();
		explicit GLMeshSkinnedFeedback(const char *name);
		~GLMeshSkinnedFeedback() override;
		
		void clear() override;
		void destroy() override;
		void flush() override;
		int createSurface(int frame,int surface) override;
		int createSurface(int instance,int frame,int surface) override;
		// drops from the list the instances already skinned in the frame
		int createInstancedSurface(const int *instances,int num,int frame,int surface) override;
		void setTessellation(int mode) override;
		int getTessellation() const override;
		void bind() override;
		void unbind() override;
		void enable() override;
		void disable() override;
		int renderSurface(int surface) override;
		int renderSurface(int instance,int surface) override;
		// the first argument is the instance drawn, once
		int renderInstancedSurface(int instance,int surface) override;
		int getMemoryUsage() const override;
		
		int getNumFeedbackBuffers(int surface) const;
		GLuint getFeedbackBuffer(int surface,int buffer) const;
		
		static int counter;
		static GLShader *quaternion_shader;
		static GLShader *dual_quaternion_shader;
		static int initialized;
		static int has_arb_draw_instanced;
		
	protected:
		void create_surface(Surface *s) override;
		
	private:
		struct GLBufferIndex {
			GLBufferIndex() : buffer(0), offset(0), frame(-1) { }
			int buffer;
			int offset;
			int frame;
		};
		
		struct GLBuffer {
			GLuint buffer_id;
			int frames[NUM_SLOTS];
		};
		
		struct GLSurface {
			Surface *surface;
			int num_vertex;
			int base_vertex;
			int num_indices;
			int indices_offset;
			Map<int,GLBufferIndex> *slots;
			Vector<GLBuffer> *buffers;
		};
		
		void create_mesh();
		static void create_shaders();
		int set_attributes(int instance,int surface);
		void forget();
		
		GLenum primitive;
		int num_vertex;
		GLuint vertex_id;
		int num_indices;
		GLuint indices_id;
		GLenum indices_type;
		Vector<GLSurface,short> gl_surfaces;
};

#endif /* __VELMORA_GL_MESH_SKINNED_FEEDBACK_H__ */
