/* RenderPostProcess: the primitives, the input binding, the camera values,
 * the composite and the fade.
 */

#include <math.h>

#include "base/Log.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "render/Ffp.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/renderer/RenderPostProcess.h"
#include "render/renderer/RenderRenderer.h"

/*
 */
RenderPostProcess::RenderPostProcess(Render *r,RenderRenderer *rr) : render(r), state(r ? r->getState() : nullptr), renderer(rr) {
	
}

RenderPostProcess::~RenderPostProcess() {
	
}

void RenderPostProcess::destroy() {
	
}

/******************************************************************************\
*
* Materials and inputs
*
\******************************************************************************/

/*
 */
Material *RenderPostProcess::get_material(const char *name) const {
	Material *material = (engine.material_manager && name) ? engine.material_manager->findMaterial(name) : nullptr;
	if(material == nullptr) Log::error("RenderPostProcess::get_material(): can't find \"%s\" material\n",name ? name : "");
	return material;
}

/* Only "procedural" slots take inputs: other kinds are the material's own.
 */
void RenderPostProcess::set_post_textures(Material *material,PTexture *textures) {
	if(material == nullptr || textures == nullptr) return;
	for(PTexture *t = textures; t->name; t++) {
		int index = material->findTexture(t->name);
		if(index == -1 || material->getTextureType(index) != RENDER_MATERIAL_TEXTURE_PROCEDURAL) {
			Log::error("RenderPostProcess::set_post_textures(): can't find \"%s\" texture in \"%s\" material\n",t->name,material->getName());
			return;
		}
		if(material->isTextureHidden(index)) continue;
		if(state) state->setTexture(material->getTextureShader(index),index,t->texture);
	}
}

/*
 */
void RenderPostProcess::setCameraParameters(Material *material,Texture *target) {
	if(material == nullptr || renderer == nullptr) return;
	const mat4 &p = renderer->getProjection();
	const mat4 &v = renderer->getModelview();
	const vec3 &c = renderer->getCameraPosition();
	int id = material->findParameter("projection");
	if(id != -1) {
		float y = 1.0f / p.m11;
		if(target && target->isRenderFlipped()) y = -y;
		material->setParameter(id,vec4(1.0f / p.m00,y,renderer->getZNear(),renderer->getZFar()));
	}
	id = material->findParameter("modelview_x");
	if(id != -1) material->setParameter(id,vec4(v.m00,v.m10,v.m20,c.x));
	id = material->findParameter("modelview_y");
	if(id != -1) material->setParameter(id,vec4(v.m01,v.m11,v.m21,c.y));
	id = material->findParameter("modelview_z");
	if(id != -1) material->setParameter(id,vec4(v.m02,v.m12,v.m22,c.z));
}

void RenderPostProcess::set_dof_parameters(Material *material) {
	if(material == nullptr || renderer == nullptr) return;
	float zfar = renderer->getZFar();
	set_parameter(material,"focal_distance",render->getDOFFocalDistance() / zfar);
	set_parameter(material,"focal_range",render->getDOFFocalRange() / zfar);
	set_parameter(material,"blur_irange",zfar / render->getDOFBlurRange());
}

void RenderPostProcess::set_parameter(Material *material,const char *name,float value) {
	set_parameter(material,name,value,value,value,value);
}

void RenderPostProcess::set_parameter(Material *material,const char *name,float x,float y,float z,float w) {
	int id = material->findParameter(name);
	if(id != -1) material->setParameter(id,vec4(x,y,z,w));
}

void RenderPostProcess::set_state(Material *material,const char *name,int value) {
	int id = material->findState(name);
	if(id != -1) material->setState(id,value);
}

/******************************************************************************\
*
* Primitives
*
\******************************************************************************/

/* The pass's camera stays set afterwards; the viewer's position and
 * direction come back, so shaders and later passes still see the viewer.
 */
void RenderPostProcess::render_post_material(const char *func,Material *material,int face,PTexture *textures) {
	if(material == nullptr) {
		Log::error("RenderPostProcess::%s(): material is NULL\n",func);
		return;
	}
	Shader *shader = material->getShader(RENDER_PASS_POST);
	if(shader == nullptr) {
		Log::error("RenderPostProcess::%s(): can't find post shader in \"%s\" material\n",func,material->getName());
		return;
	}
	Texture *first = (textures && textures->name) ? textures->texture : nullptr;
	int flipped = (first && first->isRenderFlipped());
	
	renderer->saveCamera();
	if(flipped) renderer->setProjection(ortho(-1.0f,1.0f,1.0f,-1.0f,-1.0f,1.0f));
	else renderer->setProjection(ortho(-1.0f,1.0f,-1.0f,1.0f,-1.0f,1.0f));
	renderer->setModelview(mat4_identity);
	renderer->restoreCamera();
	
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setDepthFunc(RENDER_DEPTH_NONE);
	renderer->setMaterial(RENDER_PASS_POST,material);
	set_post_textures(material,textures);
	renderer->setShader(RENDER_PASS_POST,shader);
	if(flipped) state->setPolygonFront(RENDER_POLYGON_FRONT_INVERT);
	state->flushStates();
	
	if(face < 0) {
		Ffp *ffp = Ffp::get();
		if(ffp) ffp->renderScreen();
		render->addTriangles(1);
	} else {
		if(first) first->renderCube(face,-1.0f,-1.0f,1.0f,1.0f);
		render->addTriangles(2);
	}
	render->addDips(1);
	
	if(flipped) state->setPolygonFront(RENDER_POLYGON_FRONT_INVERT);
}

