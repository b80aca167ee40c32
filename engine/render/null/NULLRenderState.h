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
		virtual ~NULLRenderState();
		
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
		virtual void setTextureClipmap(int stage,int unit,TextureClipmap *clipmap);
		
		virtual int getWidth();
		virtual int getHeight();
};

#endif /* __VELMORA_NULL_RENDER_STATE_H__ */
