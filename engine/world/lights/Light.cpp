/* Light: parameters, fades, persistence and debug drawing of every light.
 */

#include <math.h>

#include "world/lights/Light.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "render/renderer/Visualizer.h"

/*
 */
static inline float clampf(float v,float lo,float hi) {
	// the upper bound first, then the lower; a NaN takes the lower bound
	if(v != v) return lo;
	v = (v < hi) ? v : hi;
	return (v > lo) ? v : lo;
}

static inline float positive(float v) {
	return (v > 0.0f) ? v : 0.0f;
}

/*
 */
Light::Light(int type) : Node(type), render_distance(0.0f), color_texture(nullptr), depth_texture(nullptr) {
	setLightMask(-1);
	setReflectionMask(-1);
	setDeferred(0);
	setColor(vec4(1.0f));
	setMultiplier(1.0f);
	setAttenuation(1.0f);
	setDiffuseScale(1.0f);
	setSpecularScale(1.0f);
	setSpecularPower(1.0f);
	setShadow(1);
	setTranslucent(0);
	setShadowSize(-1);
	setTranslucentSize(-1);
	setShadowOffset(vec3(0.0f));
	setShadowAmbient(0.0f);
	setShadowBias(2.0f);
	setShadowSlope(2.0f);
	setShadowSoftness(1.0f);
	setTranslucentBias(2.0f);
	setDeferredDistance(1e8f);
	setVisibleDistance(1e8f);
	setShadowDistance(1e8f);
	setFadeDistance(1e8f);
}

Light::~Light() {
	
}

/*
 */
void Light::setMultiplier(float v) { multiplier = clampf(v,0.0f,1000.0f); }
void Light::setAttenuation(float v) { attenuation = clampf(v,0.001f,1.0f); }
void Light::setDiffuseScale(float v) { diffuse_scale = positive(v); }
void Light::setSpecularScale(float v) { specular_scale = positive(v); }
void Light::setSpecularPower(float v) { specular_power = positive(v); }
void Light::setShadowAmbient(float v) { shadow_ambient = clampf(v,0.0f,1.0f); }
void Light::setShadowBias(float v) { shadow_bias = positive(v); }
void Light::setShadowSlope(float v) { shadow_slope = positive(v); }
void Light::setShadowSoftness(float v) { shadow_softness = positive(v); }
void Light::setTranslucentBias(float v) { translucent_bias = positive(v); }
void Light::setDeferredDistance(float v) { deferred_distance = positive(v); }
void Light::setVisibleDistance(float v) { visible_distance = positive(v); }
void Light::setShadowDistance(float v) { shadow_distance = positive(v); }
void Light::setFadeDistance(float v) { fade_distance = positive(v); }

/* Full value up to and at the limit, then a linear fade over the fade
 * distance; with no fade distance the value drops at once past the limit.
 */
static float fade(float limit,float fade_distance,float distance) {
	if(fade_distance <= 0.0f) return (distance <= limit) ? 1.0f : 0.0f;
	return clampf((limit - distance) / fade_distance + 1.0f,0.0f,1.0f);
}

float Light::getRenderDiffuseScale(float distance) const {
	if(visible_distance > distance) return diffuse_scale;
	return diffuse_scale * fade(visible_distance,fade_distance,distance);
}

float Light::getRenderSpecularScale(float distance) const {
	if(visible_distance > distance) return specular_scale;
	return specular_scale * fade(visible_distance,fade_distance,distance);
}

float Light::getRenderShadowAmbient(float distance) const {
	if(shadow_distance > distance) return shadow_ambient;
	float t = fade(shadow_distance,fade_distance,distance);
	return t * (shadow_ambient - 1.0f) + 1.0f;
}

float Light::getMinDistance() const {
	return -1e8f;
}

float Light::getMaxDistance() const {
	return visible_distance + fade_distance;
}

/*
 */
void Light::update_position() {
	update_world_sector_center();
	update_world_trigger_center();
}

/*
 */
void Light::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderSphereHandler(this,1.0f / 3.0f,vec4(color.x,color.y,color.z,1.0f));
}

void Light::renderVisualizer() {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr || shadow == 0) return;
	const mat4 &m = getWorldTransform();
	vec3 p;
	mul(p,m,shadow_offset);
	for(int i = 0; i < 3; i++) {
		vec3 c(m.mat[i * 4 + 0],m.mat[i * 4 + 1],m.mat[i * 4 + 2]);
		visualizer->renderDirection(p,c * (2.0f / 3.0f),color);
		visualizer->renderDirection(p,c * (-2.0f / 3.0f),color);
	}
}

Node *Light::clone() const {
	return nullptr;
}

