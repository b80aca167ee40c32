/* Object: the world element, the saved state, the hierarchy pass and copy.
 *
 * Readers of saved states check what they read before they allocate; a
 * damaged state fails with a message and leaves the surfaces as far as they
 * were applied.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/String.h"
#include "base/Xml.h"
#include "game/Property.h"
#include "objects/Object.h"
#include "objects/decals/ObjectDecal.h"
#include "physics/bodies/Body.h"
#include "render/materials/Material.h"

/******************************************************************************\
*
* World element
*
\******************************************************************************/

/*
 */
namespace {
	struct FlagAttribute {
		const char *name;
		int flag;
	};
	const FlagAttribute flag_attributes[] = {
		{ "decal", Object::FLAG_DECAL },
		{ "cast_shadow", Object::FLAG_CAST_SHADOW },
		{ "receive_shadow", Object::FLAG_RECEIVE_SHADOW },
		{ "cast_world_shadow", Object::FLAG_CAST_WORLD_SHADOW },
		{ "receive_world_shadow", Object::FLAG_RECEIVE_WORLD_SHADOW },
		{ "intersection", Object::FLAG_INTERSECTION },
		{ "collision", Object::FLAG_COLLISION },
	};
	const int num_flag_attributes = (int)(sizeof(flag_attributes) / sizeof(flag_attributes[0]));
	const char *const mask_attributes[5] = { "light_mask", "decal_mask", "intersection_mask", "collision_mask", "reflection_mask" };
}

int Object::saveWorld(Xml *xml) const {
	
	for(int i = 0; i < surfaces.size(); i++) {
		const Surface &s = surfaces[i];
		Xml *x = xml->addChild("surface");
		const char *name = getSurfaceName(i);
		x->setArg("name",name ? name : "");
		if(s.enabled != 1) x->setBoolArg("enabled",s.enabled);
		if(s.hidden != 0) x->setBoolArg("hidden",s.hidden);
		if(s.parent != -1) x->setIntArg("parent",s.parent);
		for(int j = 0; j < num_flag_attributes; j++) {
			if((s.flags & flag_attributes[j].flag) == 0) x->setBoolArg(flag_attributes[j].name,0);
		}
		const int masks[5] = { s.light_mask, s.decal_mask, s.intersection_mask, s.collision_mask, s.reflection_mask };
		for(int j = 0; j < 5; j++) {
			if(masks[j] != -1) x->setIntArg(mask_attributes[j],masks[j]);
		}
		if(s.lod_min_parent != 1) x->setIntArg("lod_min_parent",s.lod_min_parent);
		if(s.lod_max_parent != 1) x->setIntArg("lod_max_parent",s.lod_max_parent);
		if(s.lod_min_distance != -1e8f) x->setFloatArg("lod_min_distance",s.lod_min_distance);
		if(s.lod_max_distance != 1e8f) x->setFloatArg("lod_max_distance",s.lod_max_distance);
		
		if(s.material) {
			const char *material_name = getMaterialName(i);
			x->setArg("material",material_name ? material_name : "");
			if(s.material_inherited) {
				Xml *child = x->addChild("material");
				if(s.material->saveWorld(child) == 0) {
					Log::error("Object::saveWorld(): can't save \"%s\" material\n",material_name ? material_name : "");
					return 0;
				}
				if(child->getNumArgs() == 0 && child->getNumChilds() == 0) delete x->removeChild(child);
			}
		}
		
		if(s.property) {
			const char *property_name = getPropertyName(i);
			x->setArg("property",property_name ? property_name : "");
			if(s.property_inherited) {
				Xml *child = x->addChild("property");
				if(s.property->saveWorld(child) == 0) {
					Log::error("Object::saveWorld(): can't save \"%s\" property\n",property_name ? property_name : "");
					return 0;
				}
				if(child->getNumArgs() == 0 && child->getNumChilds() == 0) delete x->removeChild(child);
			}
		}
	}
	
	if(body) {
		Xml *x = xml->addChild("body");
		if(body->saveWorld(x) == 0) {
			Log::error("Object::saveWorld(): can't save \"%s\" body\n",body->getTypeName());
			return 0;
		}
	}
	
	return Node::saveWorld(xml);
}

