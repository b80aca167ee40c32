/* Shadow lookups of the light passes, for every receiver of a light's maps.
 * A depth map is compared over a disc of taps whose radius is the light's
 * softness in map coordinates (s_light_shadow_iradius z, or w for an omni
 * face's -1 to 1 coordinates); a radius of 0 takes one tap, the hard edge.
 * The colour map of translucent casters holds the colour they let through
 * and 1 - their depth in alpha: the light takes that colour where the point
 * lies deeper than the caster by more than the bias, so an empty texel
 * (white) changes nothing. Include light.h first (omni faces).
 */

/* Taps of a soft edge over a disc of radius 1, in sets of 4, 8 and 16 (from
 * 0, 4 and 12 in one table): 4 on a rotated grid; of 8 or 16, tap i lies
 * sqrt((i + 0.5) / n) out, turned by i golden angles. A table, so that no
 * tap pays for a root, a sine and a cosine.
 */
const vec2 shadow_taps[28] = vec2[28](
	vec2(0.25,0.75),vec2(0.75,-0.25),vec2(-0.25,-0.75),vec2(-0.75,0.25),
	vec2(0.250000,0.000000),vec2(-0.319290,0.292496),vec2(0.048872,-0.556877),vec2(0.402444,0.524918),
	vec2(-0.738535,-0.130636),vec2(0.699605,-0.445031),vec2(-0.234004,0.870484),vec2(-0.446271,-0.859268),
	vec2(0.176777,0.000000),vec2(-0.225772,0.206826),vec2(0.034558,-0.393771),vec2(0.284571,0.371173),
	vec2(-0.522223,-0.092374),vec2(0.494695,-0.314685),vec2(-0.165466,0.615525),vec2(-0.315562,-0.607594),
	vec2(0.684642,0.250030),vec2(-0.712256,0.294009),vec2(0.343354,-0.733729),vec2(0.253731,0.808932),
	vec2(-0.764746,-0.443186),vec2(0.897134,-0.197233),vec2(-0.547507,0.778772),vec2(-0.126487,-0.976090)
);

/* How many taps an edge of this radius in texels takes: each tap's filter
 * reads 2 x 2 texels, so taps a texel and a half apart leave no steps, and
 * a narrow edge needs few. The same for every pixel of a draw, so the loop
 * that takes them ends early everywhere.
 */
int shadowTaps(float texels) {
	return (texels <= 1.5) ? 4 : ((texels <= 2.5) ? 8 : 16);
}

// tap i of the set of n
vec2 shadowTap(int n,int i) {
	return shadow_taps[n - 4 + i];
}

// what one texel of a colour map lets through to a point of this depth
vec3 shadowColorTap(vec4 color,float depth,float bias) {
	return (depth - bias > 1.0 - color.w) ? color.xyz : vec3(1.0);
}

// the share of the light let through translucent casters, the shadow
// ambient kept: colour in xyz, its mean in w for a grey term
vec4 shadowTranslucent(vec3 color,float ambient) {
	vec3 c = mix(vec3(ambient),vec3(1.0),color);
	return vec4(c,dot(c,vec3(1.0 / 3.0)));
}

/******************************************************************************\
*
* Projected lights: texcoord is the shadow projection of the point, origin
* that of the shadow offset. The map's depth is far from linear (its near
* plane lies at a thousandth of the radius), so the bias moves the point
* toward the light by that share of its distance instead of lowering the
* depth: the same bias then holds near the light and far from it.
*
\******************************************************************************/

vec3 shadowProjCoord(vec4 texcoord,vec4 origin,float bias) {
	vec4 t = mix(texcoord,origin,bias);
	return t.xyz / t.w;
}

float shadowProj(sampler2DShadow depth,vec4 texcoord,vec4 origin,float bias,float radius) {
	vec3 t = shadowProjCoord(texcoord,origin,bias);
	if(radius <= 0.0) return texture(depth,t);
	int n = shadowTaps(radius * float(textureSize(depth,0).x));
	float shadow = 0.0;
	for(int i = 0; i < n; i++) shadow += texture(depth,vec3(t.xy + shadowTap(n,i) * radius,t.z));
	return shadow / float(n);
}

