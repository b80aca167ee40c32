/* MaterialManager: libraries, names, editing, world blocks and shader walks.
 *
 * Sections:
 *   Libraries     load, save, clear, matching
 *   Accessors     library and material lookups
 *   Editing       inherit, clone, move, remove
 *   World         world and node blocks, saved state
 *   Shaders       the walks with progress
 */

#include "render/materials/MaterialManager.h"
#include "render/materials/Material.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Timer.h"
#include "base/Xml.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "filesystem/File.h"
#include "gui/Splash.h"
#include "objects/decals/Decal.h"
#include "objects/Object.h"
#include "render/RenderState.h"
#include "world/Node.h"

/* What the render-state cache asks of materials: the once-a-frame update
 * and the textures of a pass. Kinds the renderer binds itself (environment,
 * noise, vcube, deferred) and the black fallbacks of missing reflections
 * come without a texture; the state fills them in from the renderer root.
 */
namespace {

void hook_update(Material *material) {
	material->update();
}

void hook_get_textures(Material *material,int pass,Vector<RenderStateMaterialHooks::Slot> &slots) {
	Vector<int,int> textures;
	material->getTexturePass(pass,textures);
	for(int i = 0; i < textures.size(); i++) {
		int num = textures[i];
		RenderStateMaterialHooks::Slot slot;
		slot.type = material->getTextureType(num);
		slot.stage = material->getTextureShader(num);
		slot.unit = material->getTextureUnit(num);
		slot.texture = nullptr;
		switch(slot.type) {
			case RENDER_MATERIAL_TEXTURE_IMAGE: slot.texture = material->getImageTexture(num); break;
			case RENDER_MATERIAL_TEXTURE_LIGHT_IMAGE: slot.texture = material->getLightImageTexture(); break;
			case RENDER_MATERIAL_TEXTURE_LIGHT_COLOR: slot.texture = material->getLightColorTexture(); break;
			case RENDER_MATERIAL_TEXTURE_LIGHT_DEPTH: slot.texture = material->getLightDepthTexture(); break;
			case RENDER_MATERIAL_TEXTURE_REFLECTION_2D: slot.texture = material->getReflection2DTexture(); break;
			case RENDER_MATERIAL_TEXTURE_REFLECTION_CUBE: slot.texture = material->getReflectionCubeTexture(); break;
			default: break;
		}
		slots.append(slot);
	}
}

const RenderStateMaterialHooks material_hooks = { hook_update, hook_get_textures };

} // namespace

/*
 */
MaterialManager::MaterialManager() : LibraryManager("MaterialManager","material") {
	RenderState::setMaterialHooks(&material_hooks);
}

MaterialManager::~MaterialManager() {
	RenderState::setMaterialHooks(nullptr);
	for(int i = libraries.size() - 1; i >= 0; i--) {
		Library *library = libraries[i];
		for(int j = library->items.size() - 1; j >= 0; j--) {
			Object::clearObjectMaterial(library->items[j]);
			Decal::clearDecalMaterial(library->items[j]);
			delete library->items[j];
		}
		delete library;
	}
	libraries.destroy();
	index.clear();
	world_libraries.destroy();
}

/******************************************************************************\
*
* Libraries
*
\******************************************************************************/

/* Names match when one ends the other at a whole path component: base.mat
 * names materials/base.mat, se.mat does not; an empty name matches nothing.
 */
int MaterialManager::isLibrary(const char *name) const {
	if(name == nullptr || name[0] == '\0') return 0;
	int q = (int)strlen(name);
	for(int i = 0; i < libraries.size(); i++) {
		const String &n = libraries[i]->name;
		int l = n.size();
		if(l == 0) continue;
		int m = (q < l) ? q : l;
		if(strcmp(name + q - m,n.get() + l - m) != 0) continue;
		if(q == l) return 1;
		const char *longer = (q > l) ? name : n.get();
		const char *shorter = (q > l) ? n.get() : name;
		int longer_size = (q > l) ? q : l;
		if(shorter[0] == '/' || longer[longer_size - m - 1] == '/') return 1;
	}
	return 0;
}

