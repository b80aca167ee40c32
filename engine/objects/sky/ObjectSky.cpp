/* ObjectSky: settings, the shared clouds, the per-frame update and
 * persistence. The drawing of the three surfaces is in ObjectSkyRender.cpp.
 *
 * Sections: settings; update; persistence.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "objects/sky/Clouds.h"
#include "objects/sky/ObjectSky.h"
#include "objects/sky/StaticPtr.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/RenderVariables.h"
#include "render/materials/Material.h"
#include "render/renderer/Visualizer.h"
#include "world/lights/LightWorld.h"
#include "world/World.h"

/*
 */
static FactoryCreator<Node,ObjectSky> object_sky_creator(Node::OBJECT_SKY);

// the simulation of every sky, counted by the skies alive
static StaticPtr<Clouds> shared_clouds;

static float clamp01(float v) {
	if(!(v > 0.0f)) return 0.0f;
	return (v < 1.0f) ? v : 1.0f;
}

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

/*
 */
ObjectSky::ObjectSky() : Object(OBJECT_SKY), size(8000.0f,8000.0f,1000.0f), humidity(0.01f), transition(0.005f), extinction(0.1f),
	density_velocity(0.0f,0.0f,0.0f), density_offset(0.0f,0.0f,0.0f), density_layer(0), scattering(0), sun_direction(0.0f,0.0f,1.0f) {
	shared_clouds.grab();
	update_surfaces();
	for(int i = 0; i < 3; i++) triangles[i] = 0;
	bound_box.set(vec3(-1e8f,-1e8f,-1e8f),vec3(1e8f,1e8f,1e8f));
	bound_sphere.set(vec3(0.0f,0.0f,0.0f),1e8f);
}

ObjectSky::~ObjectSky() {
	sphere_mesh = RenderManagedPtr<MeshDynamic>();
	clouds_mesh = RenderManagedPtr<MeshDynamic>();
	shadow_mesh = RenderManagedPtr<MeshDynamic>();
	shared_clouds.release();
}

Clouds *ObjectSky::getClouds() {
	return shared_clouds.isCreated() ? shared_clouds.get() : nullptr;
}

void ObjectSky::create_clouds() {
	Clouds *clouds = getClouds();
	if(clouds == nullptr || clouds->isCreated()) return;
	// the tables and then the automaton draw from the game's generator, so a
	// fixed game seed grows the same clouds on every run (the generator's
	// own start is the clock)
	if(engine.game) clouds->setSeed(engine.game->getRandom());
	clouds->create(128,128,16,64);
	if(engine.game) clouds->setSeed(engine.game->getRandom());
}

/*
 */
void ObjectSky::setSize(const vec3 &s) {
	// a NaN component becomes 0 like a negative one
	size = vec3((s.x > 0.0f) ? s.x : 0.0f,(s.y > 0.0f) ? s.y : 0.0f,(s.z > 0.0f) ? s.z : 0.0f);
}

void ObjectSky::setHumidity(float h) {
	humidity = clamp01(h);
}

void ObjectSky::setTransition(float t) {
	transition = clamp01(t);
}

void ObjectSky::setExtinction(float e) {
	extinction = clamp01(e);
}

int ObjectSky::setDensityImageName(const char *name) {
	create_clouds();
	density_image_name = (name) ? name : "";
	Clouds *clouds = getClouds();
	if(clouds) clouds->setDensityImage(Image());
	if(density_image_name.get()[0] == '\0') return 1;
	Image image;
	const char *error = nullptr;
	const char *what = density_image_name.get();
	// the shape first: it is checked from the sizes alone, while the format
	// conversion visits every texel, and a short file may describe a huge
	// image of zeros
	if(image.load(density_image_name.get()) == 0) {
		error = "load";
	} else if(image.getType() != IMAGE_3D && image.convertToType(IMAGE_3D) == 0) {
		error = "convert";
		what = image.getTypeName();
	} else if(image.getFormat() != IMAGE_FORMAT_RGB8 && image.convertToFormat(IMAGE_FORMAT_RGB8) == 0) {
		error = "convert";
		what = image.getFormatName();
	}
	if(error) {
		Log::error("ObjectSky::setDensityImage(): can't %s \"%s\" image\n",error,what);
		density_image_name.clear();
		return 0;
	}
	if(clouds && clouds->setDensityImage(image) == 0) {
		density_image_name.clear();
		return 0;
	}
	return 1;
}

/*
 */
const char *ObjectSky::getSurfaceName(int surface) const {
	if(surface == SURFACE_SPHERE) return "sphere";
	if(surface == SURFACE_CLOUDS) return "clouds";
	if(surface == SURFACE_SHADOW) return "shadow";
	return nullptr;
}