vec3 shadowProjColor(sampler2D color,vec4 texcoord,vec4 origin,float bias,float radius) {
	vec3 t = shadowProjCoord(texcoord,origin,bias);
	if(radius <= 0.0) return shadowColorTap(texture(color,t.xy),t.z,0.0);
	int n = shadowTaps(radius * float(textureSize(color,0).x));
	vec3 sum = vec3(0.0);
	for(int i = 0; i < n; i++) sum += shadowColorTap(texture(color,t.xy + shadowTap(n,i) * radius),t.z,0.0);
	return sum / float(n);
}

/******************************************************************************\
*
* Omni lights: direction runs from the shadow offset to the point. Taps lie
* around the direction at the radius in face coordinates, so that a soft
* edge reaches over into the neighbouring faces. Every tap is compared at
* the depth of the receiver where the tap's direction meets it, its plane
* taken from the neighbouring pixels: the point at the tap's offset,
* square to the light, lies off the receiver, deeper than it by up to the
* radius where the receiver is not square to the light, and a floor lit
* from low above shaded itself in triangles about the light's foot (and
* all over with a wider edge). The faces' depth is as far from linear as a
* projected light's, so the bias moves the point toward the light by that
* share of its distance, as there.
*
\******************************************************************************/

/* The depth map is an array of six layers, or without texture arrays one
 * texture of three columns and two rows whose faces were drawn with a
 * slightly wider view (a border of 1/32).
 */
#ifdef USE_TEXTURE_ARRAY
	#define SHADOW_OMNI_DEPTH sampler2DArrayShadow
	float shadowOmniFaceSize(sampler2DArrayShadow depth) {
		return float(textureSize(depth,0).x);
	}
	float shadowOmniTap(sampler2DArrayShadow depth,vec3 direction,vec2 range,float bias) {
		vec3 face = lightOmniFace(direction);
		return texture(depth,vec4(face.xy * 0.5 + 0.5,face.z,lightOmniDepth(direction * (1.0 - bias),range)));
	}
#else
	#define SHADOW_OMNI_DEPTH sampler2DShadow
	float shadowOmniFaceSize(sampler2DShadow depth) {
		return float(textureSize(depth,0).x) / 3.0;
	}
	float shadowOmniTap(sampler2DShadow depth,vec3 direction,vec2 range,float bias) {
		vec3 face = lightOmniFace(direction);
		int f = int(face.z + 0.5);
		vec2 cell = vec2(1.0,0.0);
		if(f == 1) cell = vec2(1.0,1.0);
		else if(f == 2) cell = vec2(2.0,1.0);
		else if(f == 3) cell = vec2(0.0,1.0);
		else if(f == 4) cell = vec2(0.0,0.0);
		else if(f == 5) cell = vec2(2.0,0.0);
		vec2 uv = face.xy * (31.0 / 32.0) * 0.5 + 0.5;
		uv = (cell + uv) / vec2(3.0,2.0);
		return texture(depth,vec3(uv,lightOmniDepth(direction * (1.0 - bias),range)));
	}
#endif

/* Two directions across the point's, as long as the radius in the face's
 * coordinates there: tap i turns the direction by u x + v y of its offset.
 * Made once a point, not once a tap.
 */
mat2x3 shadowOmniFrame(vec3 direction,float radius) {
	vec3 a = abs(direction);
	vec3 u = normalize(cross(direction,(a.x < a.y) ? vec3(1.0,0.0,0.0) : vec3(0.0,1.0,0.0)));
	vec3 v = normalize(cross(direction,u));
	float s = radius * max(a.x,max(a.y,a.z));
	return mat2x3(u * s,v * s);
}

/* The receiver's plane at the point, from its neighbours' directions: the
 * normal and its product with the point. Call it before any branch.
 */
vec4 shadowOmniPlane(vec3 direction) {
	vec3 normal = cross(dFdx(direction),dFdy(direction));
	return vec4(normal,dot(normal,direction));
}

/* How far along a tap's direction it meets the receiver's plane, as a share
 * of the direction: no more than 2, and 1 (the tap's own point, square to
 * the light) when it does not meet it in front or the plane is not known.
 */
