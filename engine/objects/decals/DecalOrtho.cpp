/* DecalOrtho: the box volume, its bounds and persistence.
 */

#include "objects/decals/DecalOrtho.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "render/renderer/Visualizer.h"

// Projects a decal through a box that starts at the node and runs down its negative z axis. The
// four dimensions are the source; update_projection() derives the matrix and both bounds from
// them, and the constructors and setters end up there. create() then needs just one create_decal()
// call with the stored matrix. Loading and restoring use the setters, so stored values are clamped
// and the derived state follows.
static FactoryCreator<Node,DecalOrtho> decal_ortho_creator(Node::DECAL_ORTHO);

// Negative values and NaN both fail the comparison and become 0.
static float positive(float v) { return (v > 0.0f) ? v : 0.0f; }

DecalOrtho::DecalOrtho() : Decal(DECAL_ORTHO), radius(1.0f), width(1.0f), height(1.0f), znear(0.001f) {
	update_projection();
}

DecalOrtho::DecalOrtho(float r,float w,float h,const char *material) : Decal(DECAL_ORTHO),
	radius(positive(r)), width(positive(w)), height(positive(h)), znear(0.0f) {
	// Uses the clamped member, not the argument: 50 gives 0.05, while -50 gives 0.
	znear = radius * 0.001f;
	update_projection();
	setMaterial(material);
}

DecalOrtho::~DecalOrtho() {
	
}

void DecalOrtho::setRadius(float r) { radius = positive(r); update_projection(); }
void DecalOrtho::setWidth(float w) { width = positive(w); update_projection(); }
void DecalOrtho::setHeight(float h) { height = positive(h); update_projection(); }
void DecalOrtho::setZNear(float z) { znear = positive(z); update_projection(); }

/*
 */
void DecalOrtho::update_projection() {
	// Width and height are full sizes and are halved round the axis, but radius is the whole
	// depth. Width 4, height 2 and radius 10 give a box from (-2,-1,-10) to (2,1,-znear); the far
	// end is the minimum because the view looks down negative z.
	float w = width * 0.5f;
	float h = height * 0.5f;
	projection = ortho(-w,w,-h,h,znear,radius);
	bound_box.set(vec3(-w,-h,-radius),vec3(w,h,-znear));
	// Taken from the box, so the box has to be set first.
	bound_sphere.set(bound_box);
	update_world_position();
}

void DecalOrtho::renderVisualizer() {
	if(engine.visualizer) engine.visualizer->renderFrustum(getWorldTransform(),projection,vec4_one);
	Decal::renderVisualizer();
}

DecalOrtho *DecalOrtho::clone() const {
	return copy(new DecalOrtho(radius,width,height,getMaterialName()));
}

DecalOrtho *DecalOrtho::copy(DecalOrtho *decal) const {
	// The constructor used by clone() resets znear to a thousandth of the radius, so a chosen
	// value must be put back: with radius 10 and znear 0.5 the new node starts at 0.01. Radius,
	// width and height are not passed on here; a target from elsewhere keeps its own.
	decal->setZNear(getZNear());
	Decal::copy(decal);
	return decal;
}

void DecalOrtho::create() {
	create_decal(projection);
	Decal::create();
}

int DecalOrtho::loadWorld(const Xml *xml) {
	// A missing element leaves the current value in place.
	if(xml->isChild("radius")) setRadius(xml->getChild("radius")->getFloatData());
	if(xml->isChild("width")) setWidth(xml->getChild("width")->getFloatData());
	if(xml->isChild("height")) setHeight(xml->getChild("height")->getFloatData());
	if(xml->isChild("znear")) setZNear(xml->getChild("znear")->getFloatData());
	return Decal::loadWorld(xml);
}

int DecalOrtho::saveWorld(Xml *xml) const {
	xml->addChild("radius")->setFloatData(radius);
	xml->addChild("width")->setFloatData(width);
	xml->addChild("height")->setFloatData(height);
	xml->addChild("znear")->setFloatData(znear);
	return Decal::saveWorld(xml);
}

int DecalOrtho::saveState(const Stream &stream) const {
	// This order is the stream layout, and restoreState() picks the values by the same positions.
	const float values[4] = { radius, width, height, znear };
	stream.writeFloatArray(values,4);
	return Decal::saveState(stream);
}

int DecalOrtho::restoreState(const Stream &stream) {
	float values[4];
	// All four values are read before any setter runs, so a failed read leaves the volume as it
	// was.
	if(stream.readFloatArray(values,4) == 0) {
		Log::error("DecalOrtho::restoreState(): can't read projection\n");
		return 0;
	}
	setRadius(values[0]);
	setWidth(values[1]);
	setHeight(values[2]);
	setZNear(values[3]);
	return Decal::restoreState(stream);
}
