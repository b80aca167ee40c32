/* RenderState: the back-end-independent cache of the GPU pipeline state.
 *
 * Every caller sets buffers, depth, blending, culling, scissor, shader,
 * material and textures through this one object, so that a back end can skip
 * each call that would not change the device. The cache never owns what it
 * points to. Main thread only.
 */

#ifndef __VELMORA_RENDER_STATE_H__
#define __VELMORA_RENDER_STATE_H__

#include "base/Base.h"
#include "base/Vector.h"

class Shader;
class Material;
class Texture;
class TextureClipmap;

// write mask bits
enum RenderBufferMask {
	RENDER_BUFFER_RED = 1,
	RENDER_BUFFER_GREEN = 2,
	RENDER_BUFFER_BLUE = 4,
	RENDER_BUFFER_ALPHA = 8,
	RENDER_BUFFER_COLOR = 15,
	RENDER_BUFFER_DEPTH = 16,
	RENDER_BUFFER_STENCIL = 32,
	RENDER_BUFFER_COLOR_DEPTH = 31,
	RENDER_BUFFER_ALL = 63,
};

enum RenderDepthFunc {
	RENDER_DEPTH_NONE = 0,
	RENDER_DEPTH_NEVER,
	RENDER_DEPTH_LESS,
	RENDER_DEPTH_EQUAL,
	RENDER_DEPTH_LEQUAL,
	RENDER_DEPTH_GREATER,
	RENDER_DEPTH_NOTEQUAL,
	RENDER_DEPTH_GEQUAL,
	RENDER_DEPTH_ALWAYS,
};

enum RenderBlendFunc {
	RENDER_BLEND_NONE = 0,
	RENDER_BLEND_ZERO,
	RENDER_BLEND_ONE,
	RENDER_BLEND_SRC_COLOR,
	RENDER_BLEND_ONE_MINUS_SRC_COLOR,
	RENDER_BLEND_SRC_ALPHA,
	RENDER_BLEND_ONE_MINUS_SRC_ALPHA,
	RENDER_BLEND_DEST_COLOR,
	RENDER_BLEND_ONE_MINUS_DEST_COLOR,
	RENDER_BLEND_DEST_ALPHA,
	RENDER_BLEND_ONE_MINUS_DEST_ALPHA,
	RENDER_BLEND_SRC1_COLOR,
	RENDER_BLEND_ONE_MINUS_SRC1_COLOR,
	RENDER_BLEND_SRC1_ALPHA,
	RENDER_BLEND_ONE_MINUS_SRC1_ALPHA,
};

// any non-zero value turns the test on; the shaders do the test
enum RenderAlphaFunc {
	RENDER_ALPHA_NONE = 0,
	RENDER_ALPHA_TEST,
};

enum RenderPolygonFront {
	RENDER_POLYGON_FRONT_CCW = 0,
	RENDER_POLYGON_FRONT_CW,
	RENDER_POLYGON_FRONT_INVERT,	// argument only: flips the current winding
};

enum RenderPolygonCull {
	RENDER_POLYGON_CULL_NONE = 0,
	RENDER_POLYGON_CULL_BACK,
	RENDER_POLYGON_CULL_FRONT,
};

enum RenderPolygonFill {
	RENDER_POLYGON_FILL_SOLID = 0,
	RENDER_POLYGON_FILL_WIREFRAME,
};

// scissor rectangles are fractions of the viewport; this one means no test
enum RenderScissor {
	RENDER_SCISSOR_X = 0,
	RENDER_SCISSOR_Y = 0,
	RENDER_SCISSOR_WIDTH = 1,
	RENDER_SCISSOR_HEIGHT = 1,
};

// kinds of material textures, as the material reports them
enum RenderMaterialTexture {
	RENDER_MATERIAL_TEXTURE_IMAGE = 0,
	RENDER_MATERIAL_TEXTURE_ENVIRONMENT,
	RENDER_MATERIAL_TEXTURE_LIGHT_IMAGE,
	RENDER_MATERIAL_TEXTURE_LIGHT_COLOR,
	RENDER_MATERIAL_TEXTURE_LIGHT_DEPTH,
	RENDER_MATERIAL_TEXTURE_LIGHT_NOISE,
	RENDER_MATERIAL_TEXTURE_LIGHT_VCUBE,
	RENDER_MATERIAL_TEXTURE_DEFERRED_COLOR,
	RENDER_MATERIAL_TEXTURE_DEFERRED_DEPTH,
	RENDER_MATERIAL_TEXTURE_DEFERRED_LIGHT,
	RENDER_MATERIAL_TEXTURE_REFLECTION_2D,
	RENDER_MATERIAL_TEXTURE_REFLECTION_CUBE,
	RENDER_MATERIAL_TEXTURE_PROCEDURAL,
};

/* What the state needs of materials, which live in a module above this one,
 * so they plug in here; with no hooks set a material is cached but nothing
 * is updated or bound.
 */
struct RenderStateMaterialHooks {
	// one texture of a material in a pass, in the material's order
	struct Slot {
		int type;			// RenderMaterialTexture
		int stage;			// shader stage 0 to 5
		int unit;			// explicit unit, -1 to follow the previous one
		// the material's texture for the image, light image, colour and depth
		// and reflection kinds; the state takes the renderer's own kinds and
		// the black fallbacks from the renderer root
		Texture *texture;
	};
	// refreshes the material's per-frame parameters
	void (*update)(Material *material);
	// appends the textures the material uses in the pass
	void (*getTextures)(Material *material,int pass,Vector<Slot> &slots);
};

