##version 150 compatibility
// Grass blades: the blade texture cut at half alpha (less as the blade fades
// out), darker at the root, lit along the ground normal by the ambient pass
// with the deferred lights, by the light probes around the field and by
// every forward light with its shadow, written into the deferred buffer with
// that normal so that the screen effects and the deferred lights see the
// blades, and cut the same way in the shadow maps. Blades do not shine.
#include <core/shaders/common/deferred.h>
#include <core/shaders/terrain/light.h>

uniform sampler2D s_texture_0;
uniform sampler2D s_texture_12;
#ifdef AMBIENT
	uniform samplerCube s_texture_14;
#endif
uniform vec4 s_material_textures[16];
uniform vec4 s_ambient_color;
uniform vec4 s_viewport;
uniform vec4 s_depth_range;
uniform mat4 s_modelview;
uniform vec3 s_camera_position;
uniform vec3 s_camera_direction;
uniform vec4 diffuse_color;

varying vec4 s_texcoord_0;
varying vec3 s_texcoord_1;
varying vec3 s_texcoord_2;
#ifdef SHADOW_WORLD && USE_REPLICATION
	// the geometry stage passes the blade's coordinates on under this name
	// alone: s_texcoord_0 is not written there
	varying vec4 s_shadow_texcoord;
#endif

void main() {
	#ifdef SHADOW_WORLD && USE_REPLICATION
		vec4 texcoord = s_shadow_texcoord;
	#else
		vec4 texcoord = s_texcoord_0;
	#endif
	vec4 blade = texture2D(s_texture_0,texcoord.xy);
	if(blade.w * texcoord.z < 0.5) discard;
	vec3 diffuse = blade.xyz * diffuse_color.xyz * mix(0.6,1.0,texcoord.w);
	vec3 position = s_texcoord_1;
	vec3 normal = s_texcoord_2;
	
	#ifdef DEFERRED
		float depth = dot(position - s_camera_position,s_camera_direction) / s_depth_range.y;
		gl_FragColor = deferredEncode(mat3(s_modelview) * normal,depth,0.0);
	#endif
	
	#ifdef AMBIENT
		// the deferred lights of this pixel, added up by the light passes, and
		// the environment's light at the ground's normal
		vec4 light = vec4(0.0);
		if(s_material_textures[12].x > 0.0) light = texture2D(s_texture_12,gl_FragCoord.xy * s_viewport.zw);
		vec3 ambient = s_ambient_color.xyz + textureCube(s_texture_14,normal).xyz;
		gl_FragColor = vec4(diffuse * (ambient + light.xyz),1.0);
	#endif
	
	#ifdef LIGHT_PROB
		// the probes around the field, along the ground's normal
		gl_FragColor = vec4(diffuse * lightProb(normal),1.0);
	#endif
	
	#ifdef LIGHT_SPOT || LIGHT_OMNI || LIGHT_PROJ || LIGHT_WORLD
		gl_FragColor = vec4(terrainLight(position,normal,normalize(s_camera_position - position),diffuse,vec3(0.0)),1.0);
	#endif
	
	#ifdef SHADOW_OMNI || SHADOW_PROJ || SHADOW_WORLD
		gl_FragColor = vec4(1.0);
	#endif
}
