##version 150 compatibility
// The final image: the lit frame with refraction, depth of field, exposure
// and the glow and bloom added, through the colour-correction lookup.
#include <core/shaders/common/deferred.h>
#include <core/shaders/common/hdr.h>

uniform sampler2D s_texture_0;
uniform DEFERRED_SAMPLER s_texture_1;
uniform DEFERRED_SAMPLER s_texture_3;
uniform sampler2D s_texture_4;
uniform sampler2D s_texture_5;
uniform sampler2D s_texture_6;
uniform sampler2D s_texture_7;
uniform sampler3D s_texture_8;
uniform vec4 focal_distance;
uniform vec4 focal_range;
uniform vec4 blur_irange;

varying vec2 s_texcoord_0;

void main() {
	vec2 texcoord = s_texcoord_0;
	#ifdef REFRACTION
		// the refraction buffer holds view-space offsets around one half:
		// a tenth of the height per unit both ways, so the bend is the
		// same across as up and down at any shape of the view
		vec4 refraction = deferredAverage(s_texture_3,s_texcoord_0);
		vec2 size = vec2(textureSize(s_texture_0,0));
		texcoord += (refraction.xy - 0.5 * refraction.w) * vec2(size.y / size.x,1.0) * 0.1;
	#endif
	vec4 color = texture2D(s_texture_0,texcoord);
	#ifdef DOF
		float depth = deferredDepth(deferredRead(s_texture_1,s_texcoord_0));
		float blur = clamp((abs(depth - focal_distance.x) - focal_range.x) * blur_irange.x,0.0,1.0);
		color.xyz = mix(color.xyz,texture2D(s_texture_5,s_texcoord_0).xyz,blur);
	#endif
	// the glow is of the frame's own brightness: exposed with it; the bloom
	// is made from the exposed frame already
	#ifdef GLOW
		color.xyz += texture2D(s_texture_4,s_texcoord_0).xyz;
	#endif
	#ifdef HDR
		color.xyz *= hdrScale(texture2D(s_texture_6,vec2(0.5)));
		color.xyz += texture2D(s_texture_7,s_texcoord_0).xyz;
	#endif
	// the lookup holds the corrected colour of input x / 31 in texel x:
	// read at the texel centres
	vec3 lookup = clamp(color.xyz,0.0,1.0);
	color.xyz = texture3D(s_texture_8,lookup * (31.0 / 32.0) + 0.5 / 32.0).xyz;
	gl_FragColor = color;
}
