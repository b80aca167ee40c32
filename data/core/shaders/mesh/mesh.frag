##version 150 compatibility
// The passes of the object materials: wireframe, deferred, ambient and the
// forward light passes. Light values here are in world space.
#include <core/shaders/common/deferred.h>
#include <core/shaders/common/light.h>
#include <core/shaders/common/shadow.h>

uniform sampler2D s_texture_0;
uniform vec4 s_ambient_color;
uniform vec4 s_viewport;
uniform vec4 s_depth_range;
uniform mat4 s_modelview;
uniform vec3 s_camera_position;
uniform vec3 s_camera_direction;
uniform vec3 s_material_shading;
uniform vec4 diffuse_color;
uniform vec4 specular_color;
uniform vec4 emission_color;
uniform float glow_scale;

#ifdef AMBIENT
	uniform sampler2D s_texture_1;
	uniform samplerCube s_texture_5;
	uniform vec4 s_material_textures[16];
#endif
#ifdef AMBIENT && REFLECTION_2D
	uniform sampler2D s_texture_6;
	uniform mat4 s_material_reflection_transform;
	uniform vec3 s_material_reflection_color;
#endif
#ifdef AMBIENT && REFLECTION_CUBE
	uniform samplerCube s_texture_7;
	uniform vec3 s_material_reflection_center;
	uniform float s_material_reflection_radius;
	uniform vec3 s_material_reflection_color;
#endif
#ifdef LIGHT_PROB || LIGHT_SPOT || LIGHT_OMNI || LIGHT_PROJ || LIGHT_WORLD
	uniform float s_light_front;
#endif
#ifdef LIGHT_SPOT
	uniform vec4 s_light_positions[4];
	uniform vec4 s_light_colors[4];
	uniform vec4 s_light_iradiuses;
	uniform vec4 s_light_attenuations;
	uniform vec4 s_material_shadings[4];
#endif
#ifdef LIGHT_OMNI || LIGHT_PROJ || LIGHT_WORLD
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
#endif
#ifdef LIGHT_OMNI
	uniform samplerCube s_texture_2;
	uniform samplerCube s_texture_3;
	#ifdef USE_TEXTURE_ARRAY
		uniform sampler2DArrayShadow s_texture_4;
	#else
		uniform sampler2DShadow s_texture_4;
	#endif
#endif
#ifdef LIGHT_PROJ
	uniform sampler2D s_texture_2;
	uniform sampler2D s_texture_3;
	uniform sampler2DShadow s_texture_4;
#endif
#ifdef LIGHT_WORLD
	#ifdef USE_REPLICATION
		uniform sampler2DArray s_texture_3;
		uniform sampler2DArrayShadow s_texture_4;
	#else
		uniform sampler2D s_texture_3;
		uniform sampler2DShadow s_texture_4;
	#endif
#endif

varying vec4 s_texcoord_0;
varying vec3 s_texcoord_1;
varying vec3 s_texcoord_2;
varying vec3 s_texcoord_3;

