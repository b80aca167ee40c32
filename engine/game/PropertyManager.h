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

#include "base/Base.h"
#include "base/Map.h"
#include "base/String.h"
#include "base/Vector.h"

class Xml;
class Stream;
class Node;
class Property;

/*
 */
class VELMORA_API PropertyManager {
		
	public:
		
		PropertyManager();
		virtual ~PropertyManager();
		
		// 1 also when the library is already loaded
		int load(const char *path);
		int save(const char *name);
		int clear(const char *name);
		
		int getNumLibraries() const { return libraries.size(); }
		const char *getLibraryName(int library) const;
		int isLibraryEditable(int library) const;
		int getNumProperties(int library) const;
		Property *getProperty(int library,int num) const;
		const char *getPropertyName(int library,int num) const;
		
		// path matches a library name by tail at a "/" boundary, or whole
		int isLibrary(const char *path) const;
		int findLibrary(const char *name) const;
		
		int isProperty(const char *name) const;
		Property *findProperty(const char *name) const;
		int findPropertyLibrary(const Property *property) const;
		int findPropertyLibrary(const char *name) const;
		int findLibraryProperty(int library,const Property *property) const;
		int findLibraryProperty(int library,const char *name) const;
		
		// a null library names the property's own
		int cloneProperty(const char *name,const char *library,const char *new_name);
		int inheritProperty(const char *name,const char *library,const char *new_name);
		int moveProperty(const char *name,const char *library,const char *new_name);
		int removeProperty(const char *name);
		
		int getNumWorldLibraries() const { return world_libraries.size(); }
		const char *getWorldLibraryName(int num) const;
		int addWorldLibrary(const char *path);
		int removeWorldLibrary(const char *path);
		int clearWorldLibraries();
		
		int loadWorld(const Xml *xml);
		int saveWorld(Xml *xml);
		int loadNode(const Xml *xml);
		int saveNode(Xml *xml,const Node *node) const;
		
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
	private:
		
		PropertyManager(const PropertyManager&) = delete;
		PropertyManager &operator=(const PropertyManager&) = delete;
		
		struct Library {
			String name;
			int editable;
			Vector<Property*> properties;
		};
		
		int is_valid(int library) const { return library >= 0 && library < libraries.size(); }
		// takes the property off every node and surface that uses it
		void release_property(Property *property);
		// every descendant can go: editable and in an editable library
		int check_remove(const Property *property) const;
		void get_node_libraries(const Node *node,Vector<int> &list) const;
		
		Vector<Library*> libraries;
		Map<String,Property*> index;
		Vector<String> world_libraries;
};

#endif /* __VELMORA_PROPERTY_MANAGER_H__ */