/* A surface element sets every setting of the surfaces it applies to: the
 * absent attributes take their defaults.
 */
int Object::load_surface(const Xml *x,int surface,int parent) {
	
	setEnabled(x->isArg("enabled") ? x->getBoolArg("enabled") : 1,surface);
	setHidden(x->isArg("hidden") ? x->getBoolArg("hidden") : 0,surface);
	setParent(parent,surface);
	for(int j = 0; j < num_flag_attributes; j++) {
		const char *name = flag_attributes[j].name;
		set_flag(flag_attributes[j].flag,x->isArg(name) ? x->getBoolArg(name) : 1,surface);
	}
	const int masks[5] = {
		x->isArg("light_mask") ? x->getIntArg("light_mask") : -1,
		x->isArg("decal_mask") ? x->getIntArg("decal_mask") : -1,
		x->isArg("intersection_mask") ? x->getIntArg("intersection_mask") : -1,
		x->isArg("collision_mask") ? x->getIntArg("collision_mask") : -1,
		x->isArg("reflection_mask") ? x->getIntArg("reflection_mask") : -1,
	};
	setLightMask(masks[0],surface);
	setDecalMask(masks[1],surface);
	setIntersectionMask(masks[2],surface);
	setCollisionMask(masks[3],surface);
	setReflectionMask(masks[4],surface);
	setLodMinParent(x->isArg("lod_min_parent") ? x->getIntArg("lod_min_parent") : 1,surface);
	setLodMaxParent(x->isArg("lod_max_parent") ? x->getIntArg("lod_max_parent") : 1,surface);
	setLodMinDistance(x->isArg("lod_min_distance") ? x->getFloatArg("lod_min_distance") : -1e8f,surface);
	setLodMaxDistance(x->isArg("lod_max_distance") ? x->getFloatArg("lod_max_distance") : 1e8f,surface);
	
	if(x->isArg("material")) {
		const char *name = x->getArg("material").get();
		setMaterial(name,surface);
		const Xml *child = x->isChild("material") ? x->getChild("material") : nullptr;
		if(getMaterial(surface) && child) {
			Material *material = getMaterialInherit(surface);
			if(material == nullptr || material->loadWorld(child) == 0) {
				Log::error("Object::loadWorld(): can't load \"%s\" material\n",name);
				return 0;
			}
		}
	}
	
	if(x->isArg("property")) {
		const char *name = x->getArg("property").get();
		setProperty(name,surface);
		const Xml *child = x->isChild("property") ? x->getChild("property") : nullptr;
		if(getProperty(surface) && child) {
			Property *property = getPropertyInherit(surface);
			if(property == nullptr || property->loadWorld(child) == 0) {
				Log::error("Object::loadWorld(): can't load \"%s\" property\n",name);
				return 0;
			}
		}
	}
	
	return 1;
}