float shadowOmniReceiver(vec3 tap,vec4 plane) {
	float d = dot(plane.xyz,tap);
	return (plane.w * d > 0.0) ? min(plane.w / d,2.0) : 1.0;
}

float shadowOmni(SHADOW_OMNI_DEPTH depth,vec3 direction,vec2 range,float bias,float radius) {
	vec4 plane = shadowOmniPlane(direction);
	if(radius <= 0.0) return shadowOmniTap(depth,direction,range,bias);
	mat2x3 frame = shadowOmniFrame(direction,radius);
	int n = shadowTaps(radius * shadowOmniFaceSize(depth) * 0.5);
	float shadow = 0.0;
	for(int i = 0; i < n; i++) {
		vec3 d = direction + frame * shadowTap(n,i);
		shadow += shadowOmniTap(depth,d * shadowOmniReceiver(d,plane),range,bias);
	}
	return shadow / float(n);
}

// the colour map is a cube whose faces were drawn as the depth map's
vec3 shadowOmniColor(samplerCube color,vec3 direction,vec2 range,float bias,float radius) {
	vec4 plane = shadowOmniPlane(direction);
	if(radius <= 0.0) return shadowColorTap(texture(color,direction),lightOmniDepth(direction * (1.0 - bias),range),0.0);
	mat2x3 frame = shadowOmniFrame(direction,radius);
	vec3 sum = vec3(0.0);
	int n = shadowTaps(radius * float(textureSize(color,0).x) * 0.5);
	for(int i = 0; i < n; i++) {
		vec3 d = direction + frame * shadowTap(n,i);
		sum += shadowColorTap(texture(color,d),lightOmniDepth(d * (shadowOmniReceiver(d,plane) * (1.0 - bias)),range),0.0);
	}
	return sum / float(n);
}

/******************************************************************************\
*
* World lights: the nearest split whose map holds the point. Its maps are
* layers, or the four cells of a 2 x 2 atlas, which a soft edge does not
* leave. A split's map is orthographic and its depth linear from a
* thousandth of the shadow range to the range: the bias is scaled to the
* map's texels, for unscaled it moved the point metres toward the light at
* the default range.
*
\******************************************************************************/

#ifdef USE_REPLICATION
	#define SHADOW_WORLD_DEPTH sampler2DArrayShadow
	#define SHADOW_WORLD_COLOR sampler2DArray
	vec2 shadowWorldCoord(vec4 t,vec2 offset) {
		return t.xy + offset;
	}
	float shadowWorldTap(sampler2DArrayShadow depth,vec4 t,vec2 offset,float z) {
		return texture(depth,vec4(shadowWorldCoord(t,offset),t.w,z));
	}
	vec4 shadowWorldColorTap(sampler2DArray color,vec4 t,vec2 offset) {
		return texture(color,vec3(shadowWorldCoord(t,offset),t.w));
	}
#else
	#define SHADOW_WORLD_DEPTH sampler2DShadow
	#define SHADOW_WORLD_COLOR sampler2D
	vec2 shadowWorldCell(float split) {
		return vec2(mod(split,2.0),floor(split * 0.5)) * 0.5;
	}
	// half a texel inside the cell: a filter centred on the cell's edge
	// reads the neighbouring split's texels, another depth altogether
	vec2 shadowWorldCoord(vec4 t,vec2 offset,float size) {
		vec2 cell = shadowWorldCell(t.w);
		float border = 0.5 / size;
		return clamp(t.xy + offset,cell + border,cell + (0.5 - border));
	}
	float shadowWorldTap(sampler2DShadow depth,vec4 t,vec2 offset,float z) {
		return texture(depth,vec3(shadowWorldCoord(t,offset,float(textureSize(depth,0).x)),z));
	}
	vec4 shadowWorldColorTap(sampler2D color,vec4 t,vec2 offset) {
		return texture(color,shadowWorldCoord(t,offset,float(textureSize(color,0).x)));
	}
#endif

