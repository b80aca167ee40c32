/* RenderPostProcess: the screen effects (glow, depth of field, HDR, ambient
 * occlusion, volumetric light, scattering).
 *
 * Each effect looks all its materials up first; a missing one switches the
 * effect off through the console for the next frames. An effect whose
 * reduced textures would have a side of 0 pixels is skipped: the pools are
 * never asked for an empty texture.
 */

#include <float.h>
#include <math.h>

#include "base/Log.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "math/Math.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderPostProcess.h"
#include "render/renderer/RenderRenderer.h"
#include "world/lights/Light.h"

/*
 */
void RenderPostProcess::run_command(const char *command) {
	if(engine.console) engine.console->run(command);
}

/* One material drawn into a texture through a pooled target of its size.
 */
void RenderPostProcess::render_pass(Texture *texture,Material *material,PTexture *textures) {
	TextureRender *target = render->getPostTextureRender(texture->getWidth(),texture->getHeight());
	target->setColorTexture(0,texture);
	renderer->saveState();
	target->enable();
	state->clearStates();
	renderPostMaterial2d(material,textures);
	target->flush();
	target->disable();
	renderer->restoreState();
	render->releaseTextureRender(target);
}

void RenderPostProcess::render_pass(Texture *texture,Material *material,const char *name,Texture *input) {
	PTexture textures[] = { { name, input }, { nullptr, nullptr } };
	render_pass(texture,material,textures);
}

/******************************************************************************\
*
* Glow and depth of field
*
\******************************************************************************/

/* Sample at half size, blur across at a quarter of the width, then down.
 */
void RenderPostProcess::render_blur(Texture *screen,Texture *deferred,Texture *&result,Material *sample,Material *hblur,Material *vblur,Texture *(Render::*get)(int,int)) {
	int width = state->getWidth();
	int height = state->getHeight();
	PTexture inputs[] = { { "screen", screen }, { "deferred", deferred }, { nullptr, nullptr } };
	Texture *a = (render->*get)(width / 2,height / 2);
	render_pass(a,sample,inputs);
	Texture *b = (render->*get)(width / 4,height / 2);
	render_pass(b,hblur,"color",a);
	render->releaseTexture(a);
	Texture *c = (render->*get)(width / 4,height / 4);
	render_pass(c,vblur,"color",b);
	render->releaseTexture(b);
	result = c;
}

void RenderPostProcess::renderGlow(Texture *screen,Texture *deferred,Texture *&glow) {
	Material *sample = get_material("render_glow_sample");
	Material *hblur = get_material("render_glow_hblur");
	Material *vblur = get_material("render_glow_vblur");
	if(sample == nullptr || hblur == nullptr || vblur == nullptr) {
		run_command("render_glow 0 && render_restart");
		return;
	}
	if(state->getWidth() < 4 || state->getHeight() < 4) return;
	set_parameter(sample,"threshold",render->getGlowThreshold());
	set_parameter(sample,"multiplier",render->getGlowMultiplier());
	render_blur(screen,deferred,glow,sample,hblur,vblur,&Render::getGlowTexture);
}

void RenderPostProcess::renderDOF(Texture *screen,Texture *deferred,Texture *&dof) {
	Material *sample = get_material("render_dof_sample");
	Material *hblur = get_material("render_dof_hblur");
	Material *vblur = get_material("render_dof_vblur");
	if(sample == nullptr || hblur == nullptr || vblur == nullptr) {
		run_command("render_dof 0 && render_restart");
		return;
	}
	int width = state->getWidth();
	int height = state->getHeight();
	if(width < 4 || height < 4) return;
	set_dof_parameters(sample);
	float radius = render->getDOFBlurRadius();
	set_parameter(hblur,"blur_radius",radius * 2.0f / (float)width);
	set_parameter(vblur,"blur_radius",radius * 2.0f / (float)height);
	render_blur(screen,deferred,dof,sample,hblur,vblur,&Render::getDOFTexture);
}

/******************************************************************************\
*
* HDR
*
\******************************************************************************/

