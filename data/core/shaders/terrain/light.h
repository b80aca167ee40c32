/* The forward light passes of the terrain and the grass: one light (or a
 * spot batch) with its attenuation, image and shadow, in world space, as
 * the mesh materials light. Both materials put the light textures on the
 * same units: the projected light's image or the omni light's cube on 13,
 * the shadow depth map on 15 (0 to 12 hold their own textures and
 * clip-maps).
 */
#include <core/shaders/common/light.h>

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
			vec3 d = position - s_light_shadow_offset;
			d = vec3(dot(d,s_light_transform[0].xyz),dot(d,s_light_transform[1].xyz),dot(d,s_light_transform[2].xyz));
			float shadow = lightOmniShadow(s_texture_15,d,s_light_shadow_depth_range,s_light_shadow_depth_bias.x);
		#endif
		#ifdef LIGHT_PROJ
			vec4 t = s_light_shadow_projection * vec4(position,1.0);
			t.z -= s_light_shadow_depth_bias.x * t.w;
			float shadow = textureProj(s_texture_15,t);
		#endif
		#ifdef LIGHT_WORLD
			// the nearest split whose map holds the point; far ground past
			// the last split is in the open. Without replication each split
			// has a quarter of one map: a point must fall in its own cell, or
			// it reads a farther split's depths
			int split = -1;
			for(int i = 3; i >= 0; i--) {
				vec4 t = s_light_shadow_projections[i] * vec4(position,1.0);
				#ifdef USE_REPLICATION
					vec3 low = vec3(0.0), high = vec3(1.0);
				#else
					vec3 low = vec3(float(i & 1),float(i >> 1),0.0) * vec3(0.5,0.5,0.0);
					vec3 high = low + vec3(0.5,0.5,1.0);
				#endif
				if(all(greaterThan(t.xyz,low)) && all(lessThan(t.xyz,high))) split = i;
			}
			if(split < 0) return 1.0;
			vec4 t = s_light_shadow_projections[split] * vec4(position,1.0);
			#ifdef USE_REPLICATION
				float shadow = texture(s_texture_15,vec4(t.xy,float(split),t.z - s_light_shadow_depth_bias.x));
			#else
				float shadow = texture(s_texture_15,vec3(t.xy,t.z - s_light_shadow_depth_bias.x));
			#endif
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
