##version 150 compatibility
// The sky's three surfaces. The dome's vertices are unit directions in the
// sky's frame (turned by its tangent and binormal), drawn on the far
// plane; the cloud slices are camera-relative points; the shadow is one
// quad on the near plane.
attribute vec4 s_attribute_0;

uniform mat4 s_modelviewprojection;
uniform vec3 s_camera_position;
uniform vec4 s_depth_range;

#ifdef SPHERE
	uniform vec3 s_sky_tangent;
	uniform vec3 s_sky_binormal;
#endif
#ifdef CLOUDS
	uniform mat4 s_sky_texcoord;
#endif
#ifdef SHADOW
	uniform mat4 s_sky_modelviewprojection;
#endif

varying vec3 s_texcoord_0;
varying vec3 s_texcoord_1;

void main() {
	#ifdef SPHERE
		vec3 normal = cross(s_sky_tangent,s_sky_binormal);
		vec3 direction = s_sky_tangent * s_attribute_0.x + s_sky_binormal * s_attribute_0.y + normal * s_attribute_0.z;
		gl_Position = s_modelviewprojection * vec4(direction * (s_depth_range.y * 0.5),1.0);
		// behind everything drawn
		gl_Position.z = gl_Position.w * 0.999999;
		s_texcoord_0 = direction;
		s_texcoord_1 = s_attribute_0.xyz;
	#endif
	#ifdef CLOUDS
		gl_Position = s_modelviewprojection * vec4(s_attribute_0.xyz,1.0);
		s_texcoord_0 = (s_sky_texcoord * vec4(s_attribute_0.xyz + s_camera_position,1.0)).xyz;
		s_texcoord_1 = s_attribute_0.xyz;
	#endif
	#ifdef SHADOW
		gl_Position = s_sky_modelviewprojection * vec4(s_attribute_0.xyz,1.0);
		// just inside the near plane, in front of everything
		gl_Position.z = -gl_Position.w * 0.99999;
		s_texcoord_0 = s_attribute_0.xyz;
		s_texcoord_1 = s_attribute_0.xyz;
	#endif
}
