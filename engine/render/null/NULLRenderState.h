/* NULLRenderState: the state cache of the do-nothing back end.
 *
 * Every setter only records its value in the base's cache, following the
 * same rules a device back end does, so code reading the state back sees
 * what it would see with a real device.
 */

#ifndef __VELMORA_NULL_RENDER_STATE_H__
#define __VELMORA_NULL_RENDER_STATE_H__

#include "render/RenderState.h"

/*
 */
class NULLRenderState : public RenderState {
	public:
		NULLRenderState();
		~NULLRenderState() override;
		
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
		void setTextureClipmap(int stage,int unit,TextureClipmap *clipmap) override;
		
		int getWidth() override;
		int getHeight() override;
};

#endif /* __VELMORA_NULL_RENDER_STATE_H__ */
