/* The forward light passes of the terrain and the grass: one light (or a
 * spot batch) with its attenuation, image and shadow, in world space, as
 * the mesh materials light. Both materials put the light textures on the
 * same units: the projected light's image or the omni light's cube on 13,
 * the shadow depth map on 15 (0 to 12 hold their own textures and
 * clip-maps).
 */
#include <core/shaders/common/light.h>
#include <core/shaders/common/shadow.h>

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
	uniform vec3 s_material_shading;
#endif
#ifdef LIGHT_OMNI
	uniform samplerCube s_texture_13;
	#ifdef USE_TEXTURE_ARRAY
		uniform sampler2DArrayShadow s_texture_15;
	#else
		uniform sampler2DShadow s_texture_15;
	#endif
#endif
#ifdef LIGHT_PROJ
	uniform sampler2D s_texture_13;
	uniform sampler2DShadow s_texture_15;
#endif
#ifdef LIGHT_WORLD
	#ifdef USE_REPLICATION
		uniform sampler2DArrayShadow s_texture_15;
	#else
		uniform sampler2DShadow s_texture_15;
	#endif
#endif

/* How much of the light reaches the point past the shadow casters: the
 * light's shadow ambient in full shadow, 1 in the open.
 */
#ifdef RECEIVE_SHADOW || RECEIVE_WORLD_SHADOW
	float terrainShadow(vec3 position) {
		#ifdef LIGHT_OMNI
			// the shadow faces lie along the world's axes, not the light's
			vec3 d = position - s_light_shadow_offset;
			float shadow = shadowOmni(s_texture_15,d,s_light_shadow_depth_range,s_light_shadow_depth_bias.x,s_light_shadow_iradius.w);
		#endif
		#ifdef LIGHT_PROJ
			vec4 t = s_light_shadow_projection * vec4(position,1.0);
			vec4 origin = s_light_shadow_projection * vec4(s_light_shadow_offset,1.0);
			float shadow = shadowProj(s_texture_15,t,origin,s_light_shadow_depth_bias.x,s_light_shadow_iradius.z);
		#endif
		#ifdef LIGHT_WORLD
			vec4 t = shadowWorldTexcoord(s_light_shadow_projections,position);
			float shadow = shadowWorld(s_texture_15,t,s_light_shadow_depth_bias.x,s_light_shadow_iradius.z);
		#endif
		return mix(s_light_shadow_iradius.y,1.0,shadow);
	}
#endif

/* The light of this pass on a surface of the given diffuse and specular
 * colours.
 */
vec3 terrainLight(vec3 position,vec3 normal,vec3 view,vec3 diffuse,vec3 specular) {
	vec3 color = vec3(0.0);
	#ifdef LIGHT_SPOT
		// each light of the batch with its own scales
		for(int i = 0; i < 4; i++) {
			vec3 direction = s_light_positions[i].xyz - position;
			float attenuation = lightAttenuation(direction,s_light_iradiuses[i],s_light_attenuations[i]);
			vec2 terms = lightTerms(normal,normalize(direction),view,vec4(s_material_shadings[i].xyz,0.0)) * attenuation;
			color += s_light_colors[i].xyz * (diffuse * terms.x + specular * terms.y);
		}
	#endif
	#ifdef LIGHT_OMNI
		vec3 direction = s_light_position - position;
		// the radii and the image lie along the light's own axes
		vec3 local = vec3(dot(direction,s_light_transform[0].xyz),dot(direction,s_light_transform[1].xyz),dot(direction,s_light_transform[2].xyz));
		float attenuation = lightAttenuation(local * s_light_iradius.xyz,s_light_iradius.w,s_light_iradius.w * s_light_iradius.w);
		vec3 image = textureCube(s_texture_13,-local).xyz;
		vec2 terms = lightTerms(normal,normalize(direction),view,vec4(s_material_shading,0.0)) * attenuation;
		color = s_light_color.xyz * image * (diffuse * terms.x + specular * terms.y);
	#endif
	#ifdef LIGHT_PROJ
		vec3 direction = s_light_position - position;
		vec4 texcoord = s_light_projection * vec4(position,1.0);
		vec3 image = (texcoord.w > 0.0) ? texture2DProj(s_texture_13,texcoord).xyz : vec3(0.0);
		float attenuation = lightAttenuation(direction,s_light_iradius.x * s_light_iradius.w,s_light_iradius.w * s_light_iradius.w);
		vec2 terms = lightTerms(normal,normalize(direction),view,vec4(s_material_shading,0.0)) * attenuation;
		color = s_light_color.xyz * image * (diffuse * terms.x + specular * terms.y);
	#endif
	#ifdef LIGHT_WORLD
		vec2 terms = lightTerms(normal,normalize(s_light_direction),view,vec4(s_material_shading,0.0));
		color = s_light_color.xyz * (diffuse * terms.x + specular * terms.y);
	#endif
	#ifdef RECEIVE_SHADOW || RECEIVE_WORLD_SHADOW
		color *= terrainShadow(position);
	#endif
	return color;
}
