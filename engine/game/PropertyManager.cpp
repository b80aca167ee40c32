/* PropertyManager: the property libraries.
 *
 *   libraries     - load, save, clear, lookups
 *   editing       - clone, inherit, move, remove
 *   world         - world libraries, world and node files, states
 */

#include <string.h>

#include "base/Dir.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Timer.h"
#include "base/Xml.h"
#include "filesystem/File.h"
#include "game/Property.h"
#include "game/PropertyManager.h"
#include "objects/Object.h"
#include "world/Node.h"

/*
 */
PropertyManager::PropertyManager() : LibraryManager("PropertyManager","property") {
	
}

// children before their parents: last library first, last property first
PropertyManager::~PropertyManager() {
	for(int i = libraries.size() - 1; i >= 0; i--) {
		Library *library = libraries[i];
		for(int j = library->items.size() - 1; j >= 0; j--) {
			release_property(library->items[j]);
			delete library->items[j];
		}
		delete library;
	}
	libraries.clear();
	index.clear();
}

void PropertyManager::release_property(Property *property) {
	Node::clearNodeProperty(property);
	Object::clearObjectProperty(property);
}

/******************************************************************************\
*
* Libraries
*
\******************************************************************************/

/*
 */
int PropertyManager::load(const char *path) {
	if(path == nullptr) path = "";
	if(isLibrary(path)) return 1;
	
	long long begin = Timer::getTime();
	
	Xml xml;
	if(xml.load(path) == 0) {
		Log::error("PropertyManager::load(): can't open \"%s\" file\n",path);
		return 0;
	}
	if(xml.getName() != "properties" || xml.isArg("version") == 0 || xml.getArg("version").size() == 0) {
		Log::error("PropertyManager::load(): bad properties library file \"%s\"\n",path);
		return 0;
	}
	
	Library *library = new Library();
	library->name = path;
	library->editable = (xml.isArg("editable")) ? xml.getBoolArg("editable") : 1;
	libraries.append(library);
	
	for(int i = 0; i < xml.getNumChilds(); i++) {
		const Xml *x = xml.getChild(i);
		if(x->getName() == "property") {
			Property *property = new Property();
			if(property->load(x) == 0) {
				Log::error("PropertyManager::load(): can't load \"%s\" property from \"%s\" file\n",property->getName(),library->name.get());
				delete property;
				continue;
			}
			String property_name(property->getName());
			if(index.find(property_name) != index.end()) {
				Log::error("PropertyManager::load(): \"%s\" property is already defined\n",property_name.get());
				delete property;
				continue;
			}
			library->items.append(property);
			index.append(property_name,property);
		} else {
			Log::error("PropertyManager::load(): unknown node \"%s\" in \"%s\" file\n",x->getName().get(),library->name.get());
		}
	}
	
	int num = library->items.size();
	Log::message("Loading \"%s\" %d %s %dms\n",path,num,(num == 1) ? "property" : "properties",(int)((Timer::getTime() - begin) / 1000));
	xml.printUnusedData(path);
	return 1;
}

int PropertyManager::save(const char *name) {
	int num = findLibrary(name);
	if(num == -1) {
		Log::error("PropertyManager::save(): can't find \"%s\" properties library\n",name ? name : "");
		return 0;
	}
	Library *library = libraries[num];
	if(library->editable == 0) {
		Log::error("PropertyManager::save(): can't save non-editable \"%s\" properties library\n",name);
		return 0;
	}
	Log::message("Saving \"%s\"\n",library->name.get());
	Xml xml("properties","version=1.00");
	for(int i = 0; i < library->items.size(); i++) {
		Xml *x = xml.addChild("property");
		if(library->items[i]->save(x) == 0) {
			Log::error("PropertyManager::save(): can't save \"%s\" property\n",library->items[i]->getName());
			delete xml.removeChild(x);
		}
	}
	if(xml.save(library->name.get()) == 0) {
		Log::error("PropertyManager::save(): can't save \"%s\" file\n",library->name.get());
		return 0;
	}
	return 1;
}

int PropertyManager::clear(const char *name) {
	int num = findLibrary(name);
	if(num == -1) {
		Log::error("PropertyManager::clear(): can't find \"%s\" properties library\n",name ? name : "");
		return 0;
	}
	Library *library = libraries[num];
	for(int i = 0; i < libraries.size(); i++) {
		if(i == num) continue;
		const Vector<Property*> &properties = libraries[i]->items;
		for(int j = 0; j < properties.size(); j++) {
			if(properties[j]->getParent() && findLibraryProperty(num,properties[j]->getParent()) != -1) {
				Log::error("PropertyManager::clear(): can't clear \"%s\" properties library\n",name);
				return 0;
			}
		}
	}
	for(int i = library->items.size() - 1; i >= 0; i--) {
		Property *property = library->items[i];
		index.remove(String(property->getName()));
		release_property(property);
		delete property;
	}
	libraries.remove(num,1);
	delete library;
	return 1;
}

const char *PropertyManager::getPropertyName(int library,int num) const {
	return get_item_name(library,num);
}