void RenderPostProcess::renderPostMaterial2d(Material *material,PTexture *textures) {
	render_post_material("renderPostMaterial2d",material,-1,textures);
}

void RenderPostProcess::renderPostMaterialCube(Material *material,int face,PTexture *textures) {
	render_post_material("renderPostMaterialCube",material,face,textures);
}

void RenderPostProcess::renderPostMaterial2d(Material *material,const char *name,Texture *texture) {
	PTexture textures[] = { { name, texture }, { nullptr, nullptr } };
	renderPostMaterial2d(material,textures);
}

void RenderPostProcess::renderPostMaterialCube(Material *material,int face,const char *name,Texture *texture) {
	PTexture textures[] = { { name, texture }, { nullptr, nullptr } };
	renderPostMaterialCube(material,face,textures);
}

void RenderPostProcess::renderPostMaterial2d(Material *material,Texture *texture,TextureRender *target) {
	PTexture textures[] = { { "deferred_color", texture }, { "deferred_depth", target ? target->getDepthTexture() : nullptr }, { nullptr, nullptr } };
	renderPostMaterial2d(material,textures);
}

void RenderPostProcess::renderPostMaterial2d(Material *material,Texture *color,Texture *deferred,Texture *auxiliary) {
	PTexture textures[] = { { "color", color }, { "deferred", deferred }, { "auxiliary", auxiliary }, { nullptr, nullptr } };
	if(material) {
		int num = material->getNumTextures();
		if(num == 1) textures[1].name = nullptr;
		else if(num == 2) textures[2].name = nullptr;
	}
	renderPostMaterial2d(material,textures);
}

void RenderPostProcess::renderPostMaterial2d(const char *name,const char *texture_name,Texture *texture) {
	Material *material = get_material(name);
	if(material) renderPostMaterial2d(material,texture_name,texture);
}

/******************************************************************************\
*
* Screen effects
*
\******************************************************************************/

/* A named composite replaces the built-in one; both are looked up so a
 * missing default is reported either way.
 */
void RenderPostProcess::renderComposite(Texture *screen,Texture *deferred,Texture *auxiliary,Texture *refraction,Texture *glow,Texture *dof,Texture *luminance,Texture *bright) {
	Material *material = get_material("render_composite");
	const char *name = render->getComposite();
	if(name && name[0]) material = get_material(name);
	if(material == nullptr) return;
	
	set_state(material,"auxiliary",auxiliary != nullptr);
	set_state(material,"refraction",refraction != nullptr);
	set_state(material,"glow",glow != nullptr);
	set_state(material,"dof",dof != nullptr);
	set_state(material,"hdr",render->getHDR() != 0);
	
	setCameraParameters(material,screen);
	set_dof_parameters(material);
	
	PTexture textures[] = {
		{ "screen", screen }, { "deferred", deferred }, { "auxiliary", auxiliary }, { "refraction", refraction },
		{ "glow", glow }, { "dof", dof }, { "luminance", luminance }, { "bright", bright },
		{ "color", render->getColorTexture() }, { nullptr, nullptr },
	};
	renderPostMaterial2d(material,textures);
	
	render->releaseTexture(auxiliary);
	render->releaseTexture(refraction);
	render->releaseTexture(glow);
	render->releaseTexture(dof);
	render->releaseTexture(luminance);
	render->releaseTexture(bright);
}

/* Below zero the target is multiplied towards black, above zero white is
 * added.
 */
void RenderPostProcess::renderFade(Texture *screen) {
	float f = render->getFadeColor();
	if(fabsf(f) < 1e-6f) return;
	Material *material = get_material("render_fade");
	if(material == nullptr) return;
	Shader *shader = material->getShader(RENDER_PASS_POST);
	if(shader == nullptr) {
		Log::error("RenderPostProcess::render_fade(): can't find post shader in \"%s\" material\n",material->getName());
		return;
	}
	int id = material->findParameter("color");
	if(id == -1) {
		Log::error("RenderPostProcess::render_fade(): can't find \"%s\" parameter in post shader of \"%s\" material\n","color",material->getName());
		return;
	}
	if(f <= 0.0f) {
		material->setParameter(id,vec4(f + 1.0f,f + 1.0f,f + 1.0f,f + 1.0f));
		state->setBlendFunc(RENDER_BLEND_ZERO,RENDER_BLEND_SRC_COLOR);
	} else {
		material->setParameter(id,vec4(f,f,f,f));
		state->setBlendFunc(RENDER_BLEND_ONE,RENDER_BLEND_ONE);
	}
	
	renderer->saveState();
	renderer->setProjection(ortho(-1.0f,1.0f,-1.0f,1.0f,-1.0f,1.0f));
	renderer->setModelview(mat4_identity);
	state->setBufferMask(RENDER_BUFFER_COLOR);
	state->setDepthFunc(RENDER_DEPTH_NONE);
	renderer->setMaterial(RENDER_PASS_POST,material);
	renderer->setShader(RENDER_PASS_POST,shader);
	state->flushStates();
	if(screen) screen->render2DScreen(-1.0f,-1.0f,1.0f,1.0f);
	render->addTriangles(1);
	render->addDips(1);
	renderer->restoreState();
	state->setBlendFunc(RENDER_BLEND_NONE,RENDER_BLEND_NONE);
}