int ObjectSky::getOrder(const vec3 &camera,int surface) const {
	(void)camera;
	if(surface == SURFACE_SPHERE) return -1000001;
	if(surface == SURFACE_CLOUDS) return -1000000;
	if(surface == SURFACE_SHADOW) return 1000000;
	return 0;
}

int ObjectSky::getNumTriangles(int surface) const {
	if(surface < 0 || surface > 2) return 0;
	return triangles[surface];
}

void ObjectSky::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(0.333333f),vec4(1.0f,1.0f,1.0f,1.0f));
}

/*
 */
Node *ObjectSky::clone() const {
	return copy(new ObjectSky());
}

ObjectSky *ObjectSky::copy(ObjectSky *dest) const {
	dest->setSize(size);
	dest->setHumidity(humidity);
	dest->setTransition(transition);
	dest->setExtinction(extinction);
	dest->setDensityImageName(density_image_name.get());
	dest->setDensityVelocity(density_velocity);
	dest->setDensityLayer(density_layer);
	Object::copy(dest);
	return dest;
}

/******************************************************************************\
*
* Update
*
\******************************************************************************/

/*
 */
static void set_state(Material *m,const char *name,int slot,int value) {
	int state = m->findState(name,slot);
	if(state != -1) m->setState(state,value);
}

