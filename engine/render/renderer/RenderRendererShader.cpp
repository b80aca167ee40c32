/* RenderRenderer: the "s_" uniforms of the view, the current light and the
 * current material.
 *
 * Each name is resolved once per shader through a fixed cache slot; the
 * material values once per material through its own slots. A uniform the
 * shader lacks is skipped silently.
 */

#include <math.h>

#include "base/Log.h"
#include "base/VectorStack.h"
#include "math/Math.h"
#include "math/Transform.h"
#include "render/Render.h"
#include "render/RenderState.h"
#include "render/Shader.h"
#include "render/Texture.h"
#include "render/materials/Material.h"
#include "render/renderer/RenderRenderer.h"

/* Material parameter slots.
 */
enum {
	PARAMETER_DETAIL_DIFFUSE = 0,
	PARAMETER_DETAIL_NORMAL,
	PARAMETER_DETAIL_SPECULAR,
	PARAMETER_FRESNEL_BIAS,
	PARAMETER_FRESNEL_POWER,
	PARAMETER_TESSELLATION_SCALE,
	PARAMETER_TESSELLATION_POWER,
	PARAMETER_TESSELLATION_FACTOR,
	PARAMETER_TESSELLATION_LENGTH,
	PARAMETER_TESSELLATION_DISTANCE,
	PARAMETER_TESSELLATION_THRESHOLD,
	PARAMETER_TESSELLATION_ATTENUATION,
	PARAMETER_GLOW_SCALE,
	PARAMETER_REFLECTION_COLOR,
	PARAMETER_REFLECTION_SCALE,
	PARAMETER_DIFFUSE_SCALE,
	PARAMETER_SPECULAR_SCALE,
	PARAMETER_SPECULAR_POWER,
	PARAMETER_PHONG_RIM_WIDTH,
	PARAMETER_PHONG_RIM_SCALE,
	PARAMETER_ANISOTROPY_ANGLE,
	PARAMETER_ANISOTROPY_SCALE,
};

/*
 */
static float isqrt(float x) {
	return (x < 1e-8f) ? 1e8f : 1.0f / sqrtf(x);
}

/* The shared ranges hold 64 entries each: a further state or parameter
 * would take the next range's slots, so it is looked up by name instead.
 */
int RenderRenderer::find_shader_parameter(Shader *shader,const char *name,int slot) const {
	if(slot < 0) return shader->findParameter(name);
	return shader->findParameter(name,slot);
}

/******************************************************************************\
*
* View
*
\******************************************************************************/

/*
 */
void RenderRenderer::set_shader_parameters() const {
	Shader *shader = (state) ? state->getShader() : nullptr;
	if(shader == nullptr) return;
	
	float width = (float)state->getWidth();
	float height = (float)state->getHeight();
	int id;
	
	if((id = shader->findParameter("s_viewport",0)) >= 0) {
		float v[4] = { width, height, (width > 0.0f) ? 1.0f / width : 0.0f, (height > 0.0f) ? 1.0f / height : 0.0f };
		shader->setParameterFloat(id,v,4);
	}
	if((id = shader->findParameter("s_depth_range",1)) >= 0) {
		float v[4] = { znear, zfar, zfar / znear, (zfar - znear) / znear };
		shader->setParameterFloat(id,v,4);
	}
	if((id = shader->findParameter("s_solid_color",2)) >= 0) shader->setParameterFloat(id,solid_color.v,4);
	if((id = shader->findParameter("s_ambient_color",3)) >= 0) shader->setParameterFloat(id,render->getAmbientColor().v,4);
	if((id = shader->findParameter("s_projection",4)) >= 0) {
		shader->setParameterFloat(id,hardwareProjection(projection,(int)width,(int)height).mat,16);
	}
	if((id = shader->findParameter("s_modelview",5)) >= 0) shader->setParameterFloat(id,modelview.mat,16);
	if((id = shader->findParameter("s_modelviewprojection",6)) >= 0) {
		shader->setParameterFloat(id,hardwareProjection(shader_modelview_projection,(int)width,(int)height).mat,16);
	}
	if((id = shader->findParameter("s_camera_position",7)) >= 0) shader->setParameterFloat(id,camera_position.v,3);
	if((id = shader->findParameter("s_camera_direction",8)) >= 0) shader->setParameterFloat(id,camera_direction.v,3);
	if((id = shader->findParameter("s_camera_offset",9)) >= 0) {
		float v[3] = { imodelview.m03, imodelview.m13, imodelview.m23 };
		shader->setParameterFloat(id,v,3);
	}
}

