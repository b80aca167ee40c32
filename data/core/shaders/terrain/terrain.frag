##version 150 compatibility
// Terrain surfaces: the tiled surface textures (diffuse, normal, specular)
// chosen by height and slope (or by the mask clip-map), written into the
// deferred buffer so that the screen effects and the deferred lights see
// the ground, lit by the ambient pass and every forward light with its
// shadow. The diffuse clip-map tints the ground; the normal comes from the
// surface's own slope (or the normal clip-map), bent by the normal texture.
// The object binds its surface textures and clip-maps for the ambient and
// the light passes only, so the deferred buffer keeps the slope's normal.
// A surface texture the object lacks is not read at all (the variants
// without DIFFUSE_TEXTURE, NORMAL_TEXTURE or SPECULAR_TEXTURE): white tiles
// for the diffuse and specular ones, flat ones for the normal one.
#include <core/shaders/common/deferred.h>
#include <core/shaders/terrain/light.h>

#ifdef USE_TEXTURE_ARRAY
	#define SURFACE_SAMPLER sampler2DArray
#else
	#define SURFACE_SAMPLER sampler2D
#endif
#ifdef DIFFUSE_TEXTURE
	uniform SURFACE_SAMPLER s_texture_0;
#endif
#ifdef NORMAL_TEXTURE
	uniform SURFACE_SAMPLER s_texture_1;
#endif
#ifdef SPECULAR_TEXTURE
	uniform SURFACE_SAMPLER s_texture_2;
#endif
// the mask or the diffuse clip-map from unit 3 (the diffuse one takes the
// units when both are set), the normal clip-map from unit 7
#ifdef MASK_CLIPMAP || DIFFUSE_CLIPMAP
	#ifdef USE_TEXTURE_ARRAY
		uniform sampler2DArray s_texture_3;
		uniform sampler2D s_texture_4;
	#else
		uniform sampler2D s_texture_3;
		uniform sampler2D s_texture_4;
		uniform sampler2D s_texture_5;
		uniform sampler2D s_texture_6;
	#endif
#elif MASK_CLIPMAP_LEVEL || DIFFUSE_CLIPMAP_LEVEL
	uniform sampler2D s_texture_3;
#endif
#ifdef NORMAL_CLIPMAP
	#ifdef USE_TEXTURE_ARRAY
		uniform sampler2DArray s_texture_7;
		uniform sampler2D s_texture_8;
	#else
		uniform sampler2D s_texture_7;
		uniform sampler2D s_texture_8;
		uniform sampler2D s_texture_9;
		uniform sampler2D s_texture_10;
	#endif
#elif NORMAL_CLIPMAP_LEVEL
	uniform sampler2D s_texture_7;
#endif
#ifdef MASK_CLIPMAP
	uniform vec4 s_terrain_mask_texcoord[16];
	uniform vec4 s_terrain_mask_texoffset[16];
#endif
#ifdef DIFFUSE_CLIPMAP
	uniform vec4 s_terrain_diffuse_texcoord[16];
	uniform vec4 s_terrain_diffuse_texoffset[16];
#endif
#ifdef NORMAL_CLIPMAP
	uniform vec4 s_terrain_normal_texcoord[16];
	uniform vec4 s_terrain_normal_texoffset[16];
#endif
uniform sampler2D s_texture_12;
#ifdef AMBIENT
	uniform samplerCube s_texture_14;
	uniform vec3 s_material_shading;
#endif
uniform vec4 s_material_textures[16];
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
#ifdef NORMAL_CLIPMAP || NORMAL_CLIPMAP_LEVEL
	varying vec3 s_texcoord_3;
#endif

/* The surface texture's three tiles at tiled coordinates, weighted. The
 * gradients are those of the unwrapped coordinates, so that the mip level
 * does not jump at the tiles' edges. Only tiles of some weight are read: a
 * loop over them, since a block of pixels leaves a loop once none of them
 * has a tile left, while both sides of a branch are run for all.
 */
