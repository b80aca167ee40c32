##version 150 compatibility
// Static mesh vertices: position x, y in attribute 0, texture coordinates in
// 1, the normal with position z in 2's w, the tangent in 3. The object's
// transform rows come from the instance array, the transform attributes or
// the transform uniform; positions go to the GPU relative to the camera.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;
attribute vec4 s_attribute_2;
attribute vec4 s_attribute_3;

/* Skinned meshes without transform feedback are skinned here from the bone
 * rows: position x, y in attribute 0, bone rows in 1, weights in 2, texture
 * coordinates in 3, the normal with position z in 4, the tangent in 5 and,
 * without the instancing extension, the instance number in 6. Each bone has
 * two rows (position and scale, then the rotation; or the two dual
 * quaternions), and each instance of a draw s_mesh_num_bones rows.
 */
#ifdef SKINNED && !USE_TRANSFORMING
	#define SKINNING
	attribute vec4 s_attribute_4;
	attribute vec4 s_attribute_5;
	uniform vec4 s_mesh_bones[192];
	#ifdef USE_INSTANCING
		uniform float s_mesh_num_bones;
		#ifndef HAS_ARB_DRAW_INSTANCED
			attribute vec4 s_attribute_6;
		#endif
	#endif
#endif

#ifdef USE_INSTANCING
	#ifdef !HAS_ARB_DRAW_INSTANCED && !SKINNING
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

#ifdef SKINNING
	#ifdef USE_DUAL_QUATERNIONS
		// the weighted sum of the dual quaternions, as rows of a matrix
		void skinRows(ivec4 bones,vec4 weights,out vec4 row_0,out vec4 row_1,out vec4 row_2) {
			vec4 q0 = s_mesh_bones[bones.x];
			vec4 q1 = s_mesh_bones[bones.x + 1] * weights.x;
			float scale = length(q0) * weights.x;
			q0 *= weights.x / length(q0);
			for(int i = 1; i < 4; i++) {
				vec4 q2 = s_mesh_bones[bones[i]];
				float weight = sign(dot(q0,q2)) * weights[i];
				scale += length(q2) * weights[i];
				q0 += q2 * (weight / length(q2));
				q1 += s_mesh_bones[bones[i] + 1] * weight;
			}
			vec4 q2 = q0 * (2.0 / dot(q0,q0));
			q0 *= scale;
			vec4 qq0 = q0 * q2 * 0.5;
			vec3 q0x = q0.xxx * q2.yzw;
			vec3 q0y = q0.yyz * q2.zww;
			vec3 q1x = q1.xxx * q2.wzy;
			vec3 q1y = q1.yyy * q2.zwx;
			vec3 q1z = q1.zzz * q2.yxw;
			vec3 q1w = q1.www * q2.xyz;
			row_0 = vec4(qq0.w + qq0.x - qq0.y - qq0.z,q0x.x - q0y.z,q0x.y + q0y.y,q1w.x + q1x.x - q1y.x + q1z.x);
			row_1 = vec4(q0x.x + q0y.z,qq0.w + qq0.y - qq0.x - qq0.z,q0y.x - q0x.z,q1w.y + q1x.y + q1y.y - q1z.y);
			row_2 = vec4(q0x.y - q0y.y,q0x.z + q0y.x,qq0.w + qq0.z - qq0.x - qq0.y,q1w.z - q1x.z + q1y.z + q1z.z);
		}
	#else
		// the weighted sum of each bone's scaled rotation and position
		void skinRows(ivec4 bones,vec4 weights,out vec4 row_0,out vec4 row_1,out vec4 row_2) {
			row_0 = row_1 = row_2 = vec4(0.0);
			for(int i = 0; i < 4; i++) {
				vec4 xyz = s_mesh_bones[bones[i]] * weights[i];
				vec4 rot = s_mesh_bones[bones[i] + 1];
				vec3 q0 = rot.xyz * (xyz.w * 2.0);
				vec2 qx = rot.xw * q0.x;
				vec3 qy = rot.xyw * q0.y;
				vec4 qz = rot.xyzw * q0.z;
				row_0 += vec4(xyz.w - (qy.y + qz.z),qy.x - qz.w,qz.x + qy.z,xyz.x);
				row_1 += vec4(qy.x + qz.w,xyz.w - (qx.x + qz.z),qz.y - qx.y,xyz.y);
				row_2 += vec4(qz.x - qy.z,qz.y + qx.y,xyz.w - (qx.x + qy.y),xyz.z);
			}
		}
	#endif
#endif

void main() {
	vec4 row_0, row_1, row_2;
	#ifdef USE_INSTANCING
		#ifdef HAS_ARB_DRAW_INSTANCED
			int instance = gl_InstanceID * 3;
		#elif SKINNING
			int instance = int(s_attribute_6.x) * 3;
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
	
	#ifdef SKINNING
		ivec4 bones = ivec4(s_attribute_1);
		#ifdef USE_INSTANCING
			bones += ivec4(instance / 3 * int(s_mesh_num_bones));
		#endif
		vec4 skin_0, skin_1, skin_2;
		skinRows(bones,s_attribute_2,skin_0,skin_1,skin_2);
		vec4 bind = vec4(s_attribute_0.xy,s_attribute_4.w,1.0);
		vec4 vertex = vec4(dot(skin_0,bind),dot(skin_1,bind),dot(skin_2,bind),1.0);
		vec3 object_normal = vec3(dot(skin_0.xyz,s_attribute_4.xyz),dot(skin_1.xyz,s_attribute_4.xyz),dot(skin_2.xyz,s_attribute_4.xyz));
		vec3 object_tangent = vec3(dot(skin_0.xyz,s_attribute_5.xyz),dot(skin_1.xyz,s_attribute_5.xyz),dot(skin_2.xyz,s_attribute_5.xyz));
		vec4 texcoord = s_attribute_3;
	#else
		vec4 vertex = vec4(s_attribute_0.xy,s_attribute_2.w,1.0);
		vec3 object_normal = s_attribute_2.xyz;
		vec3 object_tangent = s_attribute_3.xyz;
		vec4 texcoord = s_attribute_1;
	#endif
	vec3 position = vec3(dot(row_0,vertex),dot(row_1,vertex),dot(row_2,vertex));
	vec3 normal = vec3(dot(row_0.xyz,object_normal),dot(row_1.xyz,object_normal),dot(row_2.xyz,object_normal));
	vec3 tangent = vec3(dot(row_0.xyz,object_tangent),dot(row_1.xyz,object_tangent),dot(row_2.xyz,object_tangent));
	
	#ifdef SHADOW_WORLD && USE_REPLICATION
		// the geometry stage places the world position in each split
		gl_Position = vec4(position,1.0);
	#else
		gl_Position = s_modelviewprojection * vec4(position - s_camera_offset,1.0);
	#endif
	s_texcoord_0 = texcoord;
	s_texcoord_1 = position;
	s_texcoord_2 = normal;
	s_texcoord_3 = tangent;
}