int Object::loadWorld(const Xml *xml) {
	
	update_surfaces();
	
	// the named surface elements in document order
	VectorStack<const Xml*,128> named;
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() != "surface") continue;
		if(x->isArg("name") == 0) {
			Log::warning("Object::loadWorld(): can't find surface name\n");
			continue;
		}
		named.append(x);
	}
	
	int num_surfaces = surfaces.size();
	int positional = (named.size() > 0);
	for(int k = 0; k < named.size() && positional; k++) {
		if(k >= num_surfaces) {
			Log::warning("Object::loadWorld(): different number of surfaces\n");
			positional = 0;
			break;
		}
		const char *name = named[k]->getArg("name").get();
		const char *surface_name = getSurfaceName(k);
		if(strcmp(name,surface_name ? surface_name : "") != 0) {
			Log::warning("Object::loadWorld(): different surface names \"%s\" \"%s\"\n",name,surface_name ? surface_name : "");
			positional = 0;
		}
	}
	if(positional && named.size() < num_surfaces) {
		Log::warning("Object::loadWorld(): different number of surfaces\n");
		positional = 0;
	}
	
	if(positional) {
		for(int k = 0; k < named.size(); k++) {
			const Xml *x = named[k];
			int parent = x->isArg("parent") ? x->getIntArg("parent") : -1;
			if(load_surface(x,k,parent) == 0) return 0;
		}
	} else {
		for(int k = 0; k < named.size(); k++) {
			const Xml *x = named[k];
			const char *pattern = x->getArg("name").get();
			// the parent names an element; it becomes that element's surface
			int parent = x->isArg("parent") ? x->getIntArg("parent") : -1;
			if(parent != -1) {
				int index = parent;
				parent = (index >= 0 && index < named.size()) ? findSurface(named[index]->getArg("name").get()) : -1;
				if(parent == -1) {
					Log::error("Object::loadWorld(): can't find \"%d\" parent\n",(index >= 0 && index < named.size()) ? -1 : index);
				}
			}
			int found = 0;
			for(int i = 0; i < num_surfaces; i++) {
				const char *surface_name = getSurfaceName(i);
				if(String::match(pattern,surface_name ? surface_name : "") == 0) continue;
				found = 1;
				if(load_surface(x,i,parent) == 0) return 0;
			}
			if(found == 0) Log::error("Object::loadWorld(): can't find \"%s\" surface\n",pattern);
		}
	}
	
	const Xml *x = xml->isChild("body") ? xml->getChild("body") : nullptr;
	if(x) {
		if(x->isArg("type") == 0) {
			Log::error("Object::loadWorld(): can't find body type\n");
			return 0;
		}
		const char *type = x->getArg("type").get();
		Body *b = Body::createBody(type);
		if(b == nullptr) {
			Log::error("Object::loadWorld(): unknown body type \"%s\"\n",type);
			return 0;
		}
		// a body the object had goes: the object owns one body
		if(body) {
			Body *old = body;
			setBody(nullptr,1);
			delete old;
		}
		body = b;
		b->setObject(this,0);
		if(b->loadWorld(x) == 0) {
			Log::error("Object::loadWorld(): can't load \"%s\" body\n",type);
			delete b;
			return 0;
		}
		update_world_position();
	}
	
	return Node::loadWorld(xml);
}

/******************************************************************************\
*
* Saved state
*
\******************************************************************************/

/*
 */
int Object::saveState(const Stream &stream) const {
	
	stream.writeUShort((unsigned short)surfaces.size());
	for(int i = 0; i < surfaces.size(); i++) {
		const Surface &s = surfaces[i];
		stream.writeUChar(s.enabled);
		stream.writeUChar(s.hidden);
		const int values[9] = { s.parent, s.flags, s.light_mask, s.decal_mask, s.intersection_mask, s.collision_mask, s.reflection_mask, s.lod_min_parent, s.lod_max_parent };
		stream.writeIntArray(values,9);
		const float distances[2] = { s.lod_min_distance, s.lod_max_distance };
		stream.writeFloatArray(distances,2);
		if(s.material) {
			stream.writeUChar(1);
			const char *name = getMaterialName(i);
			stream.writeString(name ? name : "");
			stream.writeUChar(s.material_inherited);
			if(s.material_inherited && s.material->saveState(stream) == 0) {
				Log::error("Object::saveState(): can't save \"%s\" material\n",name ? name : "");
				return 0;
			}
		} else {
			stream.writeUChar(0);
		}
		if(s.property) {
			stream.writeUChar(1);
			const char *name = getPropertyName(i);
			stream.writeString(name ? name : "");
			stream.writeUChar(s.property_inherited);
			if(s.property_inherited && s.property->saveState(stream) == 0) {
				Log::error("Object::saveState(): can't save \"%s\" property\n",name ? name : "");
				return 0;
			}
		} else {
			stream.writeUChar(0);
		}
	}
	
	if(body) {
		stream.writeUChar(1);
		stream.writeInt(body->getType());
		if(body->saveState(stream) == 0) {
			Log::error("Object::saveState(): can't save \"%s\" body\n",body->getTypeName());
			return 0;
		}
	} else {
		stream.writeUChar(0);
	}
	
	return Node::saveState(stream);
}

/* Names are read with the stream's string reader, which throws on a damaged
 * stream; the throw stays inside the object.
 */