#ifdef USE_TEXTURE_ARRAY
	vec4 surfaceTile(sampler2DArray map,int i,vec2 uv,vec2 dx,vec2 dy) {
		return textureGrad(map,vec3(uv,float(i * 5)),dx,dy);
	}
#else
	// layer i is the tile in column i / 4, row i % 4, padded by half a tile
	vec4 surfaceTile(sampler2D map,int i,vec2 uv,vec2 dx,vec2 dy) {
		vec2 cell = vec2(float(i * 5 / 4),float(i * 5 % 4));
		return textureGrad(map,(cell + 0.25 + fract(uv) * 0.5) * 0.25,dx * 0.125,dy * 0.125);
	}
#endif
vec4 surface(SURFACE_SAMPLER map,vec2 uv,vec3 weights) {
	vec2 dx = dFdx(uv), dy = dFdy(uv);
	// low ground, high ground and steep ground are tiles 0, 5 and 10
	int i = (weights.x > 0.0) ? 0 : ((weights.y > 0.0) ? 1 : 2);
	int left = int(weights.x > 0.0) + int(weights.y > 0.0) + int(weights.z > 0.0);
	vec4 sum = vec4(0.0);
	for(;;) {
		sum += surfaceTile(map,i,uv,dx,dy) * weights[i];
		if(--left <= 0) break;
		i = (i == 0 && weights.y > 0.0) ? 1 : 2;
	}
	return sum;
}

/* Clip-maps: every level but the last keeps a window of clip x clip texels
 * around the camera, stored toroidally in its texture; the last level holds
 * the whole terrain at scale 1. A point reads the finest level whose window
 * holds it a texel inside the edge (so that filtering does not reach across
 * the wrap), else the last level. With texture arrays the windows are the
 * layers of one array on the clip-map's first unit and the last level is on
 * the next; without, each level has a unit (four here). A clip-map of one
 * level is a plain texture on its first unit.
 */
#ifdef MASK_CLIPMAP || DIFFUSE_CLIPMAP || NORMAL_CLIPMAP
	int clipmapLevel(vec4 texcoord[16],vec2 uv,float clip) {
		float limit = 0.5 - 1.0 / clip;
		int i = 0;
		for(; i < 15; i++) {
			if(texcoord[i].x < 1.5) break;
			vec2 p = abs(uv * texcoord[i].xy + texcoord[i].zw);
			if(max(p.x,p.y) < limit) break;
		}
		return i;
	}
	#ifdef USE_TEXTURE_ARRAY
		vec4 clipmap(sampler2DArray levels,sampler2D last,vec4 texcoord[16],vec4 texoffset[16],vec2 uv) {
			vec2 dx = dFdx(uv), dy = dFdy(uv);
			int i = clipmapLevel(texcoord,uv,float(textureSize(levels,0).x));
			if(texcoord[i].x < 1.5) return textureGrad(last,uv,dx,dy);
			return textureLod(levels,vec3(uv * texcoord[i].xy + texoffset[i].zw,float(i)),0.0);
		}
	#else
		vec4 clipmapTexel(sampler2D level,vec4 texcoord,vec4 texoffset,vec2 uv,vec2 dx,vec2 dy) {
			if(texcoord.x < 1.5) return textureGrad(level,uv,dx,dy);
			return textureLod(level,uv * texcoord.xy + texoffset.zw,0.0);
		}
		// samplers take constant indices only: a chain over the units
		vec4 clipmap(sampler2D l0,sampler2D l1,sampler2D l2,sampler2D l3,vec4 texcoord[16],vec4 texoffset[16],vec2 uv) {
			vec2 dx = dFdx(uv), dy = dFdy(uv);
			int i = clipmapLevel(texcoord,uv,float(textureSize(l0,0).x));
			if(i == 0) return clipmapTexel(l0,texcoord[0],texoffset[0],uv,dx,dy);
			if(i == 1) return clipmapTexel(l1,texcoord[1],texoffset[1],uv,dx,dy);
			if(i == 2) return clipmapTexel(l2,texcoord[2],texoffset[2],uv,dx,dy);
			return clipmapTexel(l3,texcoord[3],texoffset[3],uv,dx,dy);
		}
	#endif