/* The screen position of a point far along the light's axis; visibility
 * falls off as the view turns away and below the horizon.
 */
vec2 RenderPostProcess::get_light_texcoord(Light *light,float &visibility) const {
	visibility = 0.0f;
	if(light == nullptr) return vec2(0.0f,0.0f);
	vec3 d = light->getWorldTransform().getColumn3(2);
	float length2 = d.length2();
	d = (length2 < 1e-8f) ? d * 1e8f : d * (1.0f / sqrtf(length2));
	vec3 p = renderer->getCameraPosition() + d * renderer->getZFar();
	vec4 q = renderer->getModelviewProjection() * vec4(p.x,p.y,p.z,1.0f);
	if(q.w < 1e-6f) return vec2(0.0f,0.0f);
	vec2 t((q.x / q.w + 1.0f) * 0.5f,(q.y / q.w + 1.0f) * 0.5f);
	vec3 n = renderer->getModelview().getRow3(2);
	length2 = n.length2();
	n = (length2 < 1e-8f) ? n * 1e8f : n * (1.0f / sqrtf(length2));
	float facing = -dot(d,n);
	float v = sqrtf((facing > 0.0f) ? facing : 0.0f) * sqrtf((d.z + 0.25f > 0.0f) ? d.z + 0.25f : 0.0f);
	visibility = (v < 0.0f) ? 0.0f : (v > 1.0f) ? 1.0f : v;
	return t;
}

static int is_color(const vec4 &c) {
	return (fabsf(c.x) > 1e-6f || fabsf(c.y) > 1e-6f || fabsf(c.z) > 1e-6f);
}

