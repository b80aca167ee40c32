/* LightSpot: radius, bounds, persistence and debug shape.
 */

#include "world/lights/LightSpot.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "render/renderer/Visualizer.h"

// Keeps a light whose whole shape is one radius. Constructors, XML loading and state restore go
// through setRadius(), which keeps the local box, the sphere and the world position in step with
// it. The binary state is the radius followed by the Light part.
static FactoryCreator<Node,LightSpot> light_spot_creator(Node::LIGHT_SPOT);

LightSpot::LightSpot() : Light(LIGHT_SPOT), radius(0.0f) {
	setShadow(0);
	setRadius(1.0f);
}

LightSpot::LightSpot(const vec4 &color,float r) : Light(LIGHT_SPOT), radius(0.0f) {
	setColor(color);
	setShadow(0);
	setRadius(r);
}

LightSpot::~LightSpot() {
	
}

void LightSpot::setRadius(float r) {
	// A negative or NaN radius fails the comparison and becomes 0, which shrinks both bounds to a
	// point.
	radius = (r > 0.0f) ? r : 0.0f;
	bound_box.set(vec3(-radius),vec3(radius));
	bound_sphere.set(vec3(0.0f),radius);
	update_world_position();
}

void LightSpot::renderVisualizer() {
	if(engine.visualizer) engine.visualizer->renderSphere(getWorldTransform(),radius,getColor());
	Light::renderVisualizer();
}

LightSpot *LightSpot::clone() const {
	// The radius travels through the constructor; copy() adds what Light::copy() carries.
	return copy(new LightSpot(getColor(),radius));
}

LightSpot *LightSpot::copy(LightSpot *light) const {
	Light::copy(light);
	return light;
}

int LightSpot::loadWorld(const Xml *xml) {
	if(xml->isChild("radius")) setRadius(xml->getChild("radius")->getFloatData());
	return Light::loadWorld(xml);
}

int LightSpot::saveWorld(Xml *xml) const {
	xml->addChild("radius")->setFloatData(radius);
	return Light::saveWorld(xml);
}

int LightSpot::saveState(const Stream &stream) const {
	stream.writeFloat(radius);
	return Light::saveState(stream);
}

int LightSpot::restoreState(const Stream &stream) {
	float r;
	// A failed read returns before setRadius(), so the light keeps its present radius.
	if(stream.readFloatArray(&r,1) == 0) {
		Log::error("LightSpot::restoreState(): can't read radius\n");
		return 0;
	}
	setRadius(r);
	return Light::restoreState(stream);
}