void RenderRenderer::set_shader_transform_parameter(const vec4 *transform) const {
	Shader *shader = (state) ? state->getShader() : nullptr;
	if(shader == nullptr || transform == nullptr) return;
	int id = shader->findParameter("s_transform",10);
	if(id >= 0) shader->setParameterFloatArray(id,transform[0].v,4,3);
}

void RenderRenderer::set_shader_mesh_instances_parameter(const vec4 *transform) const {
	Shader *shader = (state) ? state->getShader() : nullptr;
	if(shader == nullptr || transform == nullptr) return;
	int id = shader->findParameter("s_mesh_instances",11);
	if(id >= 0) shader->setParameterFloatArray(id,transform[0].v,4,3);
}

/******************************************************************************\
*
* Light
*
\******************************************************************************/

/*
 */
void RenderRenderer::set_shader_light_parameters(int pass) const {
	(void)pass;
	Shader *shader = (state) ? state->getShader() : nullptr;
	if(shader == nullptr) return;
	
	const float *r = light_radius;
	const float *a = light_attenuation;
	int id;
	
	if((id = shader->findParameter("s_light_position",12)) >= 0) shader->setParameterFloat(id,light_positions[0].v,3);
	if((id = shader->findParameter("s_light_positions",13)) >= 0) shader->setParameterFloatArray(id,light_positions[0].v,4,4);
	if((id = shader->findParameter("s_light_direction",14)) >= 0) shader->setParameterFloat(id,light_direction.v,3);
	if((id = shader->findParameter("s_light_color",15)) >= 0) shader->setParameterFloat(id,light_colors[0].v,4);
	if((id = shader->findParameter("s_light_colors",16)) >= 0) shader->setParameterFloatArray(id,light_colors[0].v,4,4);
	if((id = shader->findParameter("s_light_front",17)) >= 0) {
		shader->setParameterFloat1(id,(state->getPolygonCull() == RENDER_POLYGON_CULL_BACK) ? 1.0f : -1.0f);
	}
	if((id = shader->findParameter("s_light_iradius",18)) >= 0) {
		shader->setParameterFloat4(id,1.0f / r[0],1.0f / r[1],1.0f / r[2],isqrt(a[0]));
	}
	if((id = shader->findParameter("s_light_iradiuses",19)) >= 0) {
		shader->setParameterFloat4(id,isqrt(a[0]) / r[0],isqrt(a[1]) / r[1],isqrt(a[2]) / r[2],isqrt(a[3]) / r[3]);
	}
	if((id = shader->findParameter("s_light_attenuations",20)) >= 0) {
		shader->setParameterFloat4(id,1.0f / a[0],1.0f / a[1],1.0f / a[2],1.0f / a[3]);
	}
	if((id = shader->findParameter("s_light_transform",21)) >= 0) shader->setParameterFloat(id,light_transform.mat,16);
	if((id = shader->findParameter("s_light_projection",22)) >= 0) shader->setParameterFloat(id,light_projection.mat,16);
	if((id = shader->findParameter("s_light_coefficients",23)) >= 0) shader->setParameterFloatArray(id,light_coefficients[0].v,4,9);
	if((id = shader->findParameter("s_light_shadow_offset",24)) >= 0) shader->setParameterFloat(id,shadow_offset.v,3);
	if((id = shader->findParameter("s_light_shadow_offsets",25)) >= 0) shader->setParameterFloatArray(id,shadow_offsets[0].v,4,4);
	if((id = shader->findParameter("s_light_shadow_iradius",26)) >= 0) {
		shader->setParameterFloat4(id,1.0f / shadow_radius,shadow_ambient,shadow_softness * 2.0f,shadow_softness * 4.0f);
	}
	if((id = shader->findParameter("s_light_shadow_depth_bias",27)) >= 0) {
		shader->setParameterFloat3(id,shadow_bias * 0.001f,shadow_slope * 0.001f,translucent_bias * 0.001f);
	}
	if((id = shader->findParameter("s_light_shadow_depth_range",28)) >= 0) shader->setParameterFloat(id,shadow_depth_range,2);
	if((id = shader->findParameter("s_light_shadow_projection",29)) >= 0) shader->setParameterFloat(id,shadow_projections[0].mat,16);
	if((id = shader->findParameter("s_light_shadow_projections",30)) >= 0) shader->setParameterFloatArray(id,shadow_projections[0].mat,16,4);
	if((id = shader->findParameter("s_light_modelviewprojections",31)) >= 0) shader->setParameterFloatArray(id,light_modelviewprojections[0].mat,16,4);
}

