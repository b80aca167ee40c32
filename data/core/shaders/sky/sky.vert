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
		// the rim on the horizon drawn at the nadir instead: the lowest band
		// closes the sky underneath, where the world may end before the view
		// does and the background would show
		vec3 point = (s_attribute_0.z > 1e-3) ? s_attribute_0.xyz : vec3(0.0,0.0,-1.0);
		vec3 normal = cross(s_sky_tangent,s_sky_binormal);
		vec3 direction = s_sky_tangent * point.x + s_sky_binormal * point.y + normal * point.z;
		gl_Position = s_modelviewprojection * vec4(direction * (s_depth_range.y * 0.5),1.0);
		// behind everything drawn
		gl_Position.z = gl_Position.w * 0.999999;
		s_texcoord_0 = direction;
		s_texcoord_1 = point;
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