/*
 */
int MaterialManager::load(const char *name) {
	if(isLibrary(name)) return 1;
	if(name == nullptr) name = "";
	Timer timer;
	timer.begin();
	Xml xml;
	if(name[0] == '\0' || xml.load(name) == 0) {
		Log::error("MaterialManager::load(): can't open \"%s\" file\n",name);
		return 0;
	}
	if(xml.getName() != "materials" || xml.isArg("version") == 0 || xml.getArg("version").size() == 0) {
		Log::error("MaterialManager::load(): bad materials library file \"%s\"\n",name);
		return 0;
	}
	Library *library = new Library();
	library->name = name;
	library->editable = xml.isArg("editable") ? xml.getBoolArg("editable") : 1;
	libraries.append(library);
	int num_shaders = 0;
	for(int i = 0; i < xml.getNumChilds(); i++) {
		const Xml *x = xml.getChild(i);
		if(x->getName() != "material") {
			Log::error("MaterialManager::load(): unknown node \"%s\" in \"%s\" file\n",x->getName().get(),name);
			continue;
		}
		Material *material = new Material();
		if(material->load(x) == 0) {
			Log::error("MaterialManager::load(): can't load \"%s\" material from \"%s\" file\n",material->getName(),name);
			delete material;
			continue;
		}
		if(isMaterial(material->getName())) {
			Log::error("MaterialManager::load(): \"%s\" material is already defined\n",material->getName());
			delete material;
			continue;
		}
		library->items.append(material);
		index.append(String(material->getName()),material);
		num_shaders += material->getNumShaders();
	}
	int count = library->items.size();
	String summary = String::format("%d %s",count,(count == 1) ? "material" : "materials");
	if(num_shaders) summary += String::format(" %d %s",num_shaders,(num_shaders == 1) ? "shader" : "shaders");
	summary += String::format(" %dms",(int)(timer.end() / 1000));
	Log::message("Loading \"%s\" %s\n",name,summary.get());
	xml.printUnusedData(name);
	return 1;
}

/*
 */
int MaterialManager::save(const char *name) const {
	int num = findLibrary(name);
	if(num == -1) {
		Log::error("MaterialManager::save(): can't find \"%s\" materials library\n",name ? name : "");
		return 0;
	}
	const Library *library = libraries[num];
	if(library->editable == 0) {
		Log::error("MaterialManager::save(): can't save non-editable \"%s\" materials library\n",name);
		return 0;
	}
	Log::message("Saving \"%s\"\n",name);
	Xml xml("materials","version=1.05");
	for(int i = 0; i < library->items.size(); i++) {
		Material *material = library->items[i];
		Xml *x = xml.addChild("material");
		if(material->save(x) == 0) {
			Log::error("MaterialManager::save(): can't save \"%s\" material\n",material->getName());
			delete xml.removeChild(x);
		}
	}
	if(xml.save(name,0) == 0) {
		Log::error("MaterialManager::save(): can't save \"%s\" file\n",name);
		return 0;
	}
	return 1;
}

/*
 */
int MaterialManager::clear(const char *name) {
	int num = findLibrary(name);
	if(num == -1) {
		Log::error("MaterialManager::clear(): can't find \"%s\" materials library\n",name ? name : "");
		return 0;
	}
	Library *library = libraries[num];
	for(int i = 0; i < libraries.size(); i++) {
		if(i == num) continue;
		const Library *other = libraries[i];
		for(int j = 0; j < other->items.size(); j++) {
			Material *parent = other->items[j]->getParent();
			if(parent && findLibraryMaterial(num,parent) != -1) {
				Log::error("MaterialManager::clear(): can't clear \"%s\" materials library\n",name);
				return 0;
			}
		}
	}
	for(int i = library->items.size() - 1; i >= 0; i--) {
		Material *material = library->items[i];
		index.remove(String(material->getName()));
		Object::clearObjectMaterial(material);
		Decal::clearDecalMaterial(material);
		delete material;
	}
	delete library;
	libraries.remove(num,1);
	return 1;
}

