##version 150 compatibility
// A GUI on a mesh: the GUI's render target (slot 4) over the mesh colour,
// by the GUI's own alpha; the screen gives its own light. It is in the
// deferred buffer as any surface, so that the screen effects see it.
#include <core/shaders/common/deferred.h>

uniform sampler2D s_texture_4;
uniform vec4 s_ambient_color;
uniform vec4 diffuse_color;
uniform float gui_brightness;

varying vec4 s_texcoord_0;
#ifdef DEFERRED
	uniform vec4 s_depth_range;
	uniform mat4 s_modelview;
	uniform vec3 s_camera_position;
	uniform vec3 s_camera_direction;
	varying vec3 s_texcoord_1;
	varying vec3 s_texcoord_2;
#endif

void main() {
	#ifdef DEFERRED
		float depth = dot(s_texcoord_1 - s_camera_position,s_camera_direction) / s_depth_range.y;
		gl_FragColor = deferredEncode(mat3(s_modelview) * s_texcoord_2,depth,0.0);
	#else
		vec4 gui = texture2D(s_texture_4,s_texcoord_0.xy);
		vec3 base = diffuse_color.xyz * s_ambient_color.xyz;
		gl_FragColor = vec4(mix(base,gui.xyz * gui_brightness,gui.w),1.0);
	#endif
}
