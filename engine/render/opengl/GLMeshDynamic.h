/* GLMeshDynamic: the dynamic mesh on the graphics device.
 *
 * Mode 0 replaces the buffers' contents on each upload; mode 1 streams each
 * upload into rings four times the data size, so data rebuilt every frame
 * never waits for the device.
 */

#ifndef __VELMORA_GL_MESH_DYNAMIC_H__
#define __VELMORA_GL_MESH_DYNAMIC_H__

#include "mesh/MeshDynamic.h"
#include "render/opengl/GLTypes.h"

/*
 */
class GLMeshDynamic : public MeshDynamic {
	public:
		explicit GLMeshDynamic(int mode);
		GLMeshDynamic(int mode,const Attribute *attributes,int num);
		~GLMeshDynamic() override;
		
		void destroy() override;
		void setTessellation(int mode) override;
		int getTessellation() const override;
		void bind() override;
		void unbind() override;
		void enable() override;
		void disable() override;
		void flushSurface() override;
		int renderSurface() override;
		int renderInstancedSurface(int num) override;
		int renderSurface(int begin,int end) override;
		int renderInstancedSurface(int begin,int end,int num) override;
		int getMemoryUsage() const override;
		
		// whether the driver draws instances itself; tests clear it to reach
		// the loop of single draws
		static int initialized;
		static int has_arb_draw_instanced;
		
	private:
		int prepare();
		void set_pointers();
		
		GLenum primitive;
		int vertex_capacity;
		int vertex_last;
		int vertex_offset;
		GLuint vertex_id;
		int indices_capacity;
		int indices_last;
		int indices_offset;
		GLuint indices_id;
};

#endif /* __VELMORA_GL_MESH_DYNAMIC_H__ */