/* What shadowWorldTexcoord found of the receiver for the lookups that
 * follow. In z the map's depth units per unit of its coordinates across,
 * so that the bias counts texels: the light's default of 2 (bound as
 * 0.002) lowers the point by the depth a 45-degree slope climbs over two
 * texels. The bias then follows the map's resolution whatever the shadow
 * range, as a projected light's share of the distance does. In xy how the
 * receiver's depth grows across the map: a tap of a soft edge, and the
 * texels its filter reads, are compared that much nearer the light, so
 * that a lit slope does not shade itself. The sign is not kept, since the
 * deferred pass's neighbours may lie on another surface.
 */
vec3 shadow_world_receiver;

/* Map coordinates x, y, depth z and the split in w. A split holds the point
 * when it falls within the split's own layer or cell; a point no split
 * holds lies past the shadow distance, in the open (w -1). It takes the
 * position's derivatives: call it outside branches, before shadowWorld and
 * shadowWorldColor.
 */
vec4 shadowWorldTexcoord(mat4 projections[4],vec3 position) {
	// before any branch: the neighbours' positions are needed
	vec3 dx = dFdx(position);
	vec3 dy = dFdy(position);
	// the nearest split first: a loop, so that a block of pixels all in it
	// tests no other
	int split = 0;
	for(; split < 4; split++) {
		vec4 t = projections[split] * vec4(position,1.0);
		#ifdef USE_REPLICATION
			vec2 low = vec2(0.0);
			vec2 high = vec2(1.0);
		#else
			vec2 low = shadowWorldCell(float(split));
			vec2 high = low + 0.5;
		#endif
		if(all(greaterThan(t.xy,low)) && all(lessThan(t.xy,high)) && t.z > 0.0 && t.z < 1.0) break;
	}
	if(split > 3) return vec4(0.0,0.0,0.0,-1.0);
	mat4 m = projections[split];
	// rows: x across the map, z along the light
	float scale = length(vec3(m[0][2],m[1][2],m[2][2])) / length(vec3(m[0][0],m[1][0],m[2][0]));
	// the receiver's plane in the map: depth over x and y, no steeper than
	// 4 along the light (about 76 degrees) lest the neighbours of a
	// deferred pixel on another surface let the light through
	dx = mat3(m) * dx;
	dy = mat3(m) * dy;
	float det = dx.x * dy.y - dx.y * dy.x;
	vec2 n = vec2(dy.y * dx.z - dx.y * dy.z,dx.x * dy.z - dy.x * dx.z);
	float l = length(n);
	float steepest = 4.0 * scale;
	vec2 slope = (l < steepest * abs(det)) ? n / det : n * (sign(det) * steepest / max(l,1e-30));
	shadow_world_receiver = vec3(slope,scale);
	vec4 t = m * vec4(position,1.0);
	return vec4(t.xyz,float(split));
}

float shadowWorld(SHADOW_WORLD_DEPTH depth,vec4 t,float bias,float radius) {
	if(t.w < 0.0) return 1.0;
	// a tap's filter reads the texels around it too, up to one texel up the
	// receiver's slope
	float texel = 1.0 / float(textureSize(depth,0).x);
	vec2 slope = shadow_world_receiver.xy;
	float z = t.z - bias * 1000.0 * texel * shadow_world_receiver.z - (abs(slope.x) + abs(slope.y)) * texel;
	if(radius <= 0.0) return shadowWorldTap(depth,t,vec2(0.0),z);
	int n = shadowTaps(radius * float(textureSize(depth,0).x));
	float shadow = 0.0;
	for(int i = 0; i < n; i++) {
		vec2 offset = shadowTap(n,i) * radius;
		shadow += shadowWorldTap(depth,t,offset,z - abs(dot(slope,offset)));
	}
	return shadow / float(n);
}

vec3 shadowWorldColor(SHADOW_WORLD_COLOR color,vec4 t,float bias,float radius) {
	if(t.w < 0.0) return vec3(1.0);
	bias *= 1000.0 / float(textureSize(color,0).x) * shadow_world_receiver.z;
	if(radius <= 0.0) return shadowColorTap(shadowWorldColorTap(color,t,vec2(0.0)),t.z,bias);
	int n = shadowTaps(radius * float(textureSize(color,0).x));
	vec3 sum = vec3(0.0);
	for(int i = 0; i < n; i++) sum += shadowColorTap(shadowWorldColorTap(color,t,shadowTap(n,i) * radius),t.z,bias);
	return sum / float(n);
}