/******************************************************************************\
*
* Accessors
*
\******************************************************************************/

/*
 */
const char *MaterialManager::getMaterialName(int library,int num) const {
	return get_item_name(library,num);
}

/******************************************************************************\
*
* Editing
*
\******************************************************************************/

/*
 */
int MaterialManager::inheritMaterial(const char *name,const char *library,const char *new_name) {
	Material *material = findMaterial(name);
	if(material == nullptr) {
		Log::error("MaterialManager::inheritMaterial(): can't find \"%s\" material\n",name ? name : "");
		return 0;
	}
	if(new_name == nullptr || isMaterial(new_name)) {
		Log::error("MaterialManager::inheritMaterial(): new material name \"%s\" is already defined\n",new_name ? new_name : "");
		return 0;
	}
	int num = find_target_library("inheritMaterial","inherit",material,library,material);
	if(num == -1) return 0;
	return add_item(num,new_name,material->inherit(new_name));
}

/*
 */
int MaterialManager::cloneMaterial(const char *name,const char *library,const char *new_name) {
	Material *material = findMaterial(name);
	if(material == nullptr) {
		Log::error("MaterialManager::cloneMaterial(): can't find \"%s\" material\n",name ? name : "");
		return 0;
	}
	if(new_name == nullptr || isMaterial(new_name)) {
		Log::error("MaterialManager::cloneMaterial(): new material name \"%s\" is already defined\n",new_name ? new_name : "");
		return 0;
	}
	if(material->getParent() == nullptr) {
		Log::error("MaterialManager::cloneMaterial(): can't clone \"%s\" parent material\n",name);
		return 0;
	}
	int num = find_target_library("cloneMaterial","clone",material->getParent(),library,material);
	if(num == -1) return 0;
	return add_item(num,new_name,material->clone(new_name));
}

/*
 */
int MaterialManager::moveMaterial(const char *name,const char *library,const char *new_name) {
	Material *material = findMaterial(name);
	if(material == nullptr) {
		Log::error("MaterialManager::moveMaterial(): can't find \"%s\" material\n",name ? name : "");
		return 0;
	}
	if(material->isEditable() == 0) {
		Log::error("MaterialManager::moveMaterial(): can't move non-editable \"%s\" material\n",name);
		return 0;
	}
	if(new_name == nullptr || (isMaterial(new_name) && strcmp(new_name,material->getName()) != 0)) {
		Log::error("MaterialManager::moveMaterial(): new material name \"%s\" is already defined\n",new_name ? new_name : "");
		return 0;
	}
	if(material->getParent() == nullptr) {
		Log::error("MaterialManager::moveMaterial(): can't move \"%s\" parent material\n",name);
		return 0;
	}
	int a = findMaterialLibrary(material->getParent());
	if(a == -1) {
		Log::error("MaterialManager::moveMaterial(): can't find parent material library\n");
		return 0;
	}
	int b = findMaterialLibrary(material);
	if(b == -1) {
		Log::error("MaterialManager::moveMaterial(): can't find current material library\n");
		return 0;
	}
	if(libraries[b]->editable == 0) {
		Log::error("MaterialManager::moveMaterial(): can't move material from the non-editable library\n");
		return 0;
	}
	int c = b;
	if(library) {
		c = findLibrary(library);
		if(c == -1) {
			Log::error("MaterialManager::moveMaterial(): can't find new material library\n");
			return 0;
		}
		if(libraries[c]->editable == 0) {
			Log::error("MaterialManager::moveMaterial(): can't move material into the non-editable library\n");
			return 0;
		}
	}
	if(c < a) {
		Log::error("MaterialManager::moveMaterial(): can't move material into the parent library\n");
		return 0;
	}
	if(c != b) {
		Library *target = libraries[c];
		int child_here = 0;
		for(int i = 0; i < material->getNumChilds(); i++) {
			int l = findMaterialLibrary(material->getChild(i));
			if(l == -1) continue;
			if(l < c) {
				Log::error("MaterialManager::moveMaterial(): can't move material into the child library\n");
				return 0;
			}
			if(l == c) child_here = 1;
		}
		// ahead of its children, but never ahead of a parent in the same library
		int position = target->items.size();
		if(child_here) {
			int parent_position = findLibraryMaterial(c,material->getParent());
			position = (parent_position == -1) ? 0 : parent_position + 1;
		}
		Library *source = libraries[b];
		source->items.remove(findLibraryMaterial(b,material),1);
		target->items.append(material);
		for(int i = target->items.size() - 1; i > position; i--) target->items[i] = target->items[i - 1];
		target->items[position] = material;
	}
	if(strcmp(new_name,material->getName()) == 0) return 1;
	index.remove(String(material->getName()));
	index.append(String(new_name),material);
	material->setName(new_name);
	return 1;
}

