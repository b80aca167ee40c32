/* DecalOmni: radius, the six cube-face projections, persistence.
 */

#include "objects/decals/DecalOmni.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "render/renderer/Visualizer.h"

// Spreads a decal in all directions round the node: create() builds one square frustum from znear
// and radius and passes it to create_decal() once per cube face. setRadius() keeps both local
// bounds in step with the radius, and loading and restoring go through it before the base class
// handles the shared settings.
static FactoryCreator<Node,DecalOmni> decal_omni_creator(Node::DECAL_OMNI);

DecalOmni::DecalOmni() : Decal(DECAL_OMNI), radius(0.0f), znear(0.0f) {
	// The radius goes first because the near distance is read back from it: 1 gives 0.001.
	setRadius(1.0f);
	setZNear(getRadius() * 0.001f);
}

DecalOmni::DecalOmni(float r,const char *material) : Decal(DECAL_OMNI), radius(0.0f), znear(0.0f) {
	setRadius(r);
	setZNear(getRadius() * 0.001f);
	setMaterial(material);
}

DecalOmni::~DecalOmni() {
	
}

void DecalOmni::setRadius(float r) {
	radius = (r > 0.0f) ? r : 0.0f;
	bound_box.set(vec3(-radius),vec3(radius));
	bound_sphere.set(vec3(0.0f),radius);
	update_world_position();
}

void DecalOmni::renderVisualizer() {
	if(engine.visualizer) engine.visualizer->renderSphere(getWorldTransform(),radius,vec4_one);
	Decal::renderVisualizer();
}

DecalOmni *DecalOmni::clone() const {
	return copy(new DecalOmni(radius,getMaterialName()));
}

DecalOmni *DecalOmni::copy(DecalOmni *decal) const {
	Decal::copy(decal);
	return decal;
}

void DecalOmni::create() {
	// Half extents equal to the near distance make each frustum 90 degrees wide, so the six meet
	// edge to edge. A surface that reaches into several faces can get a separate record from each.
	mat4 projection = frustum(-znear,znear,-znear,znear,znear,radius);
	for(int i = 0; i < 6; i++) create_decal(projection * cubeTransform(i));
	Decal::create();
}

int DecalOmni::loadWorld(const Xml *xml) {
	if(xml->isChild("radius")) setRadius(xml->getChild("radius")->getFloatData());
	return Decal::loadWorld(xml);
}

int DecalOmni::saveWorld(Xml *xml) const {
	xml->addChild("radius")->setFloatData(radius);
	return Decal::saveWorld(xml);
}

int DecalOmni::saveState(const Stream &stream) const {
	stream.writeFloat(radius);
	return Decal::saveState(stream);
}

int DecalOmni::restoreState(const Stream &stream) {
	float r;
	// A failed read returns before the radius is touched.
	if(stream.readFloatArray(&r,1) == 0) {
		Log::error("DecalOmni::restoreState(): can't read radius\n");
		return 0;
	}
	setRadius(r);
	return Decal::restoreState(stream);
}