void main() {
	#ifdef DECAL
		// projective coordinates across the decal's volume, its fade in z
		vec4 diffuse = texture2D(s_texture_0,s_texcoord_0.xy / s_texcoord_0.w) * diffuse_color;
		diffuse.w *= s_texcoord_0.z;
	#else
		vec4 diffuse = texture2D(s_texture_0,s_texcoord_0.xy) * diffuse_color;
	#endif
	#ifdef ALPHA_TEST
		if(diffuse.w < 0.5) discard;
	#endif
	vec3 position = s_texcoord_1;
	vec3 normal = normalize(s_texcoord_2);
	// the back faces of a two-sided surface: the light passes draw them on
	// their own, the other passes with the front
	#ifdef LIGHT_PROB || LIGHT_SPOT || LIGHT_OMNI || LIGHT_PROJ || LIGHT_WORLD
		normal *= s_light_front;
	#else
		if(!gl_FrontFacing) normal = -normal;
	#endif
	vec3 view = normalize(s_camera_position - position);
	vec4 shading = vec4(s_material_shading.xyz,0.0);
	
	#ifdef DEFERRED
		vec3 view_normal = mat3(s_modelview) * normal;
		float depth = dot(position - s_camera_position,s_camera_direction) / s_depth_range.y;
		// how much of this surface glows: its emission's strength, scaled;
		// the glow pass takes that share of the lit colour
		#ifdef EMISSION
			float glow = max(max(emission_color.x,max(emission_color.y,emission_color.z)),0.0) * glow_scale;
		#else
			float glow = 0.0;
		#endif
		// a decal's clear part leaves the surface under it, its glow included
		#ifdef DECAL
			if(diffuse.w < 0.5) discard;
		#endif
		gl_FragColor = deferredEncode(view_normal,depth,glow);
	#endif
	
	#ifdef AMBIENT
		// the deferred lights of this pixel, added up by the light passes;
		// a frame without deferred lights binds no light texture
		vec4 light = vec4(0.0);
		if(s_material_textures[1].x > 0.0) light = texture2D(s_texture_1,gl_FragCoord.xy * s_viewport.zw);
		// the material's scales, bound doubled here, as its forward lights have
		// them; the environment's light at the normal
		vec3 highlight = deferredSpecular(light) * (shading.y * 0.5);
		light.xyz *= shading.x * 0.5;
		vec3 ambient = s_ambient_color.xyz + textureCube(s_texture_5,normal).xyz;
		vec3 color = diffuse.xyz * (ambient + light.xyz) + specular_color.xyz * highlight;
		#ifdef EMISSION
			color += emission_color.xyz;
		#endif
		#ifdef REFLECTION_2D
			// the mirrored view drawn for this frame, where this point is on screen
			color += texture2DProj(s_texture_6,s_material_reflection_transform * vec4(position,1.0)).xyz * s_material_reflection_color;
		#endif
		#ifdef REFLECTION_CUBE
			// the cube drawn around the object, looked up from its centre toward
			// the reflected ray at the object's scale
			vec3 reflected = reflect(-view,normal) * s_material_reflection_radius + (position - s_material_reflection_center);
			color += textureCube(s_texture_7,reflected).xyz * s_material_reflection_color;
		#endif
		gl_FragColor = vec4(color,diffuse.w);
	#endif
	
	#ifdef LIGHT_PROB
		gl_FragColor = vec4(diffuse.xyz * lightProb(normal) * shading.x,diffuse.w);
	#endif
	
	#ifdef LIGHT_SPOT
		vec3 color = vec3(0.0);
		for(int i = 0; i < 4; i++) {
			vec3 direction = s_light_positions[i].xyz - position;
			float attenuation = lightAttenuation(direction,s_light_iradiuses[i],s_light_attenuations[i]);
			vec2 terms = lightTerms(normal,normalize(direction),view,s_material_shadings[i]) * attenuation;
			color += s_light_colors[i].xyz * (diffuse.xyz * terms.x + specular_color.xyz * terms.y);
		}
		gl_FragColor = vec4(color,diffuse.w);
	#endif
	
	#ifdef LIGHT_OMNI
		vec3 direction = s_light_position - position;
		// the radii and the image lie along the light's own axes
		vec3 local = vec3(dot(direction,s_light_transform[0].xyz),dot(direction,s_light_transform[1].xyz),dot(direction,s_light_transform[2].xyz));
		float attenuation = lightAttenuation(local * s_light_iradius.xyz,s_light_iradius.w,s_light_iradius.w * s_light_iradius.w);
		vec3 image = textureCube(s_texture_2,-local).xyz;
		vec2 terms = lightTerms(normal,normalize(direction),view,shading) * attenuation;
		#ifdef RECEIVE_SHADOW
			// the shadow faces lie along the world's axes, not the light's
			vec3 d = position - s_light_shadow_offset;
			terms *= mix(s_light_shadow_iradius.y,1.0,shadowOmni(s_texture_4,d,s_light_shadow_depth_range,s_light_shadow_depth_bias.x,s_light_shadow_iradius.w));
		#endif
		gl_FragColor = vec4(s_light_color.xyz * image * (diffuse.xyz * terms.x + specular_color.xyz * terms.y),diffuse.w);
		#ifdef RECEIVE_SHADOW && USE_TRANSLUCENT
			gl_FragColor.xyz *= shadowTranslucent(shadowOmniColor(s_texture_3,d,s_light_shadow_depth_range,s_light_shadow_depth_bias.z,s_light_shadow_iradius.w),s_light_shadow_iradius.y).xyz;
		#endif
	#endif
	
	#ifdef LIGHT_PROJ
		vec3 direction = s_light_position - position;
		vec4 texcoord = s_light_projection * vec4(position,1.0);
		vec3 image = (texcoord.w > 0.0) ? texture2DProj(s_texture_2,texcoord).xyz : vec3(0.0);
		float attenuation = lightAttenuation(direction,s_light_iradius.x * s_light_iradius.w,s_light_iradius.w * s_light_iradius.w);
		vec2 terms = lightTerms(normal,normalize(direction),view,shading) * attenuation;
		#ifdef RECEIVE_SHADOW
			vec4 t = s_light_shadow_projection * vec4(position,1.0);
			vec4 origin = s_light_shadow_projection * vec4(s_light_shadow_offset,1.0);
			terms *= mix(s_light_shadow_iradius.y,1.0,shadowProj(s_texture_4,t,origin,s_light_shadow_depth_bias.x,s_light_shadow_iradius.z));
		#endif
		gl_FragColor = vec4(s_light_color.xyz * image * (diffuse.xyz * terms.x + specular_color.xyz * terms.y),diffuse.w);
		#ifdef RECEIVE_SHADOW && USE_TRANSLUCENT
			gl_FragColor.xyz *= shadowTranslucent(shadowProjColor(s_texture_3,t,origin,s_light_shadow_depth_bias.z,s_light_shadow_iradius.z),s_light_shadow_iradius.y).xyz;
		#endif
	#endif
	
	#ifdef LIGHT_WORLD
		vec2 terms = lightTerms(normal,normalize(s_light_direction),view,shading);
		#ifdef RECEIVE_WORLD_SHADOW
			vec4 t = shadowWorldTexcoord(s_light_shadow_projections,position);
			terms *= mix(s_light_shadow_iradius.y,1.0,shadowWorld(s_texture_4,t,s_light_shadow_depth_bias.x,s_light_shadow_iradius.z));
		#endif
		gl_FragColor = vec4(s_light_color.xyz * (diffuse.xyz * terms.x + specular_color.xyz * terms.y),diffuse.w);
		#ifdef RECEIVE_WORLD_SHADOW && USE_TRANSLUCENT
			gl_FragColor.xyz *= shadowTranslucent(shadowWorldColor(s_texture_3,t,s_light_shadow_depth_bias.z,s_light_shadow_iradius.z),s_light_shadow_iradius.y).xyz;
		#endif
	#endif
}