void RenderPostProcess::renderHDR(Light *light,Texture *screen,Texture *deferred,Texture *glow,Texture *&luminance,Texture *&bright) {
	(void)deferred;
	Material *sample = get_material("render_hdr_sample");
	Material *average = get_material("render_hdr_average");
	Material *scale = get_material("render_hdr_scale");
	Material *adapt = get_material("render_hdr_luminance");
	Material *bright_material = get_material("render_hdr_bright");
	Material *hblur = get_material("render_hdr_hblur");
	Material *vblur = get_material("render_hdr_vblur");
	Material *lens = get_material("render_hdr_lens");
	Material *shaft = get_material("render_hdr_shaft");
	Material *cross = get_material("render_hdr_cross");
	if(sample == nullptr || average == nullptr || scale == nullptr || adapt == nullptr || bright_material == nullptr || hblur == nullptr || vblur == nullptr || lens == nullptr || shaft == nullptr || cross == nullptr) {
		run_command("render_hdr 0 && render_restart");
		return;
	}
	int width = state->getWidth();
	int height = state->getHeight();
	if(width < 4 || height < 4) return;
	
	// states and parameters; the flare colours decide what step 8 draws
	set_state(sample,"glow",glow != nullptr);
	int quadratic = (render->getHDR() == RENDER_HDR_QUADRATIC);
	set_state(average,"quadratic",quadratic);
	set_state(adapt,"quadratic",quadratic);
	set_parameter(adapt,"exposure",render->getHDRExposure());
	set_parameter(adapt,"interpolation",render->getHDRInterpolation());
	set_parameter(adapt,"min_luminance",render->getHDRMinLuminance());
	set_parameter(adapt,"max_luminance",render->getHDRMaxLuminance());
	set_parameter(bright_material,"threshold",render->getHDRThreshold());
	vec4 lens_color = vec4_zero;
	vec4 shaft_color = vec4_zero;
	vec4 cross_color = vec4_zero;
	if(render->isHDRLensEnabled()) {
		const vec4 &c = render->getHDRLensColor();
		lens_color = vec4(c.x,c.y,c.z,1.0f);
		set_parameter(lens,"color",lens_color.x,lens_color.y,lens_color.z,1.0f);
		set_parameter(lens,"threshold",render->getHDRLensThreshold());
	}
	if(light && render->isHDRShaftEnabled()) {
		float visibility = 0.0f;
		vec2 t = get_light_texcoord(light,visibility);
		if(visibility > 1e-6f) {
			const vec4 &c = render->getHDRShaftColor();
			shaft_color = vec4(c.x * visibility,c.y * visibility,c.z * visibility,1.0f);
			set_parameter(shaft,"color",shaft_color.x,shaft_color.y,shaft_color.z,1.0f);
			set_parameter(shaft,"texcoord",t.x,t.y,0.0f,1.0f);
			set_parameter(shaft,"length",render->getHDRShaftLength());
			set_parameter(shaft,"threshold",render->getHDRShaftThreshold());
		}
	}
	if(render->isHDRCrossEnabled() && render->getHDRCrossLength() > 1e-6f) {
		const vec4 &c = render->getHDRCrossColor();
		cross_color = vec4(c.x,c.y,c.z,1.0f);
		set_parameter(cross,"color",cross_color.x,cross_color.y,cross_color.z,1.0f);
		set_parameter(cross,"length",render->getHDRCrossLength());
		set_parameter(cross,"threshold",render->getHDRCrossThreshold());
	}
	
	// sample and the luminance reduction
	PTexture sample_inputs[] = { { "screen", screen }, { "glow", glow }, { nullptr, nullptr } };
	Texture *s = render->getHDRTexture(width / 2,height / 2);
	render_pass(s,sample,sample_inputs);
	Texture *m = render->getHDRTexture(256,256);
	render_pass(m,average,"color",s);
	for(int size = 64; size >= 1; size /= 4) {
		Texture *t = render->getHDRTexture(size,size);
		render_pass(t,scale,"color",m);
		render->releaseTexture(m);
		m = t;
	}
	
	// adaptation: this frame exposes with the value adapted so far
	Texture *first = render->getHDRFirstTexture(1,1);
	Texture *last = render->getHDRLastTexture(1,1);
	luminance = first;
	PTexture adapt_inputs[] = { { "average", m }, { "luminance", first }, { nullptr, nullptr } };
	render_pass(last,adapt,adapt_inputs);
	render->releaseTexture(m);
	
	// bright pass and its blur share one target
	Texture *x = render->getHDRTexture(width / 4,height / 4);
	Texture *b = render->getHDRTexture(width / 4,height / 4);
	bright = b;
	TextureRender *target = render->getPostTextureRender(width / 4,height / 4);
	target->setColorTexture(0,b);
	renderer->saveState();
	target->enable();
	state->clearStates();
	PTexture bright_inputs[] = { { "sample", s }, { "luminance", first }, { nullptr, nullptr } };
	renderPostMaterial2d(bright_material,bright_inputs);
	target->flush();
	state->clearTextures();
	target->setColorTexture(0,x);
	renderPostMaterial2d(hblur,"color",b);
	target->flush();
	state->clearTextures();
	target->setColorTexture(0,b);
	renderPostMaterial2d(vblur,"color",x);
	target->flush();
	target->disable();
	renderer->restoreState();
	render->releaseTexture(s);
	render->releaseTexture(x);
	render->releaseTextureRender(target);
	
	// flares over a copy of the bloom
	int draw_lens = (render->isHDRLensEnabled() && is_color(lens_color));
	int draw_shaft = (render->isHDRShaftEnabled() && is_color(shaft_color));
	int draw_cross = (render->isHDRCrossEnabled() && is_color(cross_color));
	if(draw_lens == 0 && draw_shaft == 0 && draw_cross == 0) return;
	
	Material *copy = get_material("render_copy");
	Texture *c = render->getHDRTexture(width / 4,height / 4);
	target = render->getPostTextureRender(width / 4,height / 4);
	target->setColorTexture(0,c);
	renderer->saveState();
	target->enable();
	state->clearStates();
	if(copy) renderPostMaterial2d(copy,"color",b);
	state->setBlendFunc(RENDER_BLEND_ONE,RENDER_BLEND_ONE);
	if(draw_lens) renderPostMaterial2d(lens,"color",b);
	if(draw_shaft) renderPostMaterial2d(shaft,"color",b);
	if(draw_cross) {
		int shafts = render->getHDRCrossShafts();
		float aspect = (float)height / (float)width;
		int direction = cross->findParameter("direction");
		for(int i = 0; i < shafts; i++) {
			float angle = (render->getHDRCrossAngle() + (float)i * 360.0f / (float)shafts) * 0.017453292f;
			if(direction != -1) cross->setParameter(direction,vec4(sinf(angle) * aspect,cosf(angle),0.0f,0.0f));
			renderPostMaterial2d(cross,"color",b);
		}
	}
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	target->flush();
	target->disable();
	renderer->restoreState();
	render->releaseTexture(b);
	render->releaseTextureRender(target);
	bright = c;
}

