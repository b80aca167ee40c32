##version 150 compatibility
// Terrain surfaces: the tiled surface texture chosen by height and slope
// (or by the mask clip-map), lit by the ambient pass and the world light,
// and written into the deferred buffer so that the screen effects see the
// ground. The normal comes from the surface's own slope.
#include <core/shaders/common/deferred.h>
#include <core/shaders/common/light.h>

#ifdef USE_TEXTURE_ARRAY
	uniform sampler2DArray s_texture_0;
#else
	uniform sampler2D s_texture_0;
#endif
#ifdef MASK
	uniform sampler2D s_texture_3;
#endif
uniform sampler2D s_texture_12;
uniform vec4 s_material_textures[16];
uniform vec4 s_solid_color;
uniform vec4 s_ambient_color;
uniform vec4 s_viewport;
uniform vec4 s_depth_range;
uniform mat4 s_modelview;
uniform vec3 s_camera_position;
uniform vec3 s_camera_direction;
uniform vec3 s_material_shading;
uniform vec4 diffuse_color;
uniform vec4 specular_color;
uniform float tiling;

#ifdef LIGHT_WORLD
	uniform vec3 s_light_direction;
	uniform vec4 s_light_color;
#endif

varying vec4 s_texcoord_0;
varying vec3 s_texcoord_1;

// one tile of the surface texture at tiled coordinates
vec3 tile(int index,vec2 uv) {
	#ifdef USE_TEXTURE_ARRAY
		return texture(s_texture_0,vec3(uv,float(index))).xyz;
	#else
		// a layer is the tile in column index / 4, row index % 4, padded by half a tile
		vec2 cell = vec2(float(index / 4),float(index - (index / 4) * 4));
		return texture2D(s_texture_0,(cell + 0.25 + fract(uv) * 0.5) * 0.25).xyz;
	#endif
}

void main() {
	vec3 position = s_texcoord_1;
	vec3 normal = normalize(cross(dFdx(position),dFdy(position)));
	if(normal.z < 0.0) normal = -normal;
	vec2 uv = s_texcoord_0.xy * tiling;
	
	// low ground, high ground and steep ground
	#ifdef MASK
		vec3 weights = texture2D(s_texture_3,s_texcoord_0.xy).xyz;
	#else
		float high = smoothstep(0.35,0.6,s_texcoord_0.z);
		float steep = smoothstep(0.75,0.55,normal.z);
		vec3 weights = vec3((1.0 - high) * (1.0 - steep),high * (1.0 - steep),steep);
	#endif
	weights /= max(dot(weights,vec3(1.0)),1e-3);
	vec3 color = tile(0,uv) * weights.x + tile(5,uv) * weights.y + tile(10,uv) * weights.z;
	vec4 diffuse = vec4(color,1.0) * diffuse_color;
	vec3 view = normalize(s_camera_position - position);
	vec4 shading = vec4(s_material_shading.xyz,0.0);
	
	#ifdef WIREFRAME
		gl_FragColor = s_solid_color;
	#endif
	
	#ifdef DEFERRED
		// the ground does not glow
		float depth = dot(position - s_camera_position,s_camera_direction) / s_depth_range.y;
		gl_FragColor = deferredEncode(mat3(s_modelview) * normal,depth,0.0);
	#endif
	
	#ifdef AMBIENT
		vec4 light = vec4(0.0);
		if(s_material_textures[12].x > 0.0) light = texture2D(s_texture_12,gl_FragCoord.xy * s_viewport.zw);
		gl_FragColor = vec4(diffuse.xyz * (s_ambient_color.xyz + light.xyz) + specular_color.xyz * light.w,1.0);
	#endif
	
	#ifdef LIGHT_WORLD
		vec2 terms = lightTerms(normal,normalize(s_light_direction),view,shading);
		gl_FragColor = vec4(s_light_color.xyz * (diffuse.xyz * terms.x + specular_color.xyz * terms.y),1.0);
	#endif
}
