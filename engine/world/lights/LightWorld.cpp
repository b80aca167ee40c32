/* LightWorld: cascade matrices, persistence and debug drawing.
 */

#include <float.h>
#include <math.h>

#include "world/lights/LightWorld.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "render/Render.h"
#include "render/renderer/RenderRenderer.h"
#include "render/renderer/Visualizer.h"

// Keeps the settings of a directional light and builds one orthographic projection and one
// modelview per shadow split. updateMatrices() without arguments takes the camera from the
// renderer and hands it to the full version, which cuts the view frustum into depth slices, wraps
// each in a sphere and places a light-space box around it. The matrices are computed only on that
// call, so they go stale when the camera, the light or a shadow setting changes.
static FactoryCreator<Node,LightWorld> light_world_creator(Node::LIGHT_WORLD);

LightWorld::LightWorld() : Light(LIGHT_WORLD) {
	init();
}

LightWorld::LightWorld(const vec4 &color) : Light(LIGHT_WORLD) {
	setColor(color);
	init();
}

// Both constructors must run this, since the settings have no other initial value. The defaults
// here are repeated in saveWorld(), which leaves them out of the file.
void LightWorld::init() {
	setScattering(0);
	setShadowRange(1000.0f);
	setShadowDistribute(0.5f);
	setShadowNumSplits(4);
	bound_box.set(vec3(-1e8f),vec3(1e8f));
	bound_sphere.set(vec3(0.0f),1e8f);
	update_world_position();
}

LightWorld::~LightWorld() {
	
}

void LightWorld::setShadowRange(float range) {
	shadow_range = (range > 0.0f) ? range : 0.0f;
}

void LightWorld::setShadowDistribute(float d) {
	// NaN is tested by itself because it would fail both range comparisons and spread into the
	// split distances.
	shadow_distribute = (d != d || d < 0.0f) ? 0.0f : (d > 1.0f) ? 1.0f : d;
}

void LightWorld::setShadowNumSplits(int num) {
	// The upper limit protects the projections and modelviews arrays, which have MAX_SPLITS
	// entries.
	shadow_num_splits = (num < 1) ? 1 : (num > MAX_SPLITS) ? MAX_SPLITS : num;
}

void LightWorld::update_position() {
	
}

/*
 */
static vec3 normalize_guarded(const vec3 &v) {
	float l2 = dot(v,v);
	// Vectors shorter than 1e-4 are scaled by a fixed factor instead of divided by their length,
	// so a zero vector stays zero rather than turning into NaN.
	if(l2 < 1e-8f) return v * 1e8f;
	return v * (1.0f / sqrtf(l2));
}

/* The renderer's near and far distances come from its perspective
 * projection; one without a finite far plane (far / near above about 2e7 in
 * float, or infinite) leaves the shadow distance as the only limit.
 */
void LightWorld::updateMatrices() {
	Render *render = engine.render;
	if(render == nullptr || render->getRenderer() == nullptr) return;
	RenderRenderer *renderer = render->getRenderer();
	const mat4 &p = renderer->getProjection();
	float a = p.mat[10];
	float b = p.mat[14];
	// Inverts the perspective terms a = -(f + n) / (f - n) and b = -2fn / (f - n). With n = 1 and
	// f = 3, a is -2 and b is -3, giving -3 / -3 = 1 here and -3 / -1 = 3 for the far plane.
	float znear = b / (a - 1.0f);
	float zfar = (fabsf(a + 1.0f) < 1e-6f) ? INFINITY : b / (a + 1.0f);
	updateMatrices(znear,zfar,p,renderer->getIModelview(),render->getShadowDistance(),render->getShadowWorldSize(getShadowSize()));
}