Light *Light::copy(Light *light) const {
	light->setLightMask(light_mask);
	light->setReflectionMask(reflection_mask);
	light->setDeferred(deferred);
	light->setColor(color);
	light->setMultiplier(multiplier);
	light->setAttenuation(attenuation);
	light->setDiffuseScale(diffuse_scale);
	light->setSpecularScale(specular_scale);
	light->setSpecularPower(specular_power);
	light->setShadow(shadow);
	light->setTranslucent(translucent);
	light->setShadowSize(shadow_size);
	light->setTranslucentSize(translucent_size);
	light->setShadowOffset(shadow_offset);
	light->setShadowAmbient(shadow_ambient);
	light->setShadowBias(shadow_bias);
	light->setShadowSlope(shadow_slope);
	light->setShadowSoftness(shadow_softness);
	light->setTranslucentBias(translucent_bias);
	light->setDeferredDistance(deferred_distance);
	light->setVisibleDistance(visible_distance);
	light->setShadowDistance(shadow_distance);
	light->setFadeDistance(fade_distance);
	Node::copy(light);
	return light;
}

Texture *Light::getImageTexture() const { return nullptr; }
void Light::setColorTexture(Texture *texture) { color_texture = texture; }
Texture *Light::getColorTexture() const { return color_texture; }
void Light::setDepthTexture(Texture *texture) { depth_texture = texture; }
Texture *Light::getDepthTexture() const { return depth_texture; }

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
static int differs(const float *a,float b,int count) {
	for(int i = 0; i < count; i++) {
		if(fabsf(a[i] - b) >= 1e-6f) return 1;
	}
	return 0;
}

int Light::loadWorld(const Xml *xml) {
	const Xml *x;
	#define LIGHT_CHILD(NAME) ((x = (xml->isChild(NAME) ? xml->getChild(NAME) : nullptr)) != nullptr)
	if(LIGHT_CHILD("light_mask")) setLightMask(x->getIntData());
	if(LIGHT_CHILD("reflection_mask")) setReflectionMask(x->getIntData());
	if(LIGHT_CHILD("deferred")) setDeferred(x->getBoolData());
	if(LIGHT_CHILD("color")) {
		vec4 c = color;
		if(x->getFloatArrayData(&c.x,4)) color = c;
	}
	if(LIGHT_CHILD("multiplier")) setMultiplier(x->getFloatData());
	if(LIGHT_CHILD("attenuation")) setAttenuation(x->getFloatData());
	if(LIGHT_CHILD("diffuse_scale")) setDiffuseScale(x->getFloatData());
	if(LIGHT_CHILD("specular_scale")) setSpecularScale(x->getFloatData());
	if(LIGHT_CHILD("specular_power")) setSpecularPower(x->getFloatData());
	if(LIGHT_CHILD("shadow")) setShadow(x->getBoolData());
	if(LIGHT_CHILD("translucent")) setTranslucent(x->getBoolData());
	if(LIGHT_CHILD("shadow_size")) setShadowSize(x->getIntData());
	if(LIGHT_CHILD("translucent_size")) setTranslucentSize(x->getIntData());
	if(LIGHT_CHILD("shadow_offset")) {
		vec3 o = shadow_offset;
		if(x->getFloatArrayData(&o.x,3)) shadow_offset = o;
	}
	if(LIGHT_CHILD("shadow_ambient")) setShadowAmbient(x->getFloatData());
	if(LIGHT_CHILD("shadow_bias")) setShadowBias(x->getFloatData());
	if(LIGHT_CHILD("shadow_slope")) setShadowSlope(x->getFloatData());
	if(LIGHT_CHILD("shadow_softness")) setShadowSoftness(x->getFloatData());
	if(LIGHT_CHILD("translucent_bias")) setTranslucentBias(x->getFloatData());
	if(LIGHT_CHILD("deferred_distance")) setDeferredDistance(x->getFloatData());
	if(LIGHT_CHILD("visible_distance")) setVisibleDistance(x->getFloatData());
	if(LIGHT_CHILD("shadow_distance")) setShadowDistance(x->getFloatData());
	if(LIGHT_CHILD("fade_distance")) setFadeDistance(x->getFloatData());
	#undef LIGHT_CHILD
	return Node::loadWorld(xml);
}

