/* Decal: settings, the owned object decals, copy and persistence.
 */

#include "objects/decals/Decal.h"
#include "objects/Object.h"
#include "objects/decals/ObjectDecal.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/VectorStack.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/renderer/Visualizer.h"

Vector<Decal*> Decal::nodes;

/*
 */
Decal::Decal(int type) : Node(type), decal_mask(-1), light_mask(-1), offset(0.0f),
	life_time(-1.0f), fade_time(1.0f), material(nullptr) {
	nodes.append(this);
	setDecalMask(-1);
	setLightMask(-1);
	setOffset(0.0f);
	setLifeTime(-1.0f);
	setFadeTime(1.0f);
	setMaterial(nullptr);
}

Decal::~Decal() {
	clear();
	for(int i = 0; i < nodes.size(); i++) {
		if(nodes[i] != this) continue;
		nodes.remove(i,1);
		break;
	}
}

/*
 */
void Decal::setMaterial(const char *name) {
	material = (name && engine.material_manager) ? engine.material_manager->findMaterial(name) : nullptr;
}

const char *Decal::getMaterialName() const {
	return material ? material->getName() : nullptr;
}

/*
 */
ObjectDecal *Decal::getObjectDecal(int num) const {
	ObjectDecal *decal = object_decals[num];
	decal->update();
	return decal;
}

void Decal::removeObjectDecal(ObjectDecal *decal) {
	for(int i = 0; i < object_decals.size(); i++) {
		if(object_decals[i] != decal) continue;
		object_decals.remove(i,1);
		return;
	}
}

/*
 */
void Decal::renderHandler() {
	if(engine.visualizer) engine.visualizer->renderSphereHandler(this,0.33333334f,vec4_one);
}

void Decal::renderVisualizer() {
	
}

/******************************************************************************\
*
* The owned list
*
\******************************************************************************/

/* Each record takes itself out of the list as it goes.
 */
void Decal::clear() {
	VectorStack<ObjectDecal*,128> decals;
	decals = object_decals;
	for(int i = 0; i < decals.size(); i++) delete decals[i];
	object_decals.clear();
}

void Decal::create() {
	double time = engine.game ? engine.game->getTime() : 0.0;
	for(int i = 0; i < object_decals.size(); i++) {
		ObjectDecal *decal = object_decals[i];
		decal->setInitTime(time);
		decal->setLifeTime(life_time);
		decal->setFadeTime(fade_time);
		decal->setMaterial(material);
		decal->updateTransform();
	}
}

/* Records without an object (read from a world file) have no surface to
 * go to: the node keeps them.
 */
void Decal::release() {
	Vector<ObjectDecal*> kept;
	for(int i = 0; i < object_decals.size(); i++) {
		ObjectDecal *decal = object_decals[i];
		Object *object = decal->getObject();
		if(object == nullptr || decal->getSurface() < 0 || decal->getSurface() >= object->getNumSurfaces()) {
			kept.append(decal);
			continue;
		}
		object->addObjectDecal(decal,decal->getSurface());
		decal->setDecal(nullptr);
	}
	object_decals = kept;
}

/* Called before the object's own lists go: only the records a node owns
 * are left pointing at it.
 */
void Decal::clearObjectDecals(Object *object) {
	for(int i = 0; i < nodes.size(); i++) {
		Decal *node = nodes[i];
		for(int j = node->object_decals.size() - 1; j >= 0; j--) {
			if(j >= node->object_decals.size()) continue;
			ObjectDecal *decal = node->object_decals[j];
			if(decal->getObject() == object) delete decal;
		}
	}
}

/*
 */
Decal *Decal::copy(Decal *decal) const {
	decal->setDecalMask(decal_mask);
	decal->setLightMask(light_mask);
	decal->setOffset(offset);
	decal->setLifeTime(life_time);
	decal->setFadeTime(fade_time);
	decal->setMaterial(getMaterialName());
	for(int i = 0; i < object_decals.size(); i++) {
		ObjectDecal *d = object_decals[i];
		ObjectDecal *c = d->clone(d->getObject(),d->getSurface());
		decal->addObjectDecal(c);
		c->setDecal(decal);
	}
	Node::copy(decal);
	return decal;
}

/*
 */
static int is_material(Material *m,Material *material) {
	return m && (m == material || m->getParent() == material);
}