/******************************************************************************\
*
* Material
*
\******************************************************************************/

/* The parameter's value, or 0 with found cleared when the material lacks it.
 */
static vec4 get_parameter(Material *material,const char *name,int slot,int &found) {
	int id = material->findParameter(name,slot);
	if(id == -1) {
		found = 0;
		return vec4_zero;
	}
	return material->getParameter(id);
}

/*
 */
void RenderRenderer::set_shader_material_parameters(int pass) const {
	(void)pass;
	Shader *shader = (state) ? state->getShader() : nullptr;
	Material *material = (state) ? state->getMaterial() : nullptr;
	if(shader == nullptr || material == nullptr) return;
	int id;
	
	// shared states and parameters
	VectorStack<short,64,short> shares;
	Material *states = material->getStateParent();
	if(states == nullptr) states = material;
	states->getStateShares(shares);
	for(int i = 0; i < shares.size(); i++) {
		int num = shares[i];
		int type = states->getStateType(num);
		if(type != 0 && type != 1) continue;
		int slot = (num < NUM_SHARED_SLOTS) ? SLOT_SHARED_STATES + num : -1;
		id = find_shader_parameter(shader,states->getStateName(num),slot);
		if(id < 0) continue;
		if(type == 0) shader->setParameterBool(id,states->getState(num));
		else shader->setParameterInt1(id,states->getState(num));
	}
	Material *parameters = material->getParameterParent();
	if(parameters == nullptr) parameters = material;
	parameters->getParameterShares(shares);
	for(int i = 0; i < shares.size(); i++) {
		int num = shares[i];
		int slot = (num < NUM_SHARED_SLOTS) ? SLOT_SHARED_PARAMETERS + num : -1;
		id = find_shader_parameter(shader,parameters->getParameterName(num),slot);
		if(id < 0) continue;
		if(parameters->getParameterType(num) == 2) shader->setParameterFloat1(id,parameters->getParameterSlider(num));
		else shader->setParameterFloat(id,parameters->getParameter(num).v,4);
	}
	
	if((id = shader->findParameter("s_material_detail",SLOT_MATERIAL + 0)) >= 0) {
		int found = 1;
		float d = get_parameter(material,"detail_diffuse",PARAMETER_DETAIL_DIFFUSE,found).x;
		float n = get_parameter(material,"detail_normal",PARAMETER_DETAIL_NORMAL,found).x;
		float s = get_parameter(material,"detail_specular",PARAMETER_DETAIL_SPECULAR,found).x;
		if(found) shader->setParameterFloat3(id,d,n,s);
		else Log::error("RenderRenderer::set_shader_material_parameters(): can't find detail parameters in \"%s\" material\n",material->getName());
	}
	if((id = shader->findParameter("s_material_fresnel",SLOT_MATERIAL + 1)) >= 0) {
		int found = 1;
		float bias = get_parameter(material,"fresnel_bias",PARAMETER_FRESNEL_BIAS,found).x;
		float power = get_parameter(material,"fresnel_power",PARAMETER_FRESNEL_POWER,found).w;
		if(found) shader->setParameterFloat3(id,bias,1.0f - bias,power);
		else Log::error("RenderRenderer::set_shader_material_parameters(): can't find fresnel parameters in \"%s\" material\n",material->getName());
	}
	if((id = shader->findParameter("s_material_textures",SLOT_MATERIAL + 2)) >= 0) {
		vec4 sizes[RenderState::NUM_UNITS];
		for(int i = 0; i < RenderState::NUM_UNITS; i++) {
			Texture *texture = state->getTexture(4,i);
			if(texture == nullptr) sizes[i] = vec4(0.0f,0.0f,0.0f,1.0f);
			else {
				float w = (float)texture->getWidth();
				float h = (float)texture->getHeight();
				if(texture->getType() == TEXTURE_3D) sizes[i] = vec4(w,h,(float)texture->getDepth(),1.0f);
				else sizes[i] = vec4(w,h,(w > 0.0f) ? 1.0f / w : 0.0f,(h > 0.0f) ? 1.0f / h : 0.0f);
			}
		}
		shader->setParameterFloatArray(id,sizes[0].v,4,RenderState::NUM_UNITS);
	}
	if(render->getTessellation() && material->getTessellation()) {
		int factor_id = shader->findParameter("s_material_tessellation_factor",SLOT_MATERIAL + 3);
		int distance_id = shader->findParameter("s_material_tessellation_distance",SLOT_MATERIAL + 4);
		if(factor_id >= 0 || distance_id >= 0) {
			int found = 1;
			float scale = get_parameter(material,"tessellation_scale",PARAMETER_TESSELLATION_SCALE,found).x;
			float power = get_parameter(material,"tessellation_power",PARAMETER_TESSELLATION_POWER,found).x;
			float factor = get_parameter(material,"tessellation_factor",PARAMETER_TESSELLATION_FACTOR,found).x;
			float length = get_parameter(material,"tessellation_length",PARAMETER_TESSELLATION_LENGTH,found).x;
			float distance = get_parameter(material,"tessellation_distance",PARAMETER_TESSELLATION_DISTANCE,found).x;
			float threshold = get_parameter(material,"tessellation_threshold",PARAMETER_TESSELLATION_THRESHOLD,found).x;
			float attenuation = get_parameter(material,"tessellation_attenuation",PARAMETER_TESSELLATION_ATTENUATION,found).x;
			if(found) {
				float d = render->getTessellationDistance();
				if(factor_id >= 0) shader->setParameterFloat4(factor_id,render->getTessellationScale() * scale,power,render->getTessellationFactor() * factor,attenuation);
				if(distance_id >= 0) shader->setParameterFloat3(distance_id,d * threshold,1.0f / (d * distance + 1e-6f),1.0f / (length + 1e-6f));
			} else {
				Log::error("RenderRenderer::set_shader_material_parameters(): can't find tessellation parameters in \"%s\" material\n",material->getName());
			}
		}
	}
}

