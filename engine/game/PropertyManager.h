/* PropertyManager: the property libraries.
 *
 * Loads library files of properties, keeps a name index over every loaded
 * property, saves editable libraries back, and edits the set (clone,
 * inherit, move, remove) so that every parent stays in the same or an
 * earlier library. Remembers which libraries belong to the current world.
 * Main thread only.
 */

#ifndef __VELMORA_PROPERTY_MANAGER_H__
#define __VELMORA_PROPERTY_MANAGER_H__

#include "base/LibraryManager.h"

class Xml;
class Stream;
class Node;
class Property;

/*
 */
class VELMORA_API PropertyManager : public LibraryManager<PropertyManager,Property> {
		
	public:
		
		PropertyManager();
		virtual ~PropertyManager();
		
		// 1 also when the library is already loaded
		int load(const char *path);
		int save(const char *name);
		int clear(const char *name);
		
		int getNumLibraries() const { return libraries.size(); }
		const char *getLibraryName(int library) const { return get_library_name(library); }
		int isLibraryEditable(int library) const { return is_library_editable(library); }
		int getNumProperties(int library) const { return get_num_items(library); }
		Property *getProperty(int library,int num) const { return get_item(library,num); }
		const char *getPropertyName(int library,int num) const;
		
		// path matches a library name by tail at a "/" boundary, or whole
		int isLibrary(const char *path) const;
		int findLibrary(const char *name) const { return find_library(name); }
		
		int isProperty(const char *name) const { return find_item(name) != nullptr; }
		Property *findProperty(const char *name) const { return find_item(name); }
		int findPropertyLibrary(const Property *property) const { return find_item_library(property); }
		int findPropertyLibrary(const char *name) const { return find_item_library(find_item(name)); }
		int findLibraryProperty(int library,const Property *property) const { return find_library_item(library,property); }
		int findLibraryProperty(int library,const char *name) const { return find_library_item(library,find_item(name)); }
		
		// a null library names the property's own
		int cloneProperty(const char *name,const char *library,const char *new_name);
		int inheritProperty(const char *name,const char *library,const char *new_name);
		int moveProperty(const char *name,const char *library,const char *new_name);
		int removeProperty(const char *name);
		
		int getNumWorldLibraries() const { return world_libraries.size(); }
		const char *getWorldLibraryName(int num) const { return get_world_library_name(num); }
		int addWorldLibrary(const char *path);
		int removeWorldLibrary(const char *path) { return remove_world_library(path); }
		int clearWorldLibraries();
		
		int loadWorld(const Xml *xml) { return load_world(xml); }
		int saveWorld(Xml *xml) { return save_world(xml); }
		int loadNode(const Xml *xml) { return load_node(xml); }
		int saveNode(Xml *xml,const Node *node) const;
		
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
	private:
		
		PropertyManager(const PropertyManager&) = delete;
		PropertyManager &operator=(const PropertyManager&) = delete;
		
		// takes the property off every node and surface that uses it
		void release_property(Property *property);
		// every descendant can go: editable and in an editable library
		int check_remove(const Property *property) const;
		void get_node_libraries(const Node *node,Vector<int> &list) const;
};

#endif /* __VELMORA_PROPERTY_MANAGER_H__ */