/******************************************************************************\
*
* Ambient occlusion and volumetric light
*
\******************************************************************************/

/* Both half-size passes share one target; the blur darkens the screen, or
 * shows the term itself for render_show_occlusion.
 */
void RenderPostProcess::renderOcclusion(Texture *deferred,TextureRender *target) {
	(void)target;
	Material *sample = get_material("render_occlusion_sample");
	Material *shadow = get_material("render_occlusion_shadow");
	Material *blur = get_material("render_occlusion_blur");
	if(sample == nullptr || shadow == nullptr || blur == nullptr) {
		run_command("render_occlusion 0 && render_restart");
		return;
	}
	int width = state->getWidth();
	int height = state->getHeight();
	if(width < 2 || height < 2) return;
	
	setCameraParameters(sample,deferred);
	setCameraParameters(shadow,deferred);
	float zfar = renderer->getZFar();
	set_parameter(shadow,"radius",render->getOcclusionRadius() / zfar);
	set_parameter(shadow,"normal",render->getOcclusionNormal());
	set_parameter(blur,"threshold",render->getOcclusionThreshold() / zfar);
	set_parameter(blur,"ambient",render->getOcclusionAmbient());
	set_parameter(blur,"power",render->getOcclusionPower());
	
	Texture *a = render->getOcclusionTexture(width / 2,height / 2);
	Texture *b = render->getOcclusionTexture(width / 2,height / 2);
	TextureRender *half = render->getPostTextureRender(width / 2,height / 2);
	half->setColorTexture(0,a);
	renderer->saveState();
	half->enable();
	state->clearStates();
	renderPostMaterial2d(sample,"deferred",deferred);
	half->flush();
	state->clearTextures();
	half->setColorTexture(0,b);
	renderPostMaterial2d(shadow,"sample",a);
	half->flush();
	half->disable();
	renderer->restoreState();
	render->releaseTexture(a);
	render->releaseTextureRender(half);
	
	renderer->saveState();
	state->clearStates();
	PTexture inputs[] = { { "shadow", b }, { "deferred", deferred }, { nullptr, nullptr } };
	if(render_show_occlusion.get()) {
		renderPostMaterial2d(blur,inputs);
	} else {
		state->setBlendFunc(RENDER_BLEND_ZERO,RENDER_BLEND_SRC_COLOR);
		renderPostMaterial2d(blur,inputs);
		state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	}
	renderer->restoreState();
	render->releaseTexture(b);
}

void RenderPostProcess::renderVolumetric(Light *light,Texture *deferred,TextureRender *target) {
	(void)target;
	Material *sample = get_material("render_volumetric_sample");
	Material *shadow = get_material("render_volumetric_shadow");
	if(sample == nullptr || shadow == nullptr) {
		run_command("render_volumetric 0 && render_restart");
		return;
	}
	float visibility = 0.0f;
	vec2 t = get_light_texcoord(light,visibility);
	if(visibility < 1e-6f) return;
	int width = state->getWidth();
	int height = state->getHeight();
	if(width < 2 || height < 2) return;
	
	set_parameter(shadow,"texcoord",t.x,t.y,0.0f,1.0f);
	set_parameter(shadow,"exposure",render->getVolumetricExposure() * visibility);
	set_parameter(shadow,"length",render->getVolumetricLength());
	
	Texture *a = render->getVolumetricTexture(width / 2,height / 2);
	render_pass(a,sample,"deferred",deferred);
	Texture *b = render->getVolumetricTexture(width / 2,height / 2);
	render_pass(b,shadow,"sample",a);
	render->releaseTexture(a);
	
	renderer->saveState();
	state->clearStates();
	state->setBlendFunc(RENDER_BLEND_ZERO,RENDER_BLEND_SRC_COLOR);
	renderPostMaterial2d("render_copy","color",b);
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	renderer->restoreState();
	render->releaseTexture(b);
}