/*
 */
class RenderState {
	public:
		enum {
			NUM_STAGES = 6,
			NUM_UNITS = 16,
		};
		
		RenderState();
		virtual ~RenderState();
		
		// forgets the cached states, no device call
		virtual void destroy();
		
		// forget the deferred textures, so none leaks into the next frame
		virtual void beginFrame();
		virtual void endFrame();
		
		// forces the device and the cache to the reset state
		virtual void clearStates() = 0;
		// unbinds every bound texture
		virtual void clearTextures() = 0;
		
		virtual void clearBuffer(int mask,const float *color,float depth,int stencil) = 0;
		
		virtual void flushStates() = 0;
		virtual void flushRender() = 0;
		
		virtual void setViewport(int x,int y,int width,int height) = 0;
		virtual void setScissorTest(float x,float y,float width,float height) = 0;
		virtual void setBufferMask(int mask) = 0;
		virtual void setDepthFunc(int func) = 0;
		virtual void setBlendFunc(int src,int dest) = 0;
		virtual void setAlphaFunc(int func) = 0;
		virtual void setPolygonFront(int front) = 0;
		virtual void setPolygonCull(int cull) = 0;
		virtual void setPolygonFill(int fill) = 0;
		virtual void setPolygonOffset(float bias,float slope,Texture *depth_texture) = 0;
		virtual void setShader(Shader *shader) = 0;
		
		virtual void setMaterial(Material *material);
		virtual void setMaterial(int pass,Material *material);
		
		virtual void setDeferredColorTexture(Texture *texture);
		virtual void setDeferredDepthTexture(Texture *texture);
		virtual void setDeferredLightTexture(Texture *texture);
		
		virtual void setTexture(int stage,int unit,Texture *texture) = 0;
		virtual void setTextureClipmap(int stage,int unit,TextureClipmap *clipmap) = 0;
		
		virtual int getWidth() = 0;
		virtual int getHeight() = 0;
		
		// cached values; the 8-bit codes read back sign-extended
		int getScissorTest() const { return scissor_test; }
		int getBufferMask() const { return buffer_mask; }
		int getDepthFunc() const { return depth_func; }
		int getBlendSrcFunc() const { return blend_src_func; }
		int getBlendDestFunc() const { return blend_dest_func; }
		int getAlphaFunc() const { return alpha_func; }
		int getPolygonFront() const { return polygon_front; }
		int getPolygonCull() const { return polygon_cull; }
		int getPolygonFill() const { return polygon_fill; }
		float getPolygonBias() const { return polygon_bias; }
		float getPolygonSlope() const { return polygon_slope; }
		Shader *getShader() const { return shader; }
		Material *getMaterial() const { return material; }
		Texture *getDeferredColorTexture() const { return deferred_color_texture; }
		Texture *getDeferredDepthTexture() const { return deferred_depth_texture; }
		Texture *getDeferredLightTexture() const { return deferred_light_texture; }
		// null, with a logged error, outside the table
		Texture *getTexture(int stage,int unit) const;
		
		// 1 when (stage, unit) lies inside the texture table
		static int isTextureSlot(int stage,int unit) {
			return (stage >= 0 && stage < NUM_STAGES && unit >= 0 && unit < NUM_UNITS);
		}
		
		// writes the reset values into the cache, no device call
		void clear_states();
		
		// forwarded to the current shader; find answers -1 without one
		int findShaderParameter(const char *name);
		int findShaderParameter(const char *name,int index);
		void setShaderParameterBool(int id,int value);
		void setShaderParameterInt(int id,const int *values,int count);
		void setShaderParameterFloat(int id,const float *values,int count);
		void setShaderParameterFloatArray(int id,const float *values,int size,int count);
		void setShaderParameterFloat1(int id,float x);
		void setShaderParameterFloat2(int id,float x,float y);
		void setShaderParameterFloat3(int id,float x,float y,float z);
		void setShaderParameterFloat4(int id,float x,float y,float z,float w);
		void setShaderParameterInt1(int id,int x);
		void setShaderParameterInt2(int id,int x,int y);
		void setShaderParameterInt3(int id,int x,int y,int z);
		void setShaderParameterInt4(int id,int x,int y,int z,int w);
		
		// installed by the material module; a null argument removes them
		static void setMaterialHooks(const RenderStateMaterialHooks *hooks);
		
	protected:
		
		signed char scissor_test;
		signed char buffer_mask;
		signed char depth_func;
		signed char blend_src_func;
		signed char blend_dest_func;
		signed char alpha_func;
		signed char polygon_front;
		signed char polygon_cull;
		signed char polygon_fill;
		float polygon_bias;
		float polygon_slope;
		Shader *shader;
		Material *material;
		Texture *deferred_color_texture;
		Texture *deferred_depth_texture;
		Texture *deferred_light_texture;
		Texture *textures[NUM_STAGES][NUM_UNITS];
		
		static RenderStateMaterialHooks material_hooks;
		
	private:
		RenderState(const RenderState&) = delete;
		RenderState &operator=(const RenderState&) = delete;
};

#endif /* __VELMORA_RENDER_STATE_H__ */