/*
 */
void RenderRenderer::set_shader_material_ambient_parameters(int pass) const {
	(void)pass;
	Shader *shader = (state) ? state->getShader() : nullptr;
	Material *material = (state) ? state->getMaterial() : nullptr;
	if(shader == nullptr || material == nullptr) return;
	int id;
	
	if((id = shader->findParameter("s_material_shading",SLOT_MATERIAL + 9)) >= 0) {
		int has_diffuse = 1, has_specular = 1;
		float d = get_parameter(material,"diffuse_scale",PARAMETER_DIFFUSE_SCALE,has_diffuse).x;
		float s = get_parameter(material,"specular_scale",PARAMETER_SPECULAR_SCALE,has_specular).x;
		if(has_diffuse == 0) shader->setParameterFloat3(id,2.0f,2.0f,0.0f);
		else if(has_specular == 0) shader->setParameterFloat3(id,d * 2.0f,2.0f,0.0f);
		else shader->setParameterFloat3(id,d * 2.0f,s * 2.0f,0.0f);
	}
	if((id = shader->findParameter("s_material_reflection_transform",SLOT_MATERIAL + 5)) >= 0) {
		shader->setParameterFloat(id,render->getReflectionTransform(material->getReflection2DTexture()).mat,16);
	}
	if((id = shader->findParameter("s_material_reflection_center",SLOT_MATERIAL + 6)) >= 0) {
		shader->setParameterFloat(id,render->getReflectionCenter(material->getReflectionCubeTexture()).v,3);
	}
	if((id = shader->findParameter("s_material_reflection_radius",SLOT_MATERIAL + 7)) >= 0) {
		shader->setParameterFloat1(id,render->getReflectionRadius(material->getReflectionCubeTexture()));
	}
	if((id = shader->findParameter("s_material_reflection_color",SLOT_MATERIAL + 8)) >= 0) {
		int found = 1;
		vec4 color = get_parameter(material,"reflection_color",PARAMETER_REFLECTION_COLOR,found);
		float scale = get_parameter(material,"reflection_scale",PARAMETER_REFLECTION_SCALE,found).x;
		if(found) {
			const vec4 &c = render->getReflectionColor();
			shader->setParameterFloat3(id,c.x * color.x * scale,c.y * color.y * scale,c.z * color.z * scale);
		} else {
			Log::error("RenderRenderer::set_shader_material_ambient_parameters(): can't find reflection parameters in \"%s\" material\n",material->getName());
		}
	}
}

