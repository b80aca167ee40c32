##version 150 compatibility
// The picture of the object: its alpha cuts the quad.
#include <core/shaders/common/deferred.h>

uniform sampler2D s_texture_0;

varying vec2 s_texcoord_0;
varying float s_texcoord_1;

void main() {
	vec4 color = texture2D(s_texture_0,s_texcoord_0);
	if(color.w < 0.5) discard;
	#ifdef DEFERRED
		// a picture has no normals of its own: it faces the viewer
		gl_FragColor = deferredEncode(vec3(0.0,0.0,1.0),s_texcoord_1,0.0);
	#else
		gl_FragColor = vec4(color.xyz,1.0);
	#endif
}