/* The shorter name must be the longer one's tail, and the tail must begin
 * at a "/" or be the whole name: "a.prop" is not "ba.prop".
 */
int PropertyManager::isLibrary(const char *path) const {
	if(path == nullptr) return 0;
	int length = (int)strlen(path);
	for(int i = 0; i < libraries.size(); i++) {
		const String &name = libraries[i]->name;
		const char *longer = (name.size() >= length) ? name.get() : path;
		const char *shorter = (name.size() >= length) ? path : name.get();
		int long_size = (name.size() >= length) ? name.size() : length;
		int short_size = (name.size() >= length) ? length : name.size();
		if(strcmp(longer + long_size - short_size,shorter) != 0) continue;
		if(long_size == short_size || shorter[0] == '/' || longer[long_size - short_size - 1] == '/') return 1;
	}
	return 0;
}

/******************************************************************************\
*
* Editing
*
\******************************************************************************/

/* An unnamed library property would answer to its parent's name in the
 * index: every new name must be given.
 */
int PropertyManager::cloneProperty(const char *name,const char *library,const char *new_name) {
	Property *property = findProperty(name);
	if(property == nullptr) {
		Log::error("PropertyManager::cloneProperty(): can't find \"%s\" property\n",name ? name : "");
		return 0;
	}
	if(new_name == nullptr || new_name[0] == '\0') {
		Log::error("PropertyManager::cloneProperty(): new property name is empty\n");
		return 0;
	}
	if(isProperty(new_name)) {
		Log::error("PropertyManager::cloneProperty(): new property name \"%s\" is already defined\n",new_name);
		return 0;
	}
	if(property->getParent() == nullptr) {
		Log::error("PropertyManager::cloneProperty(): can't clone \"%s\" parent property\n",name);
		return 0;
	}
	int num = find_target_library("cloneProperty","clone",property->getParent(),library,property);
	if(num == -1) return 0;
	return add_item(num,new_name,property->clone(new_name));
}

int PropertyManager::inheritProperty(const char *name,const char *library,const char *new_name) {
	Property *property = findProperty(name);
	if(property == nullptr) {
		Log::error("PropertyManager::inheritProperty(): can't find \"%s\" property\n",name ? name : "");
		return 0;
	}
	if(new_name == nullptr || new_name[0] == '\0') {
		Log::error("PropertyManager::inheritProperty(): new property name is empty\n");
		return 0;
	}
	if(isProperty(new_name)) {
		Log::error("PropertyManager::inheritProperty(): new property name \"%s\" is already defined\n",new_name);
		return 0;
	}
	int num = find_target_library("inheritProperty","inherit",property,library,property);
	if(num == -1) return 0;
	return add_item(num,new_name,property->inherit(new_name));
}

int PropertyManager::moveProperty(const char *name,const char *library,const char *new_name) {
	Property *property = findProperty(name);
	if(property == nullptr) {
		Log::error("PropertyManager::moveProperty(): can't find \"%s\" property\n",name ? name : "");
		return 0;
	}
	if(property->isEditable() == 0) {
		Log::error("PropertyManager::moveProperty(): can't move non-editable \"%s\" property\n",name);
		return 0;
	}
	if(new_name == nullptr || new_name[0] == '\0') {
		Log::error("PropertyManager::moveProperty(): new property name is empty\n");
		return 0;
	}
	Property *other = findProperty(new_name);
	if(other && other != property) {
		Log::error("PropertyManager::moveProperty(): new property name \"%s\" is already defined\n",new_name);
		return 0;
	}
	if(property->getParent() == nullptr) {
		Log::error("PropertyManager::moveProperty(): can't move \"%s\" parent property\n",name);
		return 0;
	}
	int parent_library = findPropertyLibrary(property->getParent());
	if(parent_library == -1) {
		Log::error("PropertyManager::moveProperty(): can't find parent property library\n");
		return 0;
	}
	int current = findPropertyLibrary(property);
	if(current == -1) {
		Log::error("PropertyManager::moveProperty(): can't find current property library\n");
		return 0;
	}
	if(libraries[current]->editable == 0) {
		Log::error("PropertyManager::moveProperty(): can't move property from the non-editable library\n");
		return 0;
	}
	int num = (library) ? findLibrary(library) : current;
	if(num == -1) {
		Log::error("PropertyManager::moveProperty(): can't find new property library\n");
		return 0;
	}
	if(libraries[num]->editable == 0) {
		Log::error("PropertyManager::moveProperty(): can't move property into the non-editable library\n");
		return 0;
	}
	if(num < parent_library) {
		Log::error("PropertyManager::moveProperty(): can't move property into the parent library\n");
		return 0;
	}
	if(num != current) {
		int child_in_target = 0;
		for(int i = 0; i < property->getNumChilds(); i++) {
			int child_library = findPropertyLibrary(property->getChild(i));
			if(child_library == -1) continue;
			if(child_library == num) child_in_target = 1;
			else if(child_library < num) {
				Log::error("PropertyManager::moveProperty(): can't move property into the child library\n");
				return 0;
			}
		}
		Vector<Property*> &from = libraries[current]->items;
		from.remove(findLibraryProperty(current,property),1);
		Vector<Property*> &to = libraries[num]->items;
		if(child_in_target) {
			to.append(nullptr);
			for(int i = to.size() - 1; i > 0; i--) to[i] = to[i - 1];
			to[0] = property;
		} else {
			to.append(property);
		}
	}
	if(strcmp(property->getName(),new_name) == 0) return 1;
	index.remove(String(property->getName()));
	index.append(String(new_name),property);
	property->setName(new_name);
	return 1;
}

