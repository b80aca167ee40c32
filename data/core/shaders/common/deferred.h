/* The deferred buffer's contract, shared by every shader that writes or
 * reads it.
 *
 * deferred texture (RGBA16F), cleared to (0, 0, 1, 0):
 *   red, green   view-space normal x and y, halved (z faces the viewer);
 *                written when the material's parallax_mask is on
 *   blue         linear depth: distance along the view direction / z far;
 *                written when depth_mask is on, 1 is the far plane
 *   alpha        glow: how much of the surface glows; glow_mask
 * sample texture (RGBA16F), written by render_light_sample:
 *   xyz the unit view-space normal, w the linear depth
 * light texture, written by the light passes and read by ambient passes:
 *   xyz the diffuse light, w the specular light
 */

/* A light texture texel's specular light in the hue of its diffuse light:
 * the texture keeps one specular value per pixel, and a light's highlight
 * has the colour its diffuse light has. Grey where no diffuse light is.
 */
vec3 deferredSpecular(vec4 light) {
	float level = dot(light.xyz,vec3(0.333));
	return (level > 1e-4) ? light.xyz * (light.w / level) : vec3(light.w);
}

vec4 deferredEncode(vec3 normal,float depth,float glow) {
	normal = normalize(normal);
	// a normal turned away from the viewer is mirrored onto the front
	return vec4(normal.xy * 0.5,depth,glow);
}

vec3 deferredNormal(vec4 deferred) {
	vec2 xy = deferred.xy * 2.0;
	return vec3(xy,sqrt(max(1.0 - dot(xy,xy),0.0)));
}

float deferredDepth(vec4 deferred) {
	return deferred.z;
}

float deferredGlow(vec4 deferred) {
	return deferred.w;
}

/* The view-space position of a screen point: texcoord 0..1 across the
 * screen, projection (1 / P00, 1 / P11, z near, z far) as the renderer
 * writes it into post materials.
 */
vec3 deferredPosition(vec2 texcoord,float depth,vec4 projection) {
	float z = depth * projection.w;
	return vec3((texcoord * 2.0 - 1.0) * projection.xy * z,-z);
}
