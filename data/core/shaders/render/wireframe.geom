#ifdef USE_GEOMETRY_SHADER
##version 150 compatibility
// The wireframe passes' lines where the polygon mode is not used: each edge
// of a triangle becomes a strip one pixel across, in the triangle's plane
// and wound as the triangle, so that culling and polygon offset take it as
// they take the triangle, and one pixel is lit per step along its longer
// axis, as a line of that polygon mode lights it.
layout(triangles) in;
layout(triangle_strip,max_vertices = 12) out;

uniform vec4 s_viewport;

// the triangle's orientation on screen and its depth per unit across it
float facing;
vec2 depth_slope;

void emitEdge(vec4 p,vec4 q) {
	// the part before the near plane
	float dp = p.z + p.w;
	float dq = q.z + q.w;
	if(dp < 0.0 && dq < 0.0) return;
	if(dp < 0.0) p = mix(p,q,dp / (dp - dq));
	else if(dq < 0.0) q = mix(q,p,dq / (dq - dp));
	
	vec2 a = p.xy / p.w;
	vec2 b = q.xy / q.w;
	vec2 d = (b - a) * s_viewport.xy;
	if(d.x == 0.0 && d.y == 0.0) return;
	// half a pixel across the longer axis
	vec2 o = (abs(d.x) >= abs(d.y)) ? vec2(0.0,s_viewport.w) : vec2(s_viewport.z,0.0);
	if((o.x * d.y - o.y * d.x) * facing < 0.0) o = -o;
	float dz = dot(depth_slope,o);
	
	gl_Position = vec4(p.xy - o * p.w,p.z - dz * p.w,p.w);
	EmitVertex();
	gl_Position = vec4(p.xy + o * p.w,p.z + dz * p.w,p.w);
	EmitVertex();
	gl_Position = vec4(q.xy - o * q.w,q.z - dz * q.w,q.w);
	EmitVertex();
	gl_Position = vec4(q.xy + o * q.w,q.z + dz * q.w,q.w);
	EmitVertex();
	EndPrimitive();
}

void main() {
	vec4 p0 = gl_in[0].gl_Position;
	vec4 p1 = gl_in[1].gl_Position;
	vec4 p2 = gl_in[2].gl_Position;
	// the sign of the projected area, right also for corners behind the eye
	facing = determinant(mat3(p0.xyw,p1.xyw,p2.xyw));
	if(facing == 0.0) return;
	
	depth_slope = vec2(0.0);
	if(p0.w > 0.0 && p1.w > 0.0 && p2.w > 0.0) {
		vec3 n0 = p0.xyz / p0.w;
		vec3 n = cross(p1.xyz / p1.w - n0,p2.xyz / p2.w - n0);
		if(n.z != 0.0) depth_slope = -n.xy / n.z;
	}
	
	emitEdge(p0,p1);
	emitEdge(p1,p2);
	emitEdge(p2,p0);
}
#endif