/******************************************************************************\
*
* Scattering
*
\******************************************************************************/

/* Extinction multiplies the screen, in-scattering adds to it.
 */
void RenderPostProcess::renderScattering(Light *light,Texture *deferred,TextureRender *target) {
	(void)target;
	Material *material = get_material("render_scattering_sample");
	if(material == nullptr) {
		run_command("render_scattering 0 && render_restart");
		return;
	}
	set_scattering_parameters(material,light,deferred);
	renderer->saveState();
	state->clearStates();
	state->setBlendFunc(RENDER_BLEND_ZERO,RENDER_BLEND_SRC_COLOR);
	set_state(material,"inscattering",0);
	renderPostMaterial2d(material,"deferred",deferred);
	state->setBlendFunc(RENDER_BLEND_ONE,RENDER_BLEND_ONE);
	set_state(material,"inscattering",1);
	renderPostMaterial2d(material,"deferred",deferred);
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
	renderer->restoreState();
}

/* A double that a float can hold.
 */
static float to_float(double value) {
	if(value != value) return 0.0f;
	if(value > FLT_MAX) return FLT_MAX;
	if(value < -FLT_MAX) return -FLT_MAX;
	return (float)value;
}

static vec3 normalize_safe(const vec3 &v) {
	float length2 = v.length2();
	return (length2 < 1e-8f) ? v * 1e8f : v * (1.0f / sqrtf(length2));
}

/* The settings allow values that divide by zero; they are kept just inside
 * their finite range here.
 */