void Decal::clearDecalMaterial(Material *material) {
	if(material == nullptr) return;
	for(int i = 0; i < nodes.size(); i++) {
		Decal *node = nodes[i];
		if(is_material(node->material,material)) node->material = nullptr;
		for(int j = 0; j < node->object_decals.size(); j++) {
			ObjectDecal *decal = node->object_decals[j];
			if(is_material(decal->getMaterial(),material)) decal->setMaterial(nullptr);
		}
	}
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
int Decal::loadWorld(const Xml *xml) {
	if(xml->isChild("decal_mask")) setDecalMask(xml->getChild("decal_mask")->getIntData());
	if(xml->isChild("light_mask")) setLightMask(xml->getChild("light_mask")->getIntData());
	if(xml->isChild("offset")) setOffset(xml->getChild("offset")->getFloatData());
	if(xml->isChild("life_time")) setLifeTime(xml->getChild("life_time")->getFloatData());
	if(xml->isChild("fade_time")) setFadeTime(xml->getChild("fade_time")->getFloatData());
	if(xml->isChild("material")) setMaterial(xml->getChild("material")->getData().get());
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() != "decal") continue;
		ObjectDecal *decal = new ObjectDecal();
		if(decal->loadWorld(x) == 0) {
			Log::error("Decal::loadWorld(): can't load ObjectDecal\n");
			delete decal;
			return 0;
		}
		addObjectDecal(decal);
		decal->setDecal(this);
	}
	return Node::loadWorld(xml);
}

int Decal::saveWorld(Xml *xml) const {
	if(decal_mask != -1) xml->addChild("decal_mask")->setIntData(decal_mask);
	if(light_mask != -1) xml->addChild("light_mask")->setIntData(light_mask);
	if(offset != 0.0f) xml->addChild("offset")->setFloatData(offset);
	if(life_time != -1.0f) xml->addChild("life_time")->setFloatData(life_time);
	if(fade_time != 1.0f) xml->addChild("fade_time")->setFloatData(fade_time);
	if(material) xml->addChild("material")->setData(material->getName());
	for(int i = 0; i < object_decals.size(); i++) {
		if(object_decals[i]->saveWorld(xml->addChild("decal")) == 0) {
			Log::error("Decal::saveWorld(): can't save ObjectDecal\n");
			return 0;
		}
	}
	return Node::saveWorld(xml);
}

/*
 */
int Decal::saveState(const Stream &stream) const {
	stream.writeInt(decal_mask);
	stream.writeInt(light_mask);
	stream.writeFloat(offset);
	stream.writeFloat(life_time);
	stream.writeFloat(fade_time);
	if(material) {
		stream.writeUChar(1);
		stream.writeString(material->getName());
	} else {
		stream.writeUChar(0);
	}
	return Node::saveState(stream);
}

int Decal::restoreState(const Stream &stream) {
	int masks[2];
	float values[3];
	unsigned char flag = 0;
	String name;
	try {
		if(stream.readIntArray(masks,2) == 0 || stream.readFloatArray(values,3) == 0 || stream.readUCharArray(&flag,1) == 0) throw "can't read decal\n";
		if(flag) name = stream.readString();
	} catch(const char *message) {
		Log::error("Decal::restoreState(): %s",message);
		return 0;
	}
	setDecalMask(masks[0]);
	setLightMask(masks[1]);
	setOffset(values[0]);
	setLifeTime(values[1]);
	setFadeTime(values[2]);
	if(flag) setMaterial(name.get());
	return Node::restoreState(stream);
}

/*
 */
int Decal::saveHierarchy(const Stream &stream) const {
	stream.writeInt(object_decals.size());
	for(int i = 0; i < object_decals.size(); i++) {
		if(object_decals[i]->saveState(stream) == 0) {
			Log::error("Decal::saveHierarchy(): can't save ObjectDecal\n");
			return 0;
		}
	}
	return Node::saveHierarchy(stream);
}

/* A restored record must name this node: any other owner would be left
 * with a list that never learns of it.
 */
int Decal::restoreHierarchy(const Stream &stream) {
	// the smallest record: two absent owners, frame, mask, times, flags,
	// four empty counts and no material
	enum { MIN_DECAL_SIZE = 1 + 1 + 4 + 4 + 12 + 2 + 16 + 1 };
	int num = 0;
	if(stream.readIntArray(&num,1) == 0 || num < 0) {
		Log::error("Decal::restoreHierarchy(): can't restore ObjectDecal\n");
		return 0;
	}
	int left = getStreamLeft(stream);
	if(left >= 0 && (long long)num * MIN_DECAL_SIZE > left) {
		Log::error("Decal::restoreHierarchy(): can't restore ObjectDecal\n");
		return 0;
	}
	if(object_decals.getCapacity() < object_decals.size() + num) object_decals.allocate(object_decals.size() + num);
	for(int i = 0; i < num; i++) {
		ObjectDecal *decal = new ObjectDecal();
		if(decal->restoreState(stream) == 0 || decal->getDecal() != this) {
			Log::error("Decal::restoreHierarchy(): can't restore ObjectDecal\n");
			// in no list yet
			decal->setDecal(nullptr);
			delete decal;
			return 0;
		}
		addObjectDecal(decal);
	}
	return Node::restoreHierarchy(stream);
}
