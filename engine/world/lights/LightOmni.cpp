/* LightOmni: radii, image texture, bounds, persistence and debug shape.
 */

#include "world/lights/LightOmni.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "render/Render.h"
#include "render/Texture.h"
#include "render/renderer/Visualizer.h"

// Registers the omni light with the node factory and implements its ellipsoid radii, cube image
// and shadow mask. The radii drive both local bounds, so changes end in setRadius(), while the
// image is kept as a name plus a managed handle resolved from it. Loading, saving and restoring
// handle these fields first and then continue in Light, which fixes the order of the binary state.
static FactoryCreator<Node,LightOmni> light_omni_creator(Node::LIGHT_OMNI);

LightOmni::LightOmni() : Light(LIGHT_OMNI), radius(0.0f), shadow_mask(-1) {
	setRadius(vec3(1.0f));
	setShadowMask(-1);
}

LightOmni::LightOmni(const vec4 &color,const vec3 &r,const char *name) : Light(LIGHT_OMNI), radius(0.0f), shadow_mask(-1) {
	setColor(color);
	setRadius(r);
	setImageTextureName(name);
	setShadowMask(-1);
}

LightOmni::~LightOmni() {
	
}

void LightOmni::setRadius(const vec3 &r) {
	// Negative and NaN radii become 0. The new vector is complete before it is assigned, so r may
	// refer to radius itself, as it does in loadWorld().
	radius = vec3(r.x > 0.0f ? r.x : 0.0f,r.y > 0.0f ? r.y : 0.0f,r.z > 0.0f ? r.z : 0.0f);
	bound_box.set(-radius,radius);
	float m = radius.x;
	if(radius.y > m) m = radius.y;
	if(radius.z > m) m = radius.z;
	// The sphere takes the largest radius to enclose the ellipsoid: radii of 1, 3 and 2 give 3.
	bound_sphere.set(vec3(0.0f),m);
	// Comes last, once both bounds match the new radii.
	update_world_position();
}

/* Shared by name through the resource manager.
 */
void LightOmni::setImageTextureName(const char *name) {
	// A null name counts as empty, and either one drops the current image handle.
	image_texture_name = (name) ? name : "";
	if(image_texture_name.size() == 0 || engine.render_manager == nullptr) image_texture = RenderManagedPtr<Texture>();
	else image_texture = engine.render_manager->createTexture(image_texture_name.get(),IMAGE_TEXTURE_FLAGS);
}

Texture *LightOmni::getImageTexture() const {
	Texture *texture = (engine.render_manager) ? image_texture.get() : nullptr;
	// a missing file leaves a 2D placeholder: the light shines white, not black
	if(texture && texture->getType() != TEXTURE_CUBE) texture = nullptr;
	// Also covers a light with no image name; the result is null only when the renderer has no
	// cube to give or does not exist.
	if(texture == nullptr && engine.render) texture = engine.render->getWhiteCubeTexture();
	return texture;
}

void LightOmni::renderVisualizer() {
	if(engine.visualizer) engine.visualizer->renderEllipsoid(getWorldTransform(),radius,getColor());
	Light::renderVisualizer();
}

LightOmni *LightOmni::clone() const {
	// Radii and image name travel through the constructor, because copy() does not transfer them.
	return copy(new LightOmni(getColor(),radius,getImageTextureName()));
}

LightOmni *LightOmni::copy(LightOmni *light) const {
	light->setShadowMask(shadow_mask);
	Light::copy(light);
	return light;
}

int LightOmni::loadWorld(const Xml *xml) {
	if(xml->isChild("radius")) {
		vec3 r = radius;
		if(xml->getChild("radius")->getFloatArrayData(&r.x,3)) radius = r;
	}
	// Runs even without a radius element, so values assigned directly above get clamped and the
	// bounds rebuilt.
	setRadius(radius);
	if(xml->isChild("texture")) setImageTextureName(xml->getChild("texture")->getData().get());
	if(xml->isChild("shadow_mask")) setShadowMask(xml->getChild("shadow_mask")->getIntData());
	return Light::loadWorld(xml);
}

int LightOmni::saveWorld(Xml *xml) const {
	xml->addChild("radius")->setFloatArrayData(&radius.x,3);
	if(image_texture_name.size()) xml->addChild("texture")->setData(image_texture_name.get());
	if(shadow_mask != -1) xml->addChild("shadow_mask")->setIntData(shadow_mask);
	return Light::saveWorld(xml);
}

int LightOmni::saveState(const Stream &stream) const {
	stream.writeFloatArray(&radius.x,3);
	stream.writeString(image_texture_name.get());
	stream.writeInt(shadow_mask);
	return Light::saveState(stream);
}

int LightOmni::restoreState(const Stream &stream) {
	vec3 r;
	String name;
	int mask;
	try {
		// Reads go into locals, so a failure here returns before any member changes.
		if(stream.readFloatArray(&r.x,3) == 0) throw "can't read radius\n";
		name = stream.readString();
		if(stream.readIntArray(&mask,1) == 0) throw "can't read shadow mask\n";
	} catch(const char *message) {
		Log::error("LightOmni::restoreState(): %s",message);
		return 0;
	}
	radius = r;
	setRadius(r);
	setImageTextureName(name.get());
	setShadowMask(mask);
	return Light::restoreState(stream);
}