/* Whether the material itself may go; a refusal is logged.
 */
int MaterialManager::is_removable(Material *material) const {
	const char *name = material->getName();
	if(material->isEditable() == 0) {
		Log::error("MaterialManager::removeMaterial(): can't remove non-editable \"%s\" material\n",name);
		return 0;
	}
	if(material->getParent() == nullptr) {
		Log::error("MaterialManager::removeMaterial(): can't remove \"%s\" parent material\n",name);
		return 0;
	}
	int b = findMaterialLibrary(material);
	if(b == -1) {
		Log::error("MaterialManager::removeMaterial(): can't find current material library\n");
		return 0;
	}
	if(libraries[b]->editable == 0) {
		Log::error("MaterialManager::removeMaterial(): can't remove material from the non-editable library\n");
		return 0;
	}
	return 1;
}

/* A descendant that may not go stays, with its own subtree, under the heir
 * (the parent of the material first asked for), so that nothing is left
 * under a freed parent. The heir lies ahead of it, so its library still
 * loads. Descendants go before their users are released, so the users of
 * one that stays keep it.
 */
void MaterialManager::remove_material(Material *material,Material *heir) {
	Vector<Material*> childs;
	for(int i = 0; i < material->getNumChilds(); i++) childs.append(material->getChild(i));
	for(int i = 0; i < childs.size(); i++) {
		// unnamed copies belong to their objects
		if(findMaterialLibrary(childs[i]) == -1) continue;
		if(is_removable(childs[i])) remove_material(childs[i],heir);
		else childs[i]->set_parent(heir);
	}
	int b = findMaterialLibrary(material);
	libraries[b]->items.remove(findLibraryMaterial(b,material),1);
	index.remove(String(material->getName()));
	Object::clearObjectMaterial(material);
	Decal::clearDecalMaterial(material);
	delete material;
}

int MaterialManager::removeMaterial(const char *name) {
	Material *material = findMaterial(name);
	if(material == nullptr) {
		Log::error("MaterialManager::removeMaterial(): can't find \"%s\" material\n",name ? name : "");
		return 0;
	}
	if(is_removable(material) == 0) return 0;
	remove_material(material,material->getParent());
	return 1;
}

/******************************************************************************\
*
* World
*
\******************************************************************************/

/*
 */
int MaterialManager::addWorldLibrary(const char *name) {
	if(name == nullptr) return 0;
	for(int i = 0; i < world_libraries.size(); i++) {
		if(world_libraries[i] == name) return 1;
	}
	File file;
	if(file.open(name,"rb") == 0) {
		Xml xml("materials","version=1.05");
		if(xml.save(name,0) == 0) {
			Log::error("MaterialManager::addWorldLibrary(): can't save \"%s\" file\n",name);
			return 0;
		}
	} else file.close();
	world_libraries.append(String(name));
	return load(name);
}

