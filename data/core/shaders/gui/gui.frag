##version 150 compatibility
// GUI widgets: the texture of slot 4 by the widget colour. The object binds
// the black texture there for its background quad, and the GUI binds each
// widget's texture on that same unit as it draws. The deferred pass writes
// what the object draws there (its background, or without one its widgets)
// as a surface facing the camera, so that the screen effects see the GUI.
#include <core/shaders/common/deferred.h>

uniform sampler2D s_texture_4;

varying vec4 s_texcoord_0;
varying vec4 s_texcoord_1;
#ifdef DEFERRED
	uniform vec4 s_depth_range;
	uniform mat4 s_modelview;
	uniform vec3 s_camera_position;
	uniform vec3 s_camera_direction;
	varying vec3 s_texcoord_2;
	varying vec3 s_texcoord_3;
#endif

void main() {
	#ifdef DEFERRED
		vec3 normal = s_texcoord_3;
		if(dot(normal,s_camera_position - s_texcoord_2) < 0.0) normal = -normal;
		float depth = dot(s_texcoord_2 - s_camera_position,s_camera_direction) / s_depth_range.y;
		gl_FragColor = deferredEncode(mat3(s_modelview) * normal,depth,0.0);
	#else
		gl_FragColor = texture2D(s_texture_4,s_texcoord_0.xy) * s_texcoord_1;
	#endif
}
