##version 150 compatibility
// Grass blades: every vertex carries its blade's root, width and height,
// ground normal and facing direction (bytes, -1..1), and its corner, slot and
// variant (bytes). The corner spreads the blade across its direction and up
// its normal; blades thin out between the visible and the fade distance.
attribute vec4 s_attribute_0;
attribute vec4 s_attribute_1;
attribute vec4 s_attribute_2;
attribute vec4 s_attribute_3;
attribute vec4 s_attribute_4;

uniform vec4 s_transform[3];
uniform mat4 s_modelviewprojection;
uniform vec3 s_camera_offset;
uniform vec3 s_camera_position;
uniform vec4 s_grass_distance;
uniform vec4 s_grass_texcoord;

varying vec4 s_texcoord_0;
varying vec3 s_texcoord_1;
varying vec3 s_texcoord_2;

void main() {
	vec3 normal = s_attribute_2.xyz * 2.0 - 1.0;
	vec3 direction = s_attribute_3.xyz * 2.0 - 1.0;
	vec2 corner = s_attribute_4.xy;
	float slot = floor(s_attribute_4.z * 255.0 + 0.5);
	float variant = floor(s_attribute_4.w * 255.0 + 0.5);
	vec4 vertex = vec4(s_attribute_0.xyz + direction * ((corner.x - 0.5) * s_attribute_1.x) + normal * (corner.y * s_attribute_1.y),1.0);
	vec3 position = vec3(dot(s_transform[0],vertex),dot(s_transform[1],vertex),dot(s_transform[2],vertex));
	#ifdef SHADOW_WORLD && USE_REPLICATION
		// the geometry stage places the world position in each split
		gl_Position = vec4(position,1.0);
	#else
		gl_Position = s_modelviewprojection * vec4(position - s_camera_offset,1.0);
	#endif
	
	float fade = clamp((s_grass_distance.x - distance(position,s_camera_position)) * s_grass_distance.w + 1.0,0.0,1.0);
	// one column a slot, one row a variant; the row is turned so the root is at the bottom
	s_texcoord_0 = vec4((corner.x + slot) * s_grass_texcoord.x,(1.0 - corner.y + variant) * s_grass_texcoord.y,fade,corner.y);
	s_texcoord_1 = position;
	s_texcoord_2 = normalize(vec3(dot(s_transform[0].xyz,normal),dot(s_transform[1].xyz,normal),dot(s_transform[2].xyz,normal)));
}