void MaterialManager::clearWorldLibraries() {
	for(int i = world_libraries.size() - 1; i >= 0; i--) clear(world_libraries[i].get());
	world_libraries.destroy();
}

/*
 */
void MaterialManager::get_node_libraries(Node *node,Vector<int> &out) const {
	if(node == nullptr) return;
	if(node->isObject()) {
		Object *object = static_cast<Object*>(node);
		int max = 0;
		for(int s = 0; s < object->getNumSurfaces(); s++) {
			for(Material *m = object->getMaterial(s); m; m = m->getParent()) {
				int l = findMaterialLibrary(m);
				if(l > max) max = l;
			}
		}
		for(int i = 0; i <= max; i++) {
			int found = 0;
			for(int s = 0; s < object->getNumSurfaces() && found == 0; s++) {
				for(Material *m = object->getMaterial(s); m && found == 0; m = m->getParent()) {
					if(findMaterialLibrary(m) == i) found = 1;
				}
			}
			if(found == 0) continue;
			int present = 0;
			for(int j = 0; j < out.size(); j++) present |= (out[j] == i);
			if(present == 0) out.append(i);
		}
	}
	for(int i = 0; i < node->getNumChilds(); i++) get_node_libraries(node->getChild(i),out);
}

int MaterialManager::saveNode(Xml *xml,Node *node) const {
	Vector<int> list;
	get_node_libraries(node,list);
	return save_node(xml,list);
}

/*
 */
int MaterialManager::saveState(const Stream &stream) const {
	stream.writeIntLittle(world_libraries.size());
	for(int i = 0; i < world_libraries.size(); i++) stream.writeString(world_libraries[i].get());
	return 1;
}

/* An unreadable name throws like the stream's other string reads, which ends
 * the world's restore.
 */
int MaterialManager::restoreState(const Stream &stream) {
	int count = stream.readIntLittle();
	for(int i = 0; i < count; i++) {
		String name = stream.readString();
		world_libraries.append(name);
		load(name.get());
	}
	return 1;
}

/******************************************************************************\
*
* Shaders
*
\******************************************************************************/

/*
 */
void MaterialManager::walk_shaders(int mode) {
	long long total = 0;
	long long loaded = 0;
	for(int i = 0; i < libraries.size(); i++) {
		const Library *l = libraries[i];
		for(int j = 0; j < l->items.size(); j++) {
			total += l->items[j]->getNumShaders();
			loaded += l->items[j]->getNumLoadedShaders();
		}
	}
	if(mode != 0 && (libraries.size() == 0 || loaded == 0)) return;
	Splash *splash = engine.splash;
	if(splash) {
		splash->setEnabled(1);
		splash->renderSystem(0);
	}
	long long k = 0;
	for(int i = 0; i < libraries.size(); i++) {
		const Library *l = libraries[i];
		for(int j = 0; j < l->items.size(); j++) {
			Material *material = l->items[j];
			int num = material->getNumShaders();
			for(int n = 0; n < num; n++) {
				if(mode == 0) material->createShader(n);
				else if(mode == 1) material->reloadShader(n);
				else material->destroyShader(n);
				k++;
				if(splash) splash->renderSystem((int)(k * 100 / total));
				App *app = App::get();
				if(app && app->isDone()) {
					if(splash) splash->setEnabled(0);
					return;
				}
			}
		}
	}
	if(splash) splash->setEnabled(0);
}

void MaterialManager::loadShaders() { walk_shaders(0); }
void MaterialManager::reloadShaders() { walk_shaders(1); }
void MaterialManager::destroy() { walk_shaders(2); }
