/* LightProj: frustum, image texture, bounds, persistence and debug shape.
 */

#include <math.h>

#include "world/lights/LightProj.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "render/Render.h"
#include "render/renderer/Visualizer.h"

// Holds a light whose shape follows from three clamped numbers: radius, fov and znear. The
// constructors, setters, XML loading and state restore all end in update_shape(), which rebuilds
// the projection and local bounds together and then refreshes the world position. The image is
// kept as a name plus a managed texture handle, and the name is what gets cloned and stored. The
// binary state is radius, fov, znear, name, then the Light part, and must be read back in that
// order.
static FactoryCreator<Node,LightProj> light_proj_creator(Node::LIGHT_PROJ);

static inline float clamp_fov(float fov) {
	// This holds only for NaN, which would pass both range comparisons below and reach tanf() and
	// the projection.
	if(fov != fov) return 1.0f;
	return (fov < 1.0f) ? 1.0f : (fov > 90.0f) ? 90.0f : fov;
}

LightProj::LightProj() : Light(LIGHT_PROJ), radius(1.0f), fov(60.0f), znear(0.001f) {
	update_shape();
}

LightProj::LightProj(const vec4 &color,float r,float f,const char *name) : Light(LIGHT_PROJ) {
	radius = (r > 0.0f) ? r : 0.0f;
	fov = clamp_fov(f);
	znear = radius * 0.001f;
	update_shape();
	setColor(color);
	setImageTextureName(name);
}

LightProj::~LightProj() {
	
}

void LightProj::setRadius(float r) {
	radius = (r > 0.0f) ? r : 0.0f;
	update_shape();
}

void LightProj::setFov(float f) {
	fov = clamp_fov(f);
	update_shape();
}

void LightProj::setZNear(float z) {
	znear = (z > 0.0f) ? z : 0.0f;
	update_shape();
}

void LightProj::update_shape() {
	projection = perspective(fov,1.0f,znear,radius);
	// The factor is pi / 360, so this is the tangent of half the angle: fov 60 and radius 10 give
	// h = tan(30 degrees) * 10, about 5.77, the half width at the far plane.
	float h = tanf(fov * 0.008726646f) * radius;
	bound_box.set(vec3(-h,-h,-radius),vec3(h,h,-znear));
	bound_sphere.set(vec3(0.0f),radius);
	update_world_position();
}

void LightProj::setImageTextureName(const char *name) {
	image_texture_name = (name) ? name : "";
	// Without a name or a render manager the handle is emptied, and getImageTexture() falls back
	// to the white texture.
	if(image_texture_name.size() == 0 || engine.render_manager == nullptr) image_texture = RenderManagedPtr<Texture>();
	else image_texture = engine.render_manager->createTexture(image_texture_name.get(),IMAGE_TEXTURE_FLAGS);
}

Texture *LightProj::getImageTexture() const {
	Texture *texture = (engine.render_manager) ? image_texture.get() : nullptr;
	if(texture == nullptr && engine.render) texture = engine.render->getWhite2DTexture();
	return texture;
}

void LightProj::renderVisualizer() {
	if(engine.visualizer) engine.visualizer->renderFrustum(getWorldTransform(),projection,getColor());
	Light::renderVisualizer();
}

LightProj *LightProj::clone() const {
	return copy(new LightProj(getColor(),radius,fov,getImageTextureName()));
}

LightProj *LightProj::copy(LightProj *light) const {
	// The constructor used by clone() derives znear as radius * 0.001, so the real value has to be
	// written over it here.
	light->setZNear(znear);
	Light::copy(light);
	return light;
}

int LightProj::loadWorld(const Xml *xml) {
	if(xml->isChild("radius")) setRadius(xml->getChild("radius")->getFloatData());
	if(xml->isChild("fov")) setFov(xml->getChild("fov")->getFloatData());
	if(xml->isChild("znear")) setZNear(xml->getChild("znear")->getFloatData());
	if(xml->isChild("texture")) setImageTextureName(xml->getChild("texture")->getData().get());
	return Light::loadWorld(xml);
}

int LightProj::saveWorld(Xml *xml) const {
	xml->addChild("radius")->setFloatData(radius);
	xml->addChild("fov")->setFloatData(fov);
	xml->addChild("znear")->setFloatData(znear);
	if(image_texture_name.size()) xml->addChild("texture")->setData(image_texture_name.get());
	return Light::saveWorld(xml);
}

int LightProj::saveState(const Stream &stream) const {
	stream.writeFloat(radius);
	stream.writeFloat(fov);
	stream.writeFloat(znear);
	stream.writeString(image_texture_name.get());
	return Light::saveState(stream);
}

int LightProj::restoreState(const Stream &stream) {
	float v[3];
	String name;
	try {
		// The light keeps its old shape and image until the three floats and the name have been
		// read.
		if(stream.readFloatArray(v,3) == 0) throw "can't read shape\n";
		name = stream.readString();
	} catch(const char *message) {
		Log::error("LightProj::restoreState(): %s",message);
		return 0;
	}
	setRadius(v[0]);
	setFov(v[1]);
	setZNear(v[2]);
	setImageTextureName(name.get());
	return Light::restoreState(stream);
}
