/* Lighting terms shared by the deferred light passes and the forward light
 * passes of the object materials. Every vector is in one space.
 */

// diffuse and specular of one light: (diffuse, specular)
vec2 lightTerms(vec3 normal,vec3 light,vec3 view,vec4 shading) {
	float diffuse = max(dot(normal,light),0.0);
	vec3 h = normalize(light + view);
	float specular = (diffuse > 0.0) ? pow(max(dot(normal,h),0.0),max(shading.z,1.0)) : 0.0;
	return vec2(diffuse * shading.x,specular * shading.y);
}

/* Fall-off within a light's radius r: (1 - (d / r)^2) / attenuation, at
 * most 1, so a smaller attenuation widens the fully lit core. iradius is
 * 1 / (r sqrt(attenuation)) and iattenuation 1 / attenuation, as a spot
 * batch has them bound.
 */
float lightAttenuation(vec3 direction,float iradius,float iattenuation) {
	return clamp(iattenuation - dot(direction,direction) * iradius * iradius,0.0,1.0);
}

/* Depth of a point seen by an omni light's shadow faces: range from
 * (r - t) / (r t) and ((r + t) / (r - t) + 1) / 2 of the face projection.
 */
float lightOmniDepth(vec3 direction,vec2 range) {
	vec3 a = abs(direction);
	float d = max(a.x,max(a.y,a.z));
	return range.y - 1.0 / (range.x * max(d,1e-6));
}

/* The six faces of an omni shadow map, in the order of the cube faces:
 * face number and the coordinates within the face.
 */
vec3 lightOmniFace(vec3 d) {
	vec3 a = abs(d);
	if(a.x >= a.y && a.x >= a.z) {
		if(d.x > 0.0) return vec3(-d.z / a.x,-d.y / a.x,0.0);
		return vec3(d.z / a.x,-d.y / a.x,1.0);
	}
	if(a.y >= a.z) {
		if(d.y > 0.0) return vec3(d.x / a.y,d.z / a.y,2.0);
		return vec3(d.x / a.y,-d.z / a.y,3.0);
	}
	if(d.z > 0.0) return vec3(d.x / a.z,-d.y / a.z,4.0);
	return vec3(-d.x / a.z,-d.y / a.z,5.0);
}

#ifdef LIGHT_PROB
	uniform vec4 s_light_coefficients[9];
	
	/* The light of the probes around a surface at its normal: their
	 * second-order spherical harmonics, never below black.
	 */
	vec3 lightProb(vec3 n) {
		vec3 sh = s_light_coefficients[0].xyz;
		sh += s_light_coefficients[1].xyz * n.y + s_light_coefficients[2].xyz * n.z + s_light_coefficients[3].xyz * n.x;
		sh += s_light_coefficients[4].xyz * (n.x * n.y) + s_light_coefficients[5].xyz * (n.y * n.z);
		sh += s_light_coefficients[6].xyz * (3.0 * n.z * n.z - 1.0) + s_light_coefficients[7].xyz * (n.x * n.z);
		sh += s_light_coefficients[8].xyz * (n.x * n.x - n.y * n.y);
		return max(sh,vec3(0.0));
	}
#endif
