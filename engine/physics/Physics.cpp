/* Physics: the root's settings, their world element and saved state, and
 * the core's flush state.
 */

#include <math.h>

#include "physics/Physics.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "base/Log.h"
#include "engine/Engine.h"
#include "physics/bodies/Body.h"
#include "physics/colliders/Collider.h"
#include "physics/joints/Joint.h"
#include "physics/PhysicsJobs.h"
#include "physics/PhysicsScene.h"
#include "physics/shapes/Shape.h"
#include "base/SystemInfo.h"
#include "world/World.h"

/* The collider tables are ready before any contact is asked for. With one
 * processor the whole update runs on the main thread: no jobs.
 */
Physics::Physics() : flush_flag(0), event_lock(0) {
	init(SystemInfo::getCPUCount());
}

Physics::Physics(int num_cpus) : flush_flag(0), event_lock(0) {
	init(num_cpus);
}

void Physics::init(int num_cpus) {
	Collider::init();
	scene = new PhysicsScene();
	update_id = 0;
	update_job = nullptr;
	collision_jobs = nullptr;
	simulation_jobs = nullptr;
	Log::message("---- Physics ----\n");
	if(num_cpus < 2) {
		Log::message("Physics: Single-threaded\n");
	} else {
		Log::message("Physics: Multi-threaded\n");
		update_job = new PhysicsUpdateJob();
		collision_jobs = new PhysicsCollisionJob[4];
		simulation_jobs = new PhysicsSimulationJob[4];
	}
	clear();
	passes.reserve(1024);
	order.reserve(2048);
	Log::message("\n");
}

Physics::~Physics() {
	delete update_job;
	delete [] collision_jobs;
	delete [] simulation_jobs;
	delete scene;
	update_job = nullptr;
	collision_jobs = nullptr;
	simulation_jobs = nullptr;
	scene = nullptr;
}

int Physics::getNumIslands() const { return scene->getNumIslands(); }
int Physics::getNumBodies() const { return scene->getNumBodies(); }
int Physics::getNumJoints() const { return scene->getNumFirstJoints(); }
int Physics::getNumContacts() const { return scene->getNumContacts(); }

/* The ids start again with the settings, so that a cleared world numbers
 * its new bodies and shapes from 0.
 */
void Physics::clear() {
	enabled = 1;
	ifps = 1.0f / 60.0f;
	scale = 1.0f;
	time = 0.0f;
	frame = 0;
	distance = 1e8f;
	num_iterations = 1;
	linear_damping = 0.01f;
	angular_damping = 0.01f;
	max_linear_velocity = 100.0f;
	max_angular_velocity = 100.0f;
	frozen_linear_velocity = 0.01f;
	frozen_angular_velocity = 0.01f;
	num_frozen_frames = 2;
	penetration_factor = 0.1f;
	penetration_tolerance = 0.01f;
	gravity = vec3(0.0f,0.0f,-9.81f);
	flush_flag = 0;
	scene->clear();
	broad_time = 0.0f;
	narrow_time = 0.0f;
	update_time = 0.0f;
	response_time = 0.0f;
	integrate_time = 0.0f;
	simulation_time = 0.0f;
	physics_time = 0.0f;
	Body::clearID();
	Shape::clearID();
	Joint::clearID();
}

/******************************************************************************\
*
* World element
*
\******************************************************************************/

// absent keys are not errors: no log
static const Xml *find_child(const Xml *xml,const char *name) {
	return xml->isChild(name) ? xml->getChild(name) : nullptr;
}

int Physics::loadWorld(const Xml *xml) {
	const Xml *child = nullptr;
	#define PHYSICS_READ(KEY,SETTER,GETTER) \
		if((child = find_child(xml,KEY)) != nullptr) SETTER(child->GETTER());
	PHYSICS_READ("enabled",setEnabled,getBoolData)
	PHYSICS_READ("ifps",setIFps,getFloatData)
	PHYSICS_READ("scale",setScale,getFloatData)
	PHYSICS_READ("distance",setDistance,getFloatData)
	PHYSICS_READ("num_iterations",setNumIterations,getIntData)
	PHYSICS_READ("linear_damping",setLinearDamping,getFloatData)
	PHYSICS_READ("angular_damping",setAngularDamping,getFloatData)
	PHYSICS_READ("max_linear_velocity",setMaxLinearVelocity,getFloatData)
	PHYSICS_READ("max_angular_velocity",setMaxAngularVelocity,getFloatData)
	PHYSICS_READ("frozen_linear_velocity",setFrozenLinearVelocity,getFloatData)
	PHYSICS_READ("frozen_angular_velocity",setFrozenAngularVelocity,getFloatData)
	PHYSICS_READ("num_frozen_frames",setNumFrozenFrames,getIntData)
	PHYSICS_READ("penetration_factor",setPenetrationFactor,getFloatData)
	PHYSICS_READ("penetration_tolerance",setPenetrationTolerance,getFloatData)
	#undef PHYSICS_READ
	if((child = find_child(xml,"gravity")) != nullptr) {
		// a short array keeps the remaining components
		vec3 g = gravity;
		child->getFloatArrayData(&g.x,3);
		setGravity(g);
	}
	return 1;
}

