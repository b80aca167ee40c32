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
		virtual ~GLRenderState();
		
		virtual void destroy();
		virtual void beginFrame();
		virtual void endFrame();
		virtual void clearStates();
		virtual void clearTextures();
		virtual void clearBuffer(int mask,const float *color,float depth,int stencil);
		virtual void flushStates();
		virtual void flushRender();
		virtual void setViewport(int x,int y,int width,int height);
		virtual void setScissorTest(float x,float y,float width,float height);
		virtual void setBufferMask(int mask);
		virtual void setDepthFunc(int func);
		virtual void setBlendFunc(int src,int dest);
		virtual void setAlphaFunc(int func);
		virtual void setPolygonFront(int front);
		virtual void setPolygonCull(int cull);
		virtual void setPolygonFill(int fill);
		virtual void setPolygonOffset(float bias,float slope,Texture *depth_texture);
		virtual void setShader(Shader *shader);
		virtual void setTexture(int stage,int unit,Texture *texture);
		// binds every clip level from the unit on
		virtual void setTextureClipmap(int stage,int unit,TextureClipmap *clipmap);
		virtual int getWidth();
		virtual int getHeight();
		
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
