##version 150 compatibility
// Terrain vertices: attribute 0 holds grid x, y and the heights of steps 1
// and 2, attribute 1 the heights of steps 4, 8 and 16 and the grid unit
// (4096 in full buffers, 65535 in far ones), each less 32768. A point moves
// toward its height on the next coarser mesh as the camera leaves it, so
// that level changes do not show.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;

uniform vec4 s_transform[3];
uniform mat4 s_modelviewprojection;
uniform vec3 s_camera_offset;
uniform vec3 s_camera_position;
uniform float s_terrain_lod_distance;
uniform vec4 s_terrain_surface_position;
uniform vec4 s_terrain_surface_texcoord;

varying vec4 s_texcoord_0;
varying vec3 s_texcoord_1;
varying vec3 s_texcoord_2;
#ifdef NORMAL_CLIPMAP || NORMAL_CLIPMAP_LEVEL
	varying vec3 s_texcoord_3;
#endif

void main() {
	vec4 a0 = s_attribute_0 + 32768.0;
	vec4 a1 = s_attribute_1 + 32768.0;
	float step = s_terrain_surface_position.x / 65536.0;
	float scale = s_terrain_surface_position.y / 65535.0;
	vec2 local = a0.xy * step + s_terrain_surface_position.zw;
	
	vec4 row_0 = s_transform[0];
	vec4 row_1 = s_transform[1];
	vec4 row_2 = s_transform[2];
	vec4 vertex = vec4(local,a0.z * scale,1.0);
	vec3 position = vec3(dot(row_0,vertex),dot(row_1,vertex),dot(row_2,vertex));
	
	// the level of the distance: 0 below the LOD distance, one more per doubling;
	// far buffers start at step 16
	float lod = log2(max(distance(position,s_camera_position) / max(s_terrain_lod_distance,1e-6),1.0));
	if(a1.w > 60000.0) lod -= 4.0;
	lod = clamp(lod,0.0,4.0);
	float heights[5] = float[5](a0.z,a0.w,a1.x,a1.y,a1.z);
	int level = int(floor(lod));
	float height = mix(heights[level],heights[min(level + 1,4)],lod - float(level));
	vertex.z = height * scale;
	position = vec3(dot(row_0,vertex),dot(row_1,vertex),dot(row_2,vertex));
	
	#ifdef SHADOW_WORLD && USE_REPLICATION
		// the geometry stage places the world position in each split
		gl_Position = vec4(position,1.0);
	#else
		gl_Position = s_modelviewprojection * vec4(position - s_camera_offset,1.0);
	#endif
	s_texcoord_0 = vec4(a0.xy * s_terrain_surface_texcoord.xy / 65536.0 + s_terrain_surface_texcoord.zw,vertex.z / max(s_terrain_surface_position.y,1e-6),0.0);
	s_texcoord_1 = position;
	// the terrain's x axis, along which the surface textures run
	s_texcoord_2 = vec3(row_0.x,row_1.x,row_2.x);
	// and its z axis, the up of the normal clip-map's normals
	#ifdef NORMAL_CLIPMAP || NORMAL_CLIPMAP_LEVEL
		s_texcoord_3 = vec3(row_0.z,row_1.z,row_2.z);
	#endif
}
