/* GLRenderState: the render-state cache of the OpenGL back end.
 *
 * Each setter compares with the cached value and sends OpenGL calls only on
 * a change. Bound textures follow the renderer's global filtering and
 * anisotropy lazily, at bind time.
 */

#ifndef __VELMORA_GL_RENDER_STATE_H__
#define __VELMORA_GL_RENDER_STATE_H__

#include "render/RenderState.h"

class GLRender;

/*
 */
class GLRenderState : public RenderState {
	public:
		explicit GLRenderState(GLRender *render);
		~GLRenderState() override;
		
		void destroy() override;
		void beginFrame() override;
		void endFrame() override;
		void clearStates() override;
		void clearTextures() override;
		void clearBuffer(int mask,const float *color,float depth,int stencil) override;
		void flushStates() override;
		void flushRender() override;
		void setViewport(int x,int y,int width,int height) override;
		void setScissorTest(float x,float y,float width,float height) override;
		void setBufferMask(int mask) override;
		void setDepthFunc(int func) override;
		void setBlendFunc(int src,int dest) override;
		void setAlphaFunc(int func) override;
		void setPolygonFront(int front) override;
		void setPolygonCull(int cull) override;
		void setPolygonFill(int fill) override;
		void setPolygonOffset(float bias,float slope,Texture *depth_texture) override;
		void setShader(Shader *shader) override;
		void setTexture(int stage,int unit,Texture *texture) override;
		// binds every clip level from the unit on
		void setTextureClipmap(int stage,int unit,TextureClipmap *clipmap) override;
		int getWidth() override;
		int getHeight() override;
		
		// the last program change's result
		int getShaderResult() const { return shader_result; }
		
		// the OpenGL unit of a stage's unit
		static int getUnit(int stage,int unit);
		
	private:
		void update_texture(Texture *texture) const;
		
		GLRender *render;
		int filter_flags;
		int anisotropy_flags;
		int shader_result;
};

#endif /* __VELMORA_GL_RENDER_STATE_H__ */