int Object::restoreState(const Stream &stream) {
	
	update_surfaces();
	
	try {
		unsigned short num = 0;
		if(stream.readUShortArray(&num,1) == 0) throw "can't read surfaces\n";
		if(num != getNumSurfaces() || num != surfaces.size()) {
			Log::error("Object::restoreState(): bad surfaces number\n");
			return 0;
		}
		for(int i = 0; i < num; i++) {
			unsigned char flags[2];
			int values[9];
			float distances[2];
			if(stream.readUCharArray(flags,2) == 0 || stream.readIntArray(values,9) == 0 || stream.readFloatArray(distances,2) == 0) throw "can't read surfaces\n";
			setEnabled(flags[0],i);
			setHidden(flags[1],i);
			setParent(values[0],i);
			surfaces[i].flags = values[1];
			setLightMask(values[2],i);
			setDecalMask(values[3],i);
			setIntersectionMask(values[4],i);
			setCollisionMask(values[5],i);
			setReflectionMask(values[6],i);
			setLodMinParent(values[7],i);
			setLodMaxParent(values[8],i);
			setLodMinDistance(distances[0],i);
			setLodMaxDistance(distances[1],i);
			
			unsigned char present = 0;
			if(stream.readUCharArray(&present,1) == 0) throw "can't read surfaces\n";
			if(present) {
				String name = stream.readString();
				setMaterial(name.get(),i);
				unsigned char inherited = 0;
				if(stream.readUCharArray(&inherited,1) == 0) throw "can't read surfaces\n";
				if(inherited) {
					Material *material = getMaterialInherit(i);
					if(material == nullptr) {
						Log::error("Object::restoreState(): material is NULL\n");
						return 0;
					}
					if(material->restoreState(stream) == 0) {
						Log::error("Object::restoreState(): can't restore \"%s\" material\n",name.get());
						return 0;
					}
				}
			}
			
			present = 0;
			if(stream.readUCharArray(&present,1) == 0) throw "can't read surfaces\n";
			if(present) {
				String name = stream.readString();
				setProperty(name.get(),i);
				unsigned char inherited = 0;
				if(stream.readUCharArray(&inherited,1) == 0) throw "can't read surfaces\n";
				if(inherited) {
					Property *property = getPropertyInherit(i);
					if(property == nullptr) {
						Log::error("Object::restoreState(): property is NULL\n");
						return 0;
					}
					if(property->restoreState(stream) == 0) {
						Log::error("Object::restoreState(): can't restore \"%s\" property\n",name.get());
						return 0;
					}
				}
			}
		}
		
		unsigned char present = 0;
		if(stream.readUCharArray(&present,1) == 0) throw "can't read body\n";
		if(present) {
			int type = 0;
			if(stream.readIntArray(&type,1) == 0) throw "can't read body\n";
			Body *b = Body::createBody(type);
			if(b == nullptr) {
				Log::error("Object::restoreState(): unknown body type %d\n",type);
				return 0;
			}
			// a body the object had goes: the object owns one body
			if(body) {
				Body *old = body;
				setBody(nullptr,1);
				delete old;
			}
			body = b;
			b->setObject(this,0);
			if(b->restoreState(stream) == 0) {
				Log::error("Object::restoreState(): can't restore \"%s\" body\n",b->getTypeName());
				delete b;
				return 0;
			}
			update_world_position();
		}
	} catch(const char *message) {
		Log::error("Object::restoreState(): %s",message);
		return 0;
	}
	
	return Node::restoreState(stream);
}

/******************************************************************************\
*
* Hierarchy
*
\******************************************************************************/

/*
 */
int Object::saveHierarchy(const Stream &stream) const {
	for(int i = 0; i < surfaces.size(); i++) {
		const Vector<ObjectDecal*> &decals = surfaces[i].object_decals;
		stream.writeInt(decals.size());
		for(int j = 0; j < decals.size(); j++) {
			if(decals[j]->saveState(stream) == 0) {
				Log::error("Object::saveHierarchy(): can't save ObjectDecal\n");
				return 0;
			}
		}
	}
	if(body) {
		stream.writeUChar(1);
		if(body->saveHierarchy(stream) == 0) {
			Log::error("Object::saveHierarchy(): can't save \"%s\" body\n",body->getTypeName());
			return 0;
		}
	} else {
		stream.writeUChar(0);
	}
	return Node::saveHierarchy(stream);
}

