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

/* The deferred, auxiliary and refraction textures are multisampled like the
 * window where multisampled textures can be sampled: they are then no plain
 * 2D textures, so their readers declare them as DEFERRED_SAMPLER and read
 * them through these. deferredRead and deferredFetch take one whole texel
 * (its first sample: depths and normals of two surfaces must not be mixed),
 * deferredAverage the mean of its samples, for values that blend like
 * colours. The texel is the one a point-sampled, clamped texture would give.
 */
#ifdef USE_ARB_TEXTURE_MULTISAMPLE && !MULTISAMPLE_0
	#define DEFERRED_SAMPLER sampler2DMS
	#ifdef MULTISAMPLE_8
		#define DEFERRED_SAMPLES 8
	#elif MULTISAMPLE_4
		#define DEFERRED_SAMPLES 4
	#else
		#define DEFERRED_SAMPLES 2
	#endif
	ivec2 deferredTexel(sampler2DMS s,vec2 texcoord) {
		ivec2 size = textureSize(s);
		return clamp(ivec2(floor(texcoord * vec2(size))),ivec2(0),size - 1);
	}
	vec4 deferredFetch(sampler2DMS s,ivec2 texel) {
		return texelFetch(s,texel,0);
	}
	vec4 deferredRead(sampler2DMS s,vec2 texcoord) {
		return texelFetch(s,deferredTexel(s,texcoord),0);
	}
	vec4 deferredAverage(sampler2DMS s,vec2 texcoord) {
		ivec2 texel = deferredTexel(s,texcoord);
		vec4 sum = vec4(0.0);
		for(int i = 0; i < DEFERRED_SAMPLES; i++) sum += texelFetch(s,texel,i);
		return sum / float(DEFERRED_SAMPLES);
	}
#else
	#define DEFERRED_SAMPLER sampler2D
	vec4 deferredFetch(sampler2D s,ivec2 texel) {
		return texelFetch(s,texel,0);
	}
	vec4 deferredRead(sampler2D s,vec2 texcoord) {
		return texture2D(s,texcoord);
	}
	vec4 deferredAverage(sampler2D s,vec2 texcoord) {
		return texture2D(s,texcoord);
	}
#endif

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
