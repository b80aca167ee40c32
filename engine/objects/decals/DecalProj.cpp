/* DecalProj: the perspective volume, its bounds and persistence.
 */

#include "objects/decals/DecalProj.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "render/renderer/Visualizer.h"

#include <math.h>

// Projects a decal through a perspective frustum with its apex at the node, looking down negative
// z. The field of view, aspect, near distance and radius are the source; update_projection() turns
// them into the matrix and the local bounds after each change. create() hands the stored matrix to
// create_decal() once. Saved data holds just the four source values ahead of the base settings,
// and reading them back goes through the setters.
static FactoryCreator<Node,DecalProj> decal_proj_creator(Node::DECAL_PROJ);

static float positive(float v) { return (v > 0.0f) ? v : 0.0f; }
// Degrees, held between 1 and 90: 0 becomes 1 and 120 becomes 90. The half angle so stays at 45 or
// less, and its tangent does not exceed 1.
static float clamp_fov(float v) { return (v < 1.0f) ? 1.0f : (v > 90.0f) ? 90.0f : v; }

DecalProj::DecalProj() : Decal(DECAL_PROJ), radius(1.0f), fov(60.0f), aspect(1.0f), znear(0.001f) {
	update_projection();
}

DecalProj::DecalProj(float r,float f,float a,const char *material) : Decal(DECAL_PROJ),
	radius(positive(r)), fov(clamp_fov(f)), aspect(positive(a)), znear(0.0f) {
	// Read from the clamped radius: 20 gives 0.02, a negative argument gives 0.
	znear = radius * 0.001f;
	update_projection();
	setMaterial(material);
}

DecalProj::~DecalProj() {
	
}

void DecalProj::setRadius(float r) { radius = positive(r); update_projection(); }
void DecalProj::setFov(float f) { fov = clamp_fov(f); update_projection(); }
void DecalProj::setAspect(float a) { aspect = positive(a); update_projection(); }
void DecalProj::setZNear(float z) { znear = positive(z); update_projection(); }

/* The aspect stays out of the box: both half extents follow the fov.
 */
void DecalProj::update_projection() {
	projection = perspective(fov,aspect,znear,radius);
	// The factor is pi / 360, which halves the angle and turns it into radians in one step. A fov
	// of 60 with radius 10 gives tan(30) * 10, about 5.77, as the half extent at the far end.
	float a = tanf(fov * 0.008726646f) * radius;
	bound_box.set(vec3(-a,-a,-radius),vec3(a,a,-znear));
	bound_sphere.set(vec3(0.0f),radius);
	update_world_position();
}

void DecalProj::renderVisualizer() {
	// Draws from the matrix, so the aspect shows here although the box leaves it out.
	if(engine.visualizer) engine.visualizer->renderFrustum(getWorldTransform(),projection,vec4_one);
	Decal::renderVisualizer();
}

DecalProj *DecalProj::clone() const {
	return copy(new DecalProj(radius,fov,aspect,getMaterialName()));
}

DecalProj *DecalProj::copy(DecalProj *decal) const {
	// Needed after clone(), whose constructor call derives znear from the radius and would lose a
	// value set by hand. The radius, fov and aspect of the target are left alone.
	decal->setZNear(getZNear());
	Decal::copy(decal);
	return decal;
}

void DecalProj::create() {
	create_decal(projection);
	Decal::create();
}

int DecalProj::loadWorld(const Xml *xml) {
	// Absent elements keep their current values, and since no setter depends on another's result
	// the order is free.
	if(xml->isChild("radius")) setRadius(xml->getChild("radius")->getFloatData());
	if(xml->isChild("fov")) setFov(xml->getChild("fov")->getFloatData());
	if(xml->isChild("aspect")) setAspect(xml->getChild("aspect")->getFloatData());
	if(xml->isChild("znear")) setZNear(xml->getChild("znear")->getFloatData());
	return Decal::loadWorld(xml);
}

int DecalProj::saveWorld(Xml *xml) const {
	xml->addChild("radius")->setFloatData(radius);
	xml->addChild("fov")->setFloatData(fov);
	xml->addChild("aspect")->setFloatData(aspect);
	xml->addChild("znear")->setFloatData(znear);
	return Decal::saveWorld(xml);
}

int DecalProj::saveState(const Stream &stream) const {
	// The order must match the indices in restoreState(), and the four floats come before the base
	// class data.
	const float values[4] = { radius, fov, aspect, znear };
	stream.writeFloatArray(values,4);
	return Decal::saveState(stream);
}

int DecalProj::restoreState(const Stream &stream) {
	float values[4];
	// Returns with the old frustum intact, as no setter has run yet.
	if(stream.readFloatArray(values,4) == 0) {
		Log::error("DecalProj::restoreState(): can't read projection\n");
		return 0;
	}
	setRadius(values[0]);
	setFov(values[1]);
	setAspect(values[2]);
	setZNear(values[3]);
	return Decal::restoreState(stream);
}
