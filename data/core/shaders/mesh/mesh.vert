##version 150 compatibility
// Static mesh vertices: position x, y in attribute 0, texture coordinates in
// 1, the normal with position z in 2's w, the tangent in 3. The object's
// transform rows come from the instance array, the transform attributes or
// the transform uniform; positions go to the GPU relative to the camera.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;
attribute vec4 s_attribute_2;
attribute vec4 s_attribute_3;

#ifdef USE_INSTANCING
	#ifndef HAS_ARB_DRAW_INSTANCED
		attribute vec4 s_attribute_4;
	#endif
	uniform vec4 s_mesh_instances[96];
#else
	#ifdef USE_PSEUDO_TRANSFORM
		attribute vec4 s_attribute_13;
		attribute vec4 s_attribute_14;
		attribute vec4 s_attribute_15;
	#else
		uniform vec4 s_transform[3];
	#endif
#endif

uniform mat4 s_modelviewprojection;
uniform vec3 s_camera_offset;

varying vec4 s_texcoord_0;
varying vec3 s_texcoord_1;
varying vec3 s_texcoord_2;
varying vec3 s_texcoord_3;

void main() {
	vec4 row_0, row_1, row_2;
	#ifdef USE_INSTANCING
		#ifdef HAS_ARB_DRAW_INSTANCED
			int instance = gl_InstanceID * 3;
		#else
			int instance = int(s_attribute_4.x) * 3;
		#endif
		row_0 = s_mesh_instances[instance + 0];
		row_1 = s_mesh_instances[instance + 1];
		row_2 = s_mesh_instances[instance + 2];
	#else
		#ifdef USE_PSEUDO_TRANSFORM
			row_0 = s_attribute_13;
			row_1 = s_attribute_14;
			row_2 = s_attribute_15;
		#else
			row_0 = s_transform[0];
			row_1 = s_transform[1];
			row_2 = s_transform[2];
		#endif
	#endif
	
	vec4 vertex = vec4(s_attribute_0.xy,s_attribute_2.w,1.0);
	vec3 position = vec3(dot(row_0,vertex),dot(row_1,vertex),dot(row_2,vertex));
	vec3 normal = vec3(dot(row_0.xyz,s_attribute_2.xyz),dot(row_1.xyz,s_attribute_2.xyz),dot(row_2.xyz,s_attribute_2.xyz));
	vec3 tangent = vec3(dot(row_0.xyz,s_attribute_3.xyz),dot(row_1.xyz,s_attribute_3.xyz),dot(row_2.xyz,s_attribute_3.xyz));
	
	#ifdef SHADOW_WORLD && USE_REPLICATION
		// the geometry stage places the world position in each split
		gl_Position = vec4(position,1.0);
	#else
		gl_Position = s_modelviewprojection * vec4(position - s_camera_offset,1.0);
	#endif
	s_texcoord_0 = s_attribute_1;
	s_texcoord_1 = position;
	s_texcoord_2 = normal;
	s_texcoord_3 = tangent;
}