/* A decal record must lie on this very surface: the decal takes itself out
 * of its object's list when deleted, and any other owner would leave this
 * list pointing at a deleted decal.
 */
int Object::restoreHierarchy(const Stream &stream) {
	// the smallest decal record: two absent owners, frame, mask, times,
	// flags, four empty counts and no material
	enum { MIN_DECAL_SIZE = 1 + 1 + 4 + 4 + 12 + 2 + 16 + 1 };
	for(int i = 0; i < surfaces.size(); i++) {
		int num = 0;
		if(stream.readIntArray(&num,1) == 0 || num < 0) {
			Log::error("Object::restoreHierarchy(): can't restore ObjectDecal\n");
			return 0;
		}
		int left = getStreamLeft(stream);
		if(left >= 0 && (long long)num * MIN_DECAL_SIZE > left) {
			Log::error("Object::restoreHierarchy(): can't restore ObjectDecal\n");
			return 0;
		}
		Vector<ObjectDecal*> &decals = surfaces[i].object_decals;
		decals.allocate(decals.size() + num);
		for(int j = 0; j < num; j++) {
			ObjectDecal *decal = new ObjectDecal();
			if(decal->restoreState(stream) == 0 || decal->getObject() != this || decal->getSurface() != i || decal->getDecal() != nullptr) {
				Log::error("Object::restoreHierarchy(): can't restore ObjectDecal\n");
				// not in any list yet
				decal->setDecal(nullptr);
				delete decal;
				return 0;
			}
			addObjectDecal(decal,i);
		}
	}
	unsigned char present = 0;
	if(stream.readUCharArray(&present,1) == 0) {
		Log::error("Object::restoreHierarchy(): can't restore body\n");
		return 0;
	}
	if(present) {
		if(body == nullptr || body->restoreHierarchy(stream) == 0) {
			Log::error("Object::restoreHierarchy(): can't restore \"%s\" body\n",body ? body->getTypeName() : "NULL");
			return 0;
		}
	}
	return Node::restoreHierarchy(stream);
}

/******************************************************************************\
*
* Copy
*
\******************************************************************************/

/* The target's own inherited copies, sectors and decals go first; an
 * inherited material or property is cloned, never shared.
 */
Object *Object::copy(Object *target) const {
	
	target->lod_used = lod_used;
	
	target->release_surfaces();
	int num = surfaces.size();
	target->surfaces.resize(num);
	for(int i = 0; i < num; i++) {
		const Surface &s = surfaces[i];
		Surface &d = target->surfaces[i];
		d.enabled = s.enabled;
		d.hidden = s.hidden;
		d.parent = s.parent;
		d.flags = s.flags;
		d.light_mask = s.light_mask;
		d.decal_mask = s.decal_mask;
		d.intersection_mask = s.intersection_mask;
		d.collision_mask = s.collision_mask;
		d.reflection_mask = s.reflection_mask;
		d.lod_min_parent = s.lod_min_parent;
		d.lod_max_parent = s.lod_max_parent;
		d.lod_min_distance = s.lod_min_distance;
		d.lod_max_distance = s.lod_max_distance;
		d.lod_enabled = s.lod_enabled;
		d.material_inherited = s.material_inherited;
		d.property_inherited = s.property_inherited;
		d.material = (s.material && s.material_inherited) ? s.material->clone(nullptr) : s.material;
		d.property = (s.property && s.property_inherited) ? s.property->clone(nullptr) : s.property;
		d.sector = nullptr;
		d.object_decals.clear();
		for(int j = 0; j < s.object_decals.size(); j++) d.object_decals.append(s.object_decals[j]->clone(target,i));
	}
	if(target->object_surfaces.size() != num) {
		target->object_surfaces.resize(num);
		for(int i = 0; i < num; i++) target->object_surfaces[i] = ObjectSurface(target,i);
	}
	
	if(body) {
		if(target->body) {
			Body *old = target->body;
			target->setBody(nullptr,1);
			delete old;
		}
		target->body = body->clone(target);
	}
	
	Node::copy(target);
	return target;
}