#endif
#ifdef USE_TEXTURE_ARRAY
	#define CLIPMAP_3(TEXCOORD,TEXOFFSET) clipmap(s_texture_3,s_texture_4,TEXCOORD,TEXOFFSET,s_texcoord_0.xy)
	#define CLIPMAP_7(TEXCOORD,TEXOFFSET) clipmap(s_texture_7,s_texture_8,TEXCOORD,TEXOFFSET,s_texcoord_0.xy)
#else
	#define CLIPMAP_3(TEXCOORD,TEXOFFSET) clipmap(s_texture_3,s_texture_4,s_texture_5,s_texture_6,TEXCOORD,TEXOFFSET,s_texcoord_0.xy)
	#define CLIPMAP_7(TEXCOORD,TEXOFFSET) clipmap(s_texture_7,s_texture_8,s_texture_9,s_texture_10,TEXCOORD,TEXOFFSET,s_texcoord_0.xy)
#endif

void main() {
	vec3 position = s_texcoord_1;
	vec3 normal = normalize(cross(dFdx(position),dFdy(position)));
	if(normal.z < 0.0) normal = -normal;
	vec2 uv = s_texcoord_0.xy * tiling;
	
	// the ground's normal in the terrain's frame: x and y unsigned (the
	// clip-map is no signed texture, whatever its format), z made up, so
	// that two-channel maps serve
	#ifdef NORMAL_CLIPMAP || NORMAL_CLIPMAP_LEVEL
		#ifdef NORMAL_CLIPMAP
			vec2 ground = CLIPMAP_7(s_terrain_normal_texcoord,s_terrain_normal_texoffset).xy * 2.0 - 1.0;
		#else
			vec2 ground = texture2D(s_texture_7,s_texcoord_0.xy).xy * 2.0 - 1.0;
		#endif
		vec3 up = normalize(s_texcoord_3);
		vec3 across = normalize(s_texcoord_2 - up * dot(up,s_texcoord_2));
		normal = normalize(across * ground.x + cross(up,across) * ground.y + up * sqrt(max(1.0 - dot(ground,ground),0.0)));
	#endif
	
	// low ground, high ground and steep ground
	#ifdef MASK_CLIPMAP
		vec3 weights = CLIPMAP_3(s_terrain_mask_texcoord,s_terrain_mask_texoffset).xyz;
	#elif MASK_CLIPMAP_LEVEL
		vec3 weights = texture2D(s_texture_3,s_texcoord_0.xy).xyz;
	#else
		float high = smoothstep(0.35,0.6,s_texcoord_0.z);
		float steep = smoothstep(0.75,0.55,normal.z);
		vec3 weights = vec3((1.0 - high) * (1.0 - steep),high * (1.0 - steep),steep);
	#endif
	weights /= max(dot(weights,vec3(1.0)),1e-3);
	#ifdef DIFFUSE_TEXTURE
		vec4 diffuse = vec4(surface(s_texture_0,uv,weights).xyz,1.0) * diffuse_color;
	#else
		vec4 diffuse = diffuse_color;
	#endif
	// the clip-map's colour over the whole terrain multiplies the tiles, so
	// that their detail keeps its contrast under every tint
	#ifdef DIFFUSE_CLIPMAP
		diffuse.xyz *= CLIPMAP_3(s_terrain_diffuse_texcoord,s_terrain_diffuse_texoffset).xyz;
	#elif DIFFUSE_CLIPMAP_LEVEL
		diffuse.xyz *= texture2D(s_texture_3,s_texcoord_0.xy).xyz;
	#endif
	vec3 view = normalize(s_camera_position - position);
	
	#ifdef AMBIENT || LIGHT_SPOT || LIGHT_OMNI || LIGHT_PROJ || LIGHT_WORLD
		#ifdef SPECULAR_TEXTURE
			vec3 specular = specular_color.xyz * surface(s_texture_2,uv,weights).xyz;
		#else
			vec3 specular = specular_color.xyz;
		#endif
		#ifdef NORMAL_TEXTURE
			vec4 bump = surface(s_texture_1,uv,weights);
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