/* The shading of light i with the material's scales; a missing diffuse
 * scale leaves the light's values, a missing specular term scales only the
 * diffuse one.
 */
static vec4 get_shading(float d,float s,float p,int has_diffuse,int has_specular,float diffuse,float specular,float power) {
	if(has_diffuse == 0) return vec4(d,s,(p > 1e-6f) ? p : 1e-6f,0.0f);
	if(has_specular == 0) return vec4(d * diffuse,s,(p > 1e-6f) ? p : 1e-6f,0.0f);
	float sp = p * power;
	return vec4(d * diffuse,s * specular,(sp > 1e-6f) ? sp : 1e-6f,0.0f);
}

void RenderRenderer::set_shader_material_light_parameters(int pass) const {
	(void)pass;
	Shader *shader = (state) ? state->getShader() : nullptr;
	Material *material = (state) ? state->getMaterial() : nullptr;
	if(shader == nullptr || material == nullptr) return;
	int id;
	
	int shading_id = shader->findParameter("s_material_shading",SLOT_MATERIAL + 9);
	int shadings_id = shader->findParameter("s_material_shadings",SLOT_MATERIAL + 10);
	if(shading_id >= 0 || shadings_id >= 0) {
		int has_diffuse = 1, has_specular = 1;
		float diffuse = get_parameter(material,"diffuse_scale",PARAMETER_DIFFUSE_SCALE,has_diffuse).x;
		float specular = get_parameter(material,"specular_scale",PARAMETER_SPECULAR_SCALE,has_specular).x;
		float power = get_parameter(material,"specular_power",PARAMETER_SPECULAR_POWER,has_specular).x;
		vec4 shadings[4];
		for(int i = 0; i < 4; i++) {
			shadings[i] = get_shading(light_diffuse_scale[i],light_specular_scale[i],light_specular_power[i],has_diffuse,has_specular,diffuse,specular,power);
		}
		if(shading_id >= 0) shader->setParameterFloat(shading_id,shadings[0].v,3);
		if(shadings_id >= 0) shader->setParameterFloatArray(shadings_id,shadings[0].v,4,4);
	}
	if((id = shader->findParameter("s_material_phong_rim",SLOT_MATERIAL + 11)) >= 0) {
		int found = 1;
		float w = get_parameter(material,"phong_rim_width",PARAMETER_PHONG_RIM_WIDTH,found).x;
		float k = get_parameter(material,"phong_rim_scale",PARAMETER_PHONG_RIM_SCALE,found).x;
		if(found) {
			// a narrower rim fades out rather than dividing by a tiny width
			if(w >= 0.01f) shader->setParameterFloat2(id,1.0f - w,k);
			else shader->setParameterFloat2(id,0.99f,(w <= 0.0f) ? 0.0f : w * 100.0f);
		} else {
			Log::error("RenderRenderer::set_shader_material_light_parameters(): can't find phong rim parameters in \"%s\" material\n",material->getName());
		}
	}
	if((id = shader->findParameter("s_material_anisotropy",SLOT_MATERIAL + 12)) >= 0) {
		int found = 1;
		float angle = get_parameter(material,"anisotropy_angle",PARAMETER_ANISOTROPY_ANGLE,found).x;
		float u = get_parameter(material,"anisotropy_scale",PARAMETER_ANISOTROPY_SCALE,found).x;
		if(found) {
			// the exact sine and cosine keep a unit scale the identity
			float s, c;
			Math::sincosf(angle * 0.017453292f,s,c);
			float sc = s * c * (1.0f / u - u);
			shader->setParameterFloat4(id,s * s / u + c * c * u,sc,sc,c * c / u + s * s * u);
		} else {
			Log::error("RenderRenderer::set_shader_material_light_parameters(): can't find anisotropy parameters in \"%s\" material\n",material->getName());
		}
	}
}