void RenderPostProcess::set_scattering_parameters(Material *material,Light *light,Texture *target) {
	if(material == nullptr || renderer == nullptr) return;
	
	double n = render->getScatteringRefractive();
	double density = render->getScatteringDensity();
	double p = render->getScatteringDepolarization();
	double turbidity = render->getScatteringTurbidity();
	double ray_height = render->getScatteringRayHeight();
	double mie_height = render->getScatteringMieHeight();
	if(density < 1e-6) density = 1e-6;
	if(p > 6.0 / 7.0 - 1e-6) p = 6.0 / 7.0 - 1e-6;
	if(ray_height < 1e-6) ray_height = 1e-6;
	if(mie_height < 1e-6) mie_height = 1e-6;
	
	static const double lambda[3] = { 6.5e-7, 5.7e-7, 4.75e-7 };
	static const double k[3] = { 0.6846, 0.6789, 0.6691 };
	double n2 = n * n - 1.0;
	float ray_beta[3];
	float mie_beta[3];
	for(int i = 0; i < 3; i++) {
		double l2 = lambda[i] * lambda[i];
		ray_beta[i] = to_float(248.05023415027725 * n2 * n2 * (6.0 + 3.0 * p) / (3.0 * density * (6.0 - 7.0 * p)) * render->getScatteringRay() / (l2 * l2));
		mie_beta[i] = to_float(5.382690081061017e-15 * render->getScatteringMie() * (0.6544 * turbidity - 0.651) * k[i] / l2);
	}
	double h = (double)render->getScatteringGround() - (double)renderer->getCameraPosition().z;
	
	const mat4 &v = renderer->getModelview();
	float zfar = renderer->getZFar();
	const float log2e = 1.442695f;
	int id;
	
	if((id = material->findParameter("power")) != -1) {
		float power = render->getScatteringPower();
		material->setParameter(id,vec4(power,power,power,power));
	}
	if((id = material->findParameter("sun_color")) != -1) {
		if(renderer->isReflection()) material->setParameter(id,vec4_zero);
		else {
			const vec4 &c = render->getScatteringSunColor();
			float sun = render->getScatteringSun();
			material->setParameter(id,vec4(c.x * sun,c.y * sun,c.z * sun,1.0f));
		}
	}
	if((id = material->findParameter("sun_angle")) != -1) {
		double outer = render->getScatteringOuterAngle();
		double inner = render->getScatteringInnerAngle();
		if(outer < 1e-6) outer = 1e-6;
		if(inner > outer - 1e-6) inner = outer - 1e-6;
		double x = 1.0 / (1.0 - cos(outer * 0.017453292));
		double y = outer / (outer - inner);
		material->setParameter(id,vec4(to_float(x),to_float(y),0.0f,1.0f));
	}
	if((id = material->findParameter("projection")) != -1) {
		const mat4 &proj = renderer->getProjection();
		float y = 1.0f / proj.m11;
		if(target && target->isRenderFlipped()) y = -y;
		material->setParameter(id,vec4(1.0f / proj.m00,y,renderer->getZNear(),zfar));
	}
	if((id = material->findParameter("up_direction")) != -1) {
		vec3 up = normalize_safe(vec3(v.m02,v.m12,v.m22));
		material->setParameter(id,vec4(up.x,up.y,up.z,1.0f));
	}
	if((id = material->findParameter("light_direction")) != -1 && light) {
		vec3 d = light->getWorldTransform().getColumn3(2);
		vec3 r = normalize_safe(vec3(v.m00 * d.x + v.m01 * d.y + v.m02 * d.z,v.m10 * d.x + v.m11 * d.y + v.m12 * d.z,v.m20 * d.x + v.m21 * d.y + v.m22 * d.z));
		material->setParameter(id,vec4(r.x,r.y,r.z,1.0f));
	}
	if((id = material->findParameter("height_falloff")) != -1) {
		double areal = render->getScatteringAreal();
		material->setParameter(id,vec4(to_float(render->getScatteringGround() / (double)zfar),to_float(zfar * areal * log2e / ray_height),to_float(zfar * areal * log2e / mie_height),1.0f));
	}
	if((id = material->findParameter("greenstein")) != -1) {
		float g = render->getScatteringGreenstein();
		material->setParameter(id,vec4(1.0f - g * g,1.0f + g,2.0f * g,render->getScatteringThreshold()));
	}
	if((id = material->findParameter("ray_beta")) != -1) {
		material->setParameter(id,vec4(to_float((double)ray_beta[0] * zfar),to_float((double)ray_beta[1] * zfar),to_float((double)ray_beta[2] * zfar),to_float(exp(h / ray_height) * log2e)));
	}
	if((id = material->findParameter("mie_beta")) != -1) {
		material->setParameter(id,vec4(to_float((double)mie_beta[0] * zfar),to_float((double)mie_beta[1] * zfar),to_float((double)mie_beta[2] * zfar),to_float(exp(h / mie_height) * log2e)));
	}
	float energy = render->getScatteringEnergy();
	if((id = material->findParameter("ray_dash")) != -1) {
		const vec4 &c = render->getScatteringRayColor();
		float d[3];
		for(int i = 0; i < 3; i++) d[i] = to_float((double)energy * c.v[i] * ray_beta[i] * 0.059683103 / ((double)ray_beta[i] + mie_beta[i] + 1e-6));
		material->setParameter(id,vec4(d[0],d[1],d[2],1.0f));
	}
	if((id = material->findParameter("mie_dash")) != -1) {
		const vec4 &c = render->getScatteringMieColor();
		float d[3];
		for(int i = 0; i < 3; i++) d[i] = to_float((double)energy * c.v[i] * mie_beta[i] * 0.07957747 / ((double)ray_beta[i] + mie_beta[i] + 1e-6));
		material->setParameter(id,vec4(d[0],d[1],d[2],1.0f));
	}
}