int Physics::saveWorld(Xml *xml) const {
	if(enabled == 0) xml->addChild("enabled")->setBoolData(0);
	if(fabsf(ifps - 1.0f / 60.0f) >= 1e-6f) xml->addChild("ifps")->setFloatData(ifps);
	if(scale != 1.0f) xml->addChild("scale")->setFloatData(scale);
	if(distance != 1e8f) xml->addChild("distance")->setFloatData(distance);
	if(num_iterations != 1) xml->addChild("num_iterations")->setIntData(num_iterations);
	if(linear_damping != 0.01f) xml->addChild("linear_damping")->setFloatData(linear_damping);
	if(angular_damping != 0.01f) xml->addChild("angular_damping")->setFloatData(angular_damping);
	if(max_linear_velocity != 100.0f) xml->addChild("max_linear_velocity")->setFloatData(max_linear_velocity);
	if(max_angular_velocity != 100.0f) xml->addChild("max_angular_velocity")->setFloatData(max_angular_velocity);
	if(frozen_linear_velocity != 0.01f) xml->addChild("frozen_linear_velocity")->setFloatData(frozen_linear_velocity);
	if(frozen_angular_velocity != 0.01f) xml->addChild("frozen_angular_velocity")->setFloatData(frozen_angular_velocity);
	if(num_frozen_frames != 2) xml->addChild("num_frozen_frames")->setIntData(num_frozen_frames);
	if(fabsf(penetration_factor - 0.1f) >= 1e-6f) xml->addChild("penetration_factor")->setFloatData(penetration_factor);
	if(penetration_tolerance != 0.01f) xml->addChild("penetration_tolerance")->setFloatData(penetration_tolerance);
	const vec3 g(0.0f,0.0f,-9.81f);
	if(fabsf(gravity.x - g.x) >= 1e-6f || fabsf(gravity.y - g.y) >= 1e-6f || fabsf(gravity.z - g.z) >= 1e-6f) {
		xml->addChild("gravity")->setFloatArrayData(&gravity.x,3);
	}
	return 1;
}

/******************************************************************************\
*
* Settings file
*
\******************************************************************************/

/* The settings stay as they are up to the "physics" child.
 */
int Physics::loadSettings(const char *name) {
	if(engine.world == nullptr || engine.world->isLoaded() == 0) {
		Log::warning("Physics::loadSettings(): world is not loaded\n");
		return 0;
	}
	return load_settings(name);
}

int Physics::load_settings(const char *name) {
	if(name == nullptr) name = "";
	Xml xml;
	if(xml.load(name) == 0) {
		Log::error("Physics::loadSettings(): can't open \"%s\" file\n",name);
		return 0;
	}
	if(xml.getName() != "settings" || xml.isArg("version") == 0 || xml.getArg("version").size() == 0) {
		Log::error("Physics::loadSettings(): bad settings file \"%s\"\n",name);
		return 0;
	}
	for(int i = 0; i < xml.getNumChilds(); i++) {
		const Xml *x = xml.getChild(i);
		if(x->getName() != "physics") continue;
		if(loadWorld(x) == 0) {
			Log::error("Physics::loadSettings(): can't load physics settings\n");
			return 0;
		}
		return 1;
	}
	Log::error("Physics::loadSettings(): can't load physics settings from \"%s\" file\n",name);
	return 0;
}

int Physics::saveSettings(const char *name) {
	if(engine.world == nullptr || engine.world->isLoaded() == 0) {
		Log::warning("Physics::saveSettings(): world is not loaded\n");
		return 0;
	}
	return save_settings(name);
}

int Physics::save_settings(const char *name) {
	if(name == nullptr) name = "";
	Xml xml("settings","version=1.00");
	if(saveWorld(xml.addChild("physics")) == 0) {
		Log::error("Physics::saveSettings(): can't save physics\n");
		return 0;
	}
	if(xml.save(name,0) == 0) {
		Log::error("Physics::saveSettings(): can't save \"%s\" file\n",name);
		return 0;
	}
	return 1;
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

int Physics::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)(enabled != 0));
	stream.writeFloat(ifps);
	stream.writeFloat(scale);
	stream.writeFloat(time);
	stream.writeInt(frame);
	stream.writeFloat(distance);
	stream.writeInt(num_iterations);
	stream.writeFloat(linear_damping);
	stream.writeFloat(angular_damping);
	stream.writeFloat(max_linear_velocity);
	stream.writeFloat(max_angular_velocity);
	stream.writeFloat(frozen_linear_velocity);
	stream.writeFloat(frozen_angular_velocity);
	stream.writeInt(num_frozen_frames);
	stream.writeFloat(penetration_factor);
	stream.writeFloat(penetration_tolerance);
	stream.writeFloatArray(&gravity.x,3);
	if(scene->saveState(stream) == 0) {
		Log::error("Physics::saveState(): can't save scene\n");
		return 0;
	}
	return 1;
}

int Physics::restoreState(const Stream &stream) {
	setEnabled(stream.readUChar());
	setIFps(stream.readFloat());
	setScale(stream.readFloat());
	setTime(stream.readFloat());
	setFrame(stream.readInt());
	setDistance(stream.readFloat());
	setNumIterations(stream.readInt());
	setLinearDamping(stream.readFloat());
	setAngularDamping(stream.readFloat());
	setMaxLinearVelocity(stream.readFloat());
	setMaxAngularVelocity(stream.readFloat());
	setFrozenLinearVelocity(stream.readFloat());
	setFrozenAngularVelocity(stream.readFloat());
	setNumFrozenFrames(stream.readInt());
	setPenetrationFactor(stream.readFloat());
	setPenetrationTolerance(stream.readFloat());
	float g[3] = { gravity.x, gravity.y, gravity.z };
	stream.readFloatArray(g,3);
	setGravity(vec3(g[0],g[1],g[2]));
	if(scene->restoreState(stream) == 0) {
		Log::error("Physics::restoreState(): can't restore scene\n");
		return 0;
	}
	return 1;
}