void LightWorld::updateMatrices(float n,float zfar,const mat4 &projection,const mat4 &imodelview,float distance,int size) {
	
	float f = (distance < zfar) ? distance : zfar;
	// Keeps f / n at 2 or more, so the slices keep some depth even when the shadow distance is
	// zero or nearer than the camera's near plane.
	if(f < n * 2.0f) f = n * 2.0f;
	
	const mat4 &m = getWorldTransform();
	// The axes are normalized to take the node's scale out; the snapping below measures world
	// distances along them.
	vec3 x = normalize_guarded(vec3(m.mat[0],m.mat[1],m.mat[2]));
	vec3 y = normalize_guarded(vec3(m.mat[4],m.mat[5],m.mat[6]));
	vec3 z = normalize_guarded(vec3(m.mat[8],m.mat[9],m.mat[10]));
	
	float s = (float)(size >> 2);
	float is = 1.0f / s;
	
	mat4 iprojection = inverse(projection);
	vec3 corners[8];
	vec3 edges[4];
	// Bits 0, 1 and 2 of i choose the x, y and z sign, so corners 0 to 3 are near, 4 to 7 are far,
	// and i - 4 is the near end of the same edge.
	for(int i = 0; i < 8; i++) {
		vec4 c((i & 1) ? 1.0f : -1.0f,(i & 2) ? 1.0f : -1.0f,(i & 4) ? 1.0f : -1.0f,1.0f);
		vec4 r;
		mul(r,iprojection,c);
		corners[i] = vec3(r.x / r.w,r.y / r.w,r.z / r.w);
		// a far corner at infinity (w at or past 0) is a direction: the edge's own
		if(i >= 4) edges[i - 4] = normalize_guarded((r.w > 0.0f) ? corners[i] - corners[i - 4] : vec3(r.x,r.y,r.z));
	}
	
	for(int i = 0; i < getShadowNumSplits(); i++) {
		float num = (float)getShadowNumSplits();
		float t[2] = { i / num, (i + 1) / num };
		float d[2];
		for(int j = 0; j < 2; j++) {
			// Blends a logarithmic with a uniform split. For n = 1, f = 100, four splits and a
			// distribute of 0.5, t = 0.5 gives l = 10, u = 50.5 and d = 30.25. One split's end
			// uses the same t as the next one's start, so the slices join.
			float l = n * powf(f / n,t[j]);
			float u = n + t[j] * (f - n);
			d[j] = l + shadow_distribute * (u - l);
		}
		BoundBox box;
		for(int k = 0; k < 4; k++) {
			box.expand(corners[k] + edges[k] * d[0]);
			box.expand(corners[k] + edges[k] * d[1]);
		}
		// The slice is still in camera space here, so the radius depends on the projection and not
		// on where the camera looks. A steady radius keeps the snapping step steady too.
		BoundSphere sphere(box);
		vec3 c = sphere.getCenter();
		float r = sphere.getRadius();
		vec3 cw;
		mul(cw,imodelview,c);
		float step = r * is;
		// Moves the centre in whole steps across the light, so shadow edges don't crawl as the
		// camera moves. With r = 64 and s = 256 the step is 0.25, and 10.1 becomes ceil(40.4) *
		// 0.25 = 10.25. The coordinate along z stays unsnapped, as it only shifts depth.
		float gx = ceilf(dot(x,cw) * s / r) * step;
		float gy = ceilf(dot(y,cw) * s / r) * step;
		vec3 snapped = x * gx + y * gy + z * dot(z,cw);
		projections[i] = ortho(-r,r,r,-r,shadow_range * 0.001f,shadow_range);
		// The eye sits half the range from the centre on the light's +Z side, which puts the slice
		// midway through the depth range: 500 units away for a range of 1000.
		modelviews[i] = lookAt(snapped + z * (shadow_range * 0.5f),snapped - z * (shadow_range * 0.5f),x);
	}
}

/*
 */
void LightWorld::renderVisualizer() {
	const mat4 &m = getWorldTransform();
	if(engine.visualizer) engine.visualizer->renderDirection(vec3(m.mat[12],m.mat[13],m.mat[14]),vec3(m.mat[8],m.mat[9],m.mat[10]),getColor());
}

LightWorld *LightWorld::clone() const {
	return copy(new LightWorld(getColor()));
}

LightWorld *LightWorld::copy(LightWorld *light) const {
	light->setScattering(scattering);
	light->setShadowRange(shadow_range);
	light->setShadowDistribute(shadow_distribute);
	light->setShadowNumSplits(shadow_num_splits);
	Light::copy(light);
	return light;
}

int LightWorld::loadWorld(const Xml *xml) {
	if(xml->isChild("scattering")) setScattering(xml->getChild("scattering")->getBoolData());
	if(xml->isChild("shadow_range")) setShadowRange(xml->getChild("shadow_range")->getFloatData());
	if(xml->isChild("shadow_distribute")) setShadowDistribute(xml->getChild("shadow_distribute")->getFloatData());
	if(xml->isChild("shadow_num_splits")) setShadowNumSplits(xml->getChild("shadow_num_splits")->getIntData());
	return Light::loadWorld(xml);
}

int LightWorld::saveWorld(Xml *xml) const {
	xml->addChild("scattering")->setBoolData(scattering);
	// Defaults are left out, and a missing element leaves the loading light's value alone, so
	// these constants must match init().
	if(shadow_range != 1000.0f) xml->addChild("shadow_range")->setFloatData(shadow_range);
	if(shadow_distribute != 0.5f) xml->addChild("shadow_distribute")->setFloatData(shadow_distribute);
	if(shadow_num_splits != 4) xml->addChild("shadow_num_splits")->setIntData(shadow_num_splits);
	return Light::saveWorld(xml);
}

int LightWorld::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)scattering);
	stream.writeFloat(shadow_range);
	stream.writeFloat(shadow_distribute);
	stream.writeChar((signed char)shadow_num_splits);
	return Light::saveState(stream);
}

int LightWorld::restoreState(const Stream &stream) {
	unsigned char s;
	float v[2];
	signed char num;
	// The order and sizes mirror saveState(), and the setters run only after all three reads
	// succeed.
	if(stream.readUCharArray(&s,1) == 0 || stream.readFloatArray(v,2) == 0 || stream.readCharArray((char*)&num,1) == 0) {
		Log::error("LightWorld::restoreState(): can't read light\n");
		return 0;
	}
	setScattering(s);
	setShadowRange(v[0]);
	setShadowDistribute(v[1]);
	setShadowNumSplits(num);
	return Light::restoreState(stream);
}