void ObjectSky::update(float ifps) {
	if(needUpdate() == 0) return;
	
	// the sun: the first world light that scatters
	scattering = 0;
	sun_direction = vec3(0.0f,0.0f,1.0f);
	if(engine.world) {
		Vector<Node*> lights;
		engine.world->getIntersection(BoundSphere(vec3(0.0f,0.0f,0.0f),1e-6f),Node::LIGHT_WORLD,lights);
		for(int i = 0; i < lights.size(); i++) {
			if(lights[i] == nullptr || lights[i]->getType() != Node::LIGHT_WORLD) continue;
			LightWorld *light = static_cast<LightWorld*>(lights[i]);
			if(light->getScattering() == 0) continue;
			scattering = (engine.render && engine.render->getScattering() && render_skip_scattering.get() == 0);
			vec3 z = light->getWorldTransform().getColumn3(2);
			if(length(z) > 0.0f) sun_direction = normalize(z);
			break;
		}
	}
	
	// the surfaces' materials, forced every frame
	Material *m = getMaterialInherit(SURFACE_SPHERE);
	if(m) {
		m->setUpSample(0);
		m->setPostScattering(1);
		m->setBlendFunc(RENDER_BLEND_SRC_ALPHA,RENDER_BLEND_ONE_MINUS_SRC_ALPHA);
		set_state(m,"surface",2,0);
		set_state(m,"inscattering",3,scattering);
		setObjectSurfaceFrame(-1,SURFACE_SPHERE);
	}
	Material *clouds_material = getMaterialInherit(SURFACE_CLOUDS);
	if(clouds_material) {
		clouds_material->setTwoSided(1);
		clouds_material->setPostScattering(1);
		clouds_material->setBlendFunc(RENDER_BLEND_SRC_ALPHA,RENDER_BLEND_ONE_MINUS_SRC_ALPHA);
		set_state(clouds_material,"surface",2,1);
		set_state(clouds_material,"inscattering",3,scattering);
		setObjectSurfaceFrame(-1,SURFACE_CLOUDS);
	}
	m = getMaterialInherit(SURFACE_SHADOW);
	if(m) {
		m->setUpSample(0);
		m->setPostScattering(0);
		m->setBlendFunc(RENDER_BLEND_ZERO,RENDER_BLEND_SRC_ALPHA);
		set_state(m,"surface",2,2);
		setObjectSurfaceFrame(-1,SURFACE_SHADOW);
	}
	
	// the clouds: scroll, parameters, one phase, the image when a step ends
	Clouds *clouds = getClouds();
	if(clouds_material && isEnabled(SURFACE_CLOUDS) && clouds) {
		// an axis of size 0 has nothing to scroll over
		for(int i = 0; i < 3; i++) {
			if(size[i] > 0.0f) density_offset[i] += ifps * density_velocity[i] / size[i];
		}
		// the image repeats across whole widths and heights: x and y keep only
		// their fraction, so that a frame's small step still adds after days
		density_offset.x = fmodf(density_offset.x,1.0f);
		density_offset.y = fmodf(density_offset.y,1.0f);
		// the layers repeat across the image's depth; the clouds read the
		// layer as trunc(layer + z) wrapped to it, so the sum keeps its sign
		// and is wrapped to one depth (without an image z is not read)
		const Image *image = clouds->getDensityImage();
		float depth = (image && image->getDepth() > 0) ? (float)image->getDepth() : 1.0f;
		density_offset.z = fmodf((float)density_layer + density_offset.z,depth) - (float)density_layer;
		clouds->setHumidity(humidity);
		clouds->setTransition(transition);
		clouds->setExtinction(extinction);
		clouds->setDensityOffset(vec3(density_offset.x,density_offset.y,(float)density_layer + density_offset.z));
		mat3 rotation = mat3(getIWorldTransform());
		clouds->setLightDirection(rotation * sun_direction);
		int volume = clouds_material->findTexture("volume");
		if(volume != -1) {
			create_clouds();
			if(clouds->update(ifps) && clouds->getCloudsImage()) {
				clouds_material->setImageTextureImage(volume,*clouds->getCloudsImage());
			}
		}
	}
	
	Node::update(ifps);
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
int ObjectSky::loadWorld(const Xml *xml) {
	vec3 s = size;
	if(xml->isChild("size")) xml->getChild("size")->getFloatArrayData(&s.x,3);
	setSize(s);
	if(xml->isChild("humidity")) setHumidity(xml->getChild("humidity")->getFloatData());
	if(xml->isChild("transition")) setTransition(xml->getChild("transition")->getFloatData());
	if(xml->isChild("extinction")) setExtinction(xml->getChild("extinction")->getFloatData());
	if(xml->isChild("density_image")) setDensityImageName(xml->getChild("density_image")->getData().get());
	vec3 v = density_velocity;
	if(xml->isChild("density_velocity")) xml->getChild("density_velocity")->getFloatArrayData(&v.x,3);
	setDensityVelocity(v);
	if(xml->isChild("density_layer")) setDensityLayer(xml->getChild("density_layer")->getIntData());
	return Object::loadWorld(xml);
}

int ObjectSky::saveWorld(Xml *xml) const {
	xml->addChild("size")->setFloatArrayData(&size.x,3);
	xml->addChild("humidity")->setFloatData(humidity);
	xml->addChild("transition")->setFloatData(transition);
	xml->addChild("extinction")->setFloatData(extinction);
	if(density_image_name.get()[0] != '\0') xml->addChild("density_image")->setData(density_image_name.get());
	xml->addChild("density_velocity")->setFloatArrayData(&density_velocity.x,3);
	xml->addChild("density_layer")->setIntData(density_layer);
	return Object::saveWorld(xml);
}

int ObjectSky::saveState(const Stream &stream) const {
	const float values[6] = { size.x, size.y, size.z, humidity, transition, extinction };
	stream.writeFloatArray(values,6);
	stream.writeString(density_image_name.get());
	stream.writeFloatArray(&density_velocity.x,3);
	stream.writeFloatArray(&density_offset.x,3);
	stream.writeInt(density_layer);
	Clouds *clouds = getClouds();
	int created = (clouds && clouds->isCreated());
	stream.writeUChar((unsigned char)created);
	if(created && clouds->saveState(stream) == 0) {
		Log::error("ObjectSky::saveState(): can't save clouds state\n");
		return 0;
	}
	return Object::saveState(stream);
}

int ObjectSky::restoreState(const Stream &stream) {
	float values[6];
	char name[1024];
	vec3 velocity, offset;
	int ret = stream.readFloatArray(values,6);
	ret = ret && stream.readString(name,sizeof(name));
	ret = ret && stream.readFloatArray(&velocity.x,3);
	ret = ret && stream.readFloatArray(&offset.x,3);
	int layer = 0;
	ret = ret && stream.readIntArray(&layer,1);
	unsigned char flag = 0;
	ret = ret && stream.readUCharArray(&flag,1);
	if(ret == 0) {
		Log::error("ObjectSky::restoreState(): can't read state\n");
		return 0;
	}
	setSize(vec3(values[0],values[1],values[2]));
	setHumidity(values[3]);
	setTransition(values[4]);
	setExtinction(values[5]);
	density_image_name = name;
	setDensityVelocity(velocity);
	density_offset = offset;
	setDensityLayer(layer);
	if(flag) {
		create_clouds();
		Clouds *clouds = getClouds();
		if(clouds == nullptr || clouds->restoreState(stream) == 0) {
			Log::error("ObjectSky::restoreState(): can't restore clouds state\n");
			return 0;
		}
		setDensityImageName(name);
	}
	return Object::restoreState(stream);
}
