##version 150 compatibility
// Terrain surfaces: the tiled surface textures (diffuse, normal, specular)
// chosen by height and slope (or by the mask clip-map), written into the
// deferred buffer so that the screen effects and the deferred lights see
// the ground, lit by the ambient pass and every forward light with its
// shadow. The normal comes from the surface's own slope, bent by the normal
// texture; the object binds its surface textures for the ambient and the
// light passes only, so the deferred buffer keeps the slope's normal.
#include <core/shaders/common/deferred.h>
#include <core/shaders/terrain/light.h>

#ifdef USE_TEXTURE_ARRAY
	uniform sampler2DArray s_texture_0;
	uniform sampler2DArray s_texture_1;
	uniform sampler2DArray s_texture_2;
#else
	uniform sampler2D s_texture_0;
	uniform sampler2D s_texture_1;
	uniform sampler2D s_texture_2;
#endif
#ifdef MASK
	uniform sampler2D s_texture_3;
#endif
uniform sampler2D s_texture_12;
#ifdef AMBIENT
	uniform samplerCube s_texture_14;
	uniform vec3 s_material_shading;
#endif
uniform vec4 s_material_textures[16];
uniform vec4 s_solid_color;
uniform vec4 s_ambient_color;
uniform vec4 s_viewport;
uniform vec4 s_depth_range;
uniform mat4 s_modelview;
uniform vec3 s_camera_position;
uniform vec3 s_camera_direction;
uniform vec4 diffuse_color;
uniform vec4 specular_color;
uniform float tiling;

varying vec4 s_texcoord_0;
varying vec3 s_texcoord_1;
varying vec3 s_texcoord_2;

/* The surface texture's three tiles at tiled coordinates, weighted. The
 * gradients are those of the unwrapped coordinates, so that the mip level
 * does not jump at the tiles' edges.
 */
#ifdef USE_TEXTURE_ARRAY
	vec4 surface(sampler2DArray map,vec2 uv,vec3 weights) {
		vec2 dx = dFdx(uv), dy = dFdy(uv);
		vec4 low = textureGrad(map,vec3(uv,0.0),dx,dy);
		vec4 high = textureGrad(map,vec3(uv,5.0),dx,dy);
		vec4 steep = textureGrad(map,vec3(uv,10.0),dx,dy);
		return low * weights.x + high * weights.y + steep * weights.z;
	}
#else
	// layer i is the tile in column i / 4, row i % 4, padded by half a tile
	vec4 tile(sampler2D map,vec2 cell,vec2 uv,vec2 dx,vec2 dy) {
		return textureGrad(map,(cell + 0.25 + fract(uv) * 0.5) * 0.25,dx,dy);
	}
	vec4 surface(sampler2D map,vec2 uv,vec3 weights) {
		vec2 dx = dFdx(uv) * 0.125, dy = dFdy(uv) * 0.125;
		vec4 low = tile(map,vec2(0.0,0.0),uv,dx,dy);
		vec4 high = tile(map,vec2(1.0,1.0),uv,dx,dy);
		vec4 steep = tile(map,vec2(2.0,2.0),uv,dx,dy);
		return low * weights.x + high * weights.y + steep * weights.z;
	}
#endif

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
	vec4 diffuse = vec4(surface(s_texture_0,uv,weights).xyz,1.0) * diffuse_color;
	vec3 view = normalize(s_camera_position - position);
	
	#ifdef AMBIENT || LIGHT_SPOT || LIGHT_OMNI || LIGHT_PROJ || LIGHT_WORLD
		// the object binds white or flat tiles for a texture it lacks
		vec4 bump = surface(s_texture_1,uv,weights);
		vec3 specular = specular_color.xyz * surface(s_texture_2,uv,weights).xyz;
		#ifdef USE_ARB_TEXTURE_SNORM
			vec3 n = bump.xyz;
		#else
			vec3 n = bump.xyz * 2.0 - 1.0;
		#endif
		// the tangent frame: the terrain's x axis along the slope
		vec3 tangent = normalize(s_texcoord_2 - normal * dot(normal,s_texcoord_2));
		vec3 binormal = cross(normal,tangent);
		normal = normalize(tangent * n.x + binormal * n.y + normal * n.z);
	#endif
	
	#ifdef WIREFRAME
		gl_FragColor = s_solid_color;
	#endif
	
	#ifdef DEFERRED
		// the ground does not glow
		float depth = dot(position - s_camera_position,s_camera_direction) / s_depth_range.y;
		gl_FragColor = deferredEncode(mat3(s_modelview) * normal,depth,0.0);
	#endif
	
	#ifdef AMBIENT
		// the deferred lights weighed by the material's scales (bound doubled
		// here, as its forward lights have them); the environment's light at
		// the normal
		vec4 light = vec4(0.0);
		if(s_material_textures[12].x > 0.0) light = texture2D(s_texture_12,gl_FragCoord.xy * s_viewport.zw);
		vec3 highlight = deferredSpecular(light) * (s_material_shading.y * 0.5);
		light.xyz *= s_material_shading.x * 0.5;
		vec3 ambient = s_ambient_color.xyz + textureCube(s_texture_14,normal).xyz;
		gl_FragColor = vec4(diffuse.xyz * (ambient + light.xyz) + specular * highlight,1.0);
	#endif
	
	#ifdef LIGHT_SPOT || LIGHT_OMNI || LIGHT_PROJ || LIGHT_WORLD
		gl_FragColor = vec4(terrainLight(position,normal,view,diffuse.xyz,specular),1.0);
	#endif
}