int Light::saveWorld(Xml *xml) const {
	if(light_mask != -1) xml->addChild("light_mask")->setIntData(light_mask);
	if(reflection_mask != -1) xml->addChild("reflection_mask")->setIntData(reflection_mask);
	if(deferred != 0) xml->addChild("deferred")->setBoolData(deferred);
	if(differs(&color.x,1.0f,4)) xml->addChild("color")->setFloatArrayData(&color.x,4);
	if(multiplier != 1.0f) xml->addChild("multiplier")->setFloatData(multiplier);
	if(attenuation != 1.0f) xml->addChild("attenuation")->setFloatData(attenuation);
	if(diffuse_scale != 1.0f) xml->addChild("diffuse_scale")->setFloatData(diffuse_scale);
	if(specular_scale != 1.0f) xml->addChild("specular_scale")->setFloatData(specular_scale);
	if(specular_power != 1.0f) xml->addChild("specular_power")->setFloatData(specular_power);
	// spot lights and probes are made with the shadow off: theirs is always
	// written, or a shadow switched on would be lost on reload
	if(shadow != 1 || getType() == LIGHT_SPOT || getType() == LIGHT_PROB) xml->addChild("shadow")->setBoolData(shadow);
	if(translucent != 0) xml->addChild("translucent")->setBoolData(translucent);
	if(shadow_size != -1) xml->addChild("shadow_size")->setIntData(shadow_size);
	if(translucent_size != -1) xml->addChild("translucent_size")->setIntData(translucent_size);
	if(differs(&shadow_offset.x,0.0f,3)) xml->addChild("shadow_offset")->setFloatArrayData(&shadow_offset.x,3);
	if(shadow_ambient != 0.0f) xml->addChild("shadow_ambient")->setFloatData(shadow_ambient);
	if(shadow_bias != 2.0f) xml->addChild("shadow_bias")->setFloatData(shadow_bias);
	if(shadow_slope != 2.0f) xml->addChild("shadow_slope")->setFloatData(shadow_slope);
	if(shadow_softness != 1.0f) xml->addChild("shadow_softness")->setFloatData(shadow_softness);
	if(translucent_bias != 2.0f) xml->addChild("translucent_bias")->setFloatData(translucent_bias);
	if(deferred_distance != 1e8f) xml->addChild("deferred_distance")->setFloatData(deferred_distance);
	if(visible_distance != 1e8f) xml->addChild("visible_distance")->setFloatData(visible_distance);
	if(shadow_distance != 1e8f) xml->addChild("shadow_distance")->setFloatData(shadow_distance);
	if(fade_distance != 1e8f) xml->addChild("fade_distance")->setFloatData(fade_distance);
	return Node::saveWorld(xml);
}

int Light::saveState(const Stream &stream) const {
	stream.writeInt(light_mask);
	stream.writeInt(reflection_mask);
	stream.writeUChar((unsigned char)deferred);
	stream.writeFloatArray(&color.x,4);
	const float f0[5] = { multiplier, attenuation, diffuse_scale, specular_scale, specular_power };
	stream.writeFloatArray(f0,5);
	stream.writeUChar((unsigned char)shadow);
	stream.writeUChar((unsigned char)translucent);
	stream.writeInt(shadow_size);
	stream.writeInt(translucent_size);
	stream.writeFloatArray(&shadow_offset.x,3);
	const float f1[9] = { shadow_ambient, shadow_bias, shadow_slope, shadow_softness, translucent_bias, deferred_distance, visible_distance, shadow_distance, fade_distance };
	stream.writeFloatArray(f1,9);
	return Node::saveState(stream);
}

/* Everything is read first: a cut state changes nothing.
 */
int Light::restoreState(const Stream &stream) {
	int masks[2];
	unsigned char d,s,t;
	vec4 c;
	float f0[5];
	int sizes[2];
	vec3 o;
	float f1[9];
	if(stream.readIntArray(masks,2) == 0 || stream.readUCharArray(&d,1) == 0 || stream.readFloatArray(&c.x,4) == 0 ||
		stream.readFloatArray(f0,5) == 0 || stream.readUCharArray(&s,1) == 0 || stream.readUCharArray(&t,1) == 0 ||
		stream.readIntArray(sizes,2) == 0 || stream.readFloatArray(&o.x,3) == 0 || stream.readFloatArray(f1,9) == 0) {
		Log::error("Light::restoreState(): can't read light\n");
		return 0;
	}
	setLightMask(masks[0]);
	setReflectionMask(masks[1]);
	setDeferred(d);
	color = c;
	setMultiplier(f0[0]);
	setAttenuation(f0[1]);
	setDiffuseScale(f0[2]);
	setSpecularScale(f0[3]);
	setSpecularPower(f0[4]);
	setShadow(s);
	setTranslucent(t);
	setShadowSize(sizes[0]);
	setTranslucentSize(sizes[1]);
	shadow_offset = o;
	setShadowAmbient(f1[0]);
	setShadowBias(f1[1]);
	setShadowSlope(f1[2]);
	setShadowSoftness(f1[3]);
	setTranslucentBias(f1[4]);
	setDeferredDistance(f1[5]);
	setVisibleDistance(f1[6]);
	setShadowDistance(f1[7]);
	setFadeDistance(f1[8]);
	return Node::restoreState(stream);
}
