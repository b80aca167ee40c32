##version 150 compatibility
// One deferred light pass over the sample texture, added into the light
// texture: diffuse in xyz, specular in w. The light values are in view
// space; a spot batch lights up to four lights at once.
#include <core/shaders/common/deferred.h>
#include <core/shaders/common/light.h>
#include <core/shaders/common/shadow.h>

uniform sampler2D s_texture_0;

uniform vec4 projection;
uniform vec3 s_material_shading;

#ifdef SPOT
	uniform vec4 s_light_positions[4];
	uniform vec4 s_light_colors[4];
	uniform vec4 s_light_iradiuses;
	uniform vec4 s_light_attenuations;
	uniform vec4 s_material_shadings[4];
#else
	uniform vec3 s_light_position;
	uniform vec3 s_light_direction;
	uniform vec4 s_light_color;
	uniform vec4 s_light_iradius;
	uniform mat4 s_light_transform;
	uniform mat4 s_light_projection;
	uniform vec4 s_light_shadow_iradius;
	uniform vec3 s_light_shadow_depth_bias;
	uniform vec2 s_light_shadow_depth_range;
	uniform vec3 s_light_shadow_offset;
	uniform mat4 s_light_shadow_projection;
	uniform mat4 s_light_shadow_projections[4];
	uniform vec4 s_light_shadow_offsets[4];
#endif

#ifdef OMNI
	uniform vec4 modelview_x;
	uniform vec4 modelview_y;
	uniform vec4 modelview_z;
	uniform samplerCube s_texture_2;
#endif
#ifdef PROJ
	uniform sampler2D s_texture_2;
#endif
#ifdef OMNI
	uniform samplerCube s_texture_3;
	#ifdef USE_TEXTURE_ARRAY
		uniform sampler2DArrayShadow s_texture_4;
	#else
		uniform sampler2DShadow s_texture_4;
	#endif
#endif
#ifdef PROJ
	uniform sampler2D s_texture_3;
	uniform sampler2DShadow s_texture_4;
#endif
#ifdef WORLD
	#ifdef USE_REPLICATION
		uniform sampler2DArray s_texture_2;
		uniform sampler2DArrayShadow s_texture_3;
	#else
		uniform sampler2D s_texture_2;
		uniform sampler2DShadow s_texture_3;
	#endif
#endif

varying vec2 s_texcoord_0;

void main() {
	vec4 data = texture2D(s_texture_0,s_texcoord_0);
	if(data.w >= 1.0) discard;
	vec3 normal = normalize(data.xyz);
	vec3 position = deferredPosition(s_texcoord_0,data.w,projection);
	vec3 view = normalize(-position);
	vec4 shading = vec4(s_material_shading.xyz,0.0);
	vec4 color = vec4(0.0);
	
	#ifdef SPOT
		for(int i = 0; i < 4; i++) {
			vec3 direction = s_light_positions[i].xyz - position;
			float attenuation = lightAttenuation(direction,s_light_iradiuses[i],s_light_attenuations[i]);
			vec2 terms = lightTerms(normal,normalize(direction),view,s_material_shadings[i]) * attenuation;
			color += vec4(s_light_colors[i].xyz * terms.x,dot(s_light_colors[i].xyz,vec3(0.333)) * terms.y);
		}
	#endif
	
	#ifdef OMNI
		vec3 direction = s_light_position - position;
		// the radii and the image lie along the light's own axes
		vec3 local = vec3(dot(direction,s_light_transform[0].xyz),dot(direction,s_light_transform[1].xyz),dot(direction,s_light_transform[2].xyz));
		float attenuation = lightAttenuation(local * s_light_iradius.xyz,s_light_iradius.w,s_light_iradius.w * s_light_iradius.w);
		vec3 image = textureCube(s_texture_2,-local).xyz;
		vec2 terms = lightTerms(normal,normalize(direction),view,shading) * attenuation;
		#ifdef RECEIVE_SHADOW
			// the shadow faces lie along the world's axes: turn the view
			// space direction back by the camera's rotation
			vec3 shadow_direction = position - s_light_shadow_offset;
			shadow_direction = vec3(dot(shadow_direction,modelview_x.xyz),dot(shadow_direction,modelview_y.xyz),dot(shadow_direction,modelview_z.xyz));
			float shadow = shadowOmni(s_texture_4,shadow_direction,s_light_shadow_depth_range,s_light_shadow_depth_bias.x,s_light_shadow_iradius.w);
			terms *= mix(s_light_shadow_iradius.y,1.0,shadow);
		#endif
		color = vec4(s_light_color.xyz * image * terms.x,dot(s_light_color.xyz * image,vec3(0.333)) * terms.y);
		#ifdef RECEIVE_SHADOW && USE_TRANSLUCENT
			color *= shadowTranslucent(shadowOmniColor(s_texture_3,shadow_direction,s_light_shadow_depth_range,s_light_shadow_depth_bias.z,s_light_shadow_iradius.w),s_light_shadow_iradius.y);
		#endif
	#endif
	
	#ifdef PROJ
		vec3 direction = s_light_position - position;
		vec4 texcoord = s_light_projection * vec4(position,1.0);
		float attenuation = lightAttenuation(direction,s_light_iradius.x * s_light_iradius.w,s_light_iradius.w * s_light_iradius.w);
		vec3 image = (texcoord.w > 0.0) ? texture2DProj(s_texture_2,texcoord).xyz : vec3(0.0);
		vec2 terms = lightTerms(normal,normalize(direction),view,shading) * attenuation;
		#ifdef RECEIVE_SHADOW
			vec4 shadow_texcoord = s_light_shadow_projection * vec4(position,1.0);
			vec4 shadow_origin = s_light_shadow_projection * vec4(s_light_shadow_offset,1.0);
			float shadow = shadowProj(s_texture_4,shadow_texcoord,shadow_origin,s_light_shadow_depth_bias.x,s_light_shadow_iradius.z);
			terms *= mix(s_light_shadow_iradius.y,1.0,shadow);
		#endif
		color = vec4(s_light_color.xyz * image * terms.x,dot(s_light_color.xyz * image,vec3(0.333)) * terms.y);
		#ifdef RECEIVE_SHADOW && USE_TRANSLUCENT
			color *= shadowTranslucent(shadowProjColor(s_texture_3,shadow_texcoord,shadow_origin,s_light_shadow_depth_bias.z,s_light_shadow_iradius.z),s_light_shadow_iradius.y);
		#endif
	#endif
	
	#ifdef WORLD
		vec2 terms = lightTerms(normal,normalize(s_light_direction),view,shading);
		#ifdef RECEIVE_WORLD_SHADOW
			vec4 t = shadowWorldTexcoord(s_light_shadow_projections,position);
			terms *= mix(s_light_shadow_iradius.y,1.0,shadowWorld(s_texture_3,t,s_light_shadow_depth_bias.x,s_light_shadow_iradius.z));
		#endif
		color = vec4(s_light_color.xyz * terms.x,dot(s_light_color.xyz,vec3(0.333)) * terms.y);
		#ifdef RECEIVE_WORLD_SHADOW && USE_TRANSLUCENT
			color *= shadowTranslucent(shadowWorldColor(s_texture_2,t,s_light_shadow_depth_bias.z,s_light_shadow_iradius.z),s_light_shadow_iradius.y);
		#endif
	#endif
	
	gl_FragColor = color;
}
