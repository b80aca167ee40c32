/* RenderPostProcess: the post-process stage of the frame renderer.
 *
 * Every full-screen pass is a material drawn by this stage: it finds the
 * material, binds named input textures to it, gives its shader the camera
 * values a screen-space shader needs and draws one screen-covering primitive
 * into whatever target the caller enabled. The screen effects are built on
 * these primitives. Everything it takes from the pools goes back within the
 * pass, except the effect results, which the composite gives back. Main
 * thread only.
 */

#ifndef __VELMORA_RENDER_POST_PROCESS_H__
#define __VELMORA_RENDER_POST_PROCESS_H__

#include "base/Base.h"
#include "math/Vec2.h"

class Render;
class RenderState;
class RenderRenderer;
class Material;
class Texture;
class TextureRender;
class Light;

/*
 */
class RenderPostProcess {
	public:
		// one input binding; lists end with a null name and their first
		// entry carries a texture, which decides the orientation
		struct PTexture {
			const char *name;
			Texture *texture;
		};
		
		RenderPostProcess(Render *render,RenderRenderer *renderer);
		virtual ~RenderPostProcess();
		
		// drops GPU data before the device goes
		virtual void destroy();
		
		// the drawing primitives, into the enabled target
		virtual void renderPostMaterial2d(Material *material,PTexture *textures);
		virtual void renderPostMaterialCube(Material *material,int face,PTexture *textures);
		virtual void renderPostMaterial2d(Material *material,const char *name,Texture *texture);
		virtual void renderPostMaterialCube(Material *material,int face,const char *name,Texture *texture);
		// "deferred_color" and the target's depth as "deferred_depth"
		virtual void renderPostMaterial2d(Material *material,Texture *texture,TextureRender *target);
		// "color", "deferred", "auxiliary", cut to the material's texture count
		virtual void renderPostMaterial2d(Material *material,Texture *color,Texture *deferred,Texture *auxiliary);
		// nothing is drawn when no library holds the material
		virtual void renderPostMaterial2d(const char *material,const char *name,Texture *texture);
		
		// screen effects
		virtual void renderOcclusion(Texture *deferred,TextureRender *target);
		virtual void renderScattering(Light *light,Texture *deferred,TextureRender *target);
		virtual void renderVolumetric(Light *light,Texture *deferred,TextureRender *target);
		virtual void renderGlow(Texture *screen,Texture *deferred,Texture *&glow);
		// the result is left as it was when the pass is skipped
		virtual void renderDOF(Texture *screen,Texture *deferred,Texture *&dof);
		virtual void renderHDR(Light *light,Texture *screen,Texture *deferred,Texture *glow,Texture *&luminance,Texture *&bright);
		virtual void renderFade(Texture *screen);
		// the final image; gives the six effect results back to the pools
		virtual void renderComposite(Texture *screen,Texture *deferred,Texture *auxiliary,Texture *refraction,Texture *glow,Texture *dof,Texture *luminance,Texture *bright);
		
		// a post material by name, logged when missing
		Material *get_material(const char *name) const;
		// binds inputs to the material's "procedural" textures; stops at the
		// first name the material lacks
		void set_post_textures(Material *material,PTexture *textures);
		// "projection" and "modelview_x/y/z" of the renderer's camera; the
		// target only gives the orientation
		void setCameraParameters(Material *material,Texture *target);
		void set_dof_parameters(Material *material);
		// the scattering model's parameters, computed in double precision;
		// the target only gives the orientation
		void set_scattering_parameters(Material *material,Light *light,Texture *target);
		// screen coordinates of a point far along the light's axis, with
		// its visibility 0 to 1
		vec2 get_light_texcoord(Light *light,float &visibility) const;
		
	protected:
		Render *render;
		RenderState *state;
		RenderRenderer *renderer;
		
	private:
		RenderPostProcess(const RenderPostProcess&) = delete;
		RenderPostProcess &operator=(const RenderPostProcess&) = delete;
		
		// the shared part of the 2D and cube primitives; face -1 is 2D
		void render_post_material(const char *func,Material *material,int face,PTexture *textures);
		// a material drawn into a texture through a pooled target
		void render_pass(Texture *texture,Material *material,PTexture *textures);
		void render_pass(Texture *texture,Material *material,const char *name,Texture *input);
		// sample, horizontal and vertical blur of glow and depth of field
		void render_blur(Texture *screen,Texture *deferred,Texture *&result,Material *sample,Material *hblur,Material *vblur,Texture *(Render::*get)(int,int));
		// switches a missing effect off for the next frames
		static void run_command(const char *command);
		// a parameter of four equal values, when the material has it
		static void set_parameter(Material *material,const char *name,float value);
		static void set_parameter(Material *material,const char *name,float x,float y,float z,float w);
		static void set_state(Material *material,const char *name,int value);
};

#endif /* __VELMORA_RENDER_POST_PROCESS_H__ */