/* The whole subtree is checked first: a descendant that can't go fails the
 * call before anything changes, so no child is left with a dead parent.
 */
int PropertyManager::check_remove(const Property *property) const {
	for(int i = 0; i < property->getNumChilds(); i++) {
		const Property *child = property->getChild(i);
		int num = findPropertyLibrary(child);
		if(num == -1) continue;
		if(child->isEditable() == 0 || libraries[num]->editable == 0) {
			Log::error("PropertyManager::removeProperty(): can't remove non-editable \"%s\" property\n",child->getName());
			return 0;
		}
		if(check_remove(child) == 0) return 0;
	}
	return 1;
}

int PropertyManager::removeProperty(const char *name) {
	Property *property = findProperty(name);
	if(property == nullptr) {
		Log::error("PropertyManager::removeProperty(): can't find \"%s\" property\n",name ? name : "");
		return 0;
	}
	if(property->isEditable() == 0) {
		Log::error("PropertyManager::removeProperty(): can't remove non-editable \"%s\" property\n",name);
		return 0;
	}
	if(property->getParent() == nullptr) {
		Log::error("PropertyManager::removeProperty(): can't remove \"%s\" parent property\n",name);
		return 0;
	}
	int num = findPropertyLibrary(property);
	if(num == -1) {
		Log::error("PropertyManager::removeProperty(): can't find current property library\n");
		return 0;
	}
	if(libraries[num]->editable == 0) {
		Log::error("PropertyManager::removeProperty(): can't remove property from the non-editable library\n");
		return 0;
	}
	if(check_remove(property) == 0) return 0;
	
	release_property(property);
	
	// library children by name; the names are copied, removal renames nothing
	Vector<String> names;
	for(int i = 0; i < property->getNumChilds(); i++) {
		if(findPropertyLibrary(property->getChild(i)) != -1) names.append(String(property->getChild(i)->getName()));
	}
	for(int i = 0; i < names.size(); i++) removeProperty(names[i].get());
	
	libraries[num]->items.remove(findLibraryProperty(num,property),1);
	index.remove(String(property->getName()));
	delete property;
	return 1;
}

/******************************************************************************\
*
* World
*
\******************************************************************************/

/*
 */
int PropertyManager::addWorldLibrary(const char *path) {
	if(path == nullptr) path = "";
	for(int i = 0; i < world_libraries.size(); i++) {
		if(world_libraries[i] == path) return 1;
	}
	File file;
	if(file.open(path,"rb") == 0) {
		Xml xml("properties","version=1.00");
		if(xml.save(path) == 0) {
			Log::error("PropertyManager::addWorldLibrary(): can't save \"%s\" file\n",path);
			return 0;
		}
	} else {
		file.close();
	}
	world_libraries.append(String(path));
	return load(path);
}

int PropertyManager::clearWorldLibraries() {
	int ret = 0;
	for(int i = world_libraries.size() - 1; i >= 0; i--) {
		ret = clear(world_libraries[i].get());
	}
	world_libraries.clear();
	return ret;
}

int PropertyManager::saveNode(Xml *xml,const Node *node) const {
	Vector<int> list;
	if(node) get_node_libraries(node,list);
	return save_node(xml,list);
}

/* Each node adds its libraries in ascending index order, so a library comes
 * after those of the parents its properties use.
 */
void PropertyManager::get_node_libraries(const Node *node,Vector<int> &list) const {
	if(node->isObject()) {
		const Object *object = static_cast<const Object*>(node);
		int max = 0;
		for(int s = 0; s < object->getNumSurfaces(); s++) {
			for(const Property *p = object->getProperty(s); p; p = p->getParent()) {
				int num = findPropertyLibrary(p);
				if(num > max) max = num;
			}
		}
		for(int i = 0; i <= max; i++) {
			for(int s = 0; s < object->getNumSurfaces(); s++) {
				for(const Property *p = object->getProperty(s); p; p = p->getParent()) {
					if(findPropertyLibrary(p) != i) continue;
					int found = 0;
					for(int j = 0; j < list.size(); j++) found |= (list[j] == i);
					if(found == 0) list.append(i);
				}
			}
		}
	}
	for(int i = 0; i < node->getNumChilds(); i++) get_node_libraries(node->getChild(i),list);
}

int PropertyManager::saveState(const Stream &stream) const {
	stream.writeInt(world_libraries.size());
	for(int i = 0; i < world_libraries.size(); i++) stream.writeString(world_libraries[i].get());
	return 1;
}

int PropertyManager::restoreState(const Stream &stream) {
	int num = stream.readInt();
	for(int i = 0; i < num; i++) {
		String name = stream.readString();
		world_libraries.append(name);
		load(name.get());
	}
	return 1;
}
