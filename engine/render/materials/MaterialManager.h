/* MaterialManager: the named materials, their library files and the world's
 * libraries; builds, drops and rebuilds the programs of all materials.
 */

#ifndef __VELMORA_MATERIAL_MANAGER_H__
#define __VELMORA_MATERIAL_MANAGER_H__

#include "base/LibraryManager.h"

// Keeps materials in an ordered list of libraries, with a name index beside it for lookups.
// Loading fills both, and edits must update both together. Library order carries meaning: a move
// never puts a material in a library ahead of its parent's. Shader walks follow the same order.
class Xml;
class Stream;
class Node;
class Material;

/*
 */
class VELMORA_API MaterialManager : public LibraryManager<MaterialManager,Material> {
	public:
		MaterialManager();
		virtual ~MaterialManager();
		
		// library files
		int load(const char *name);
		int save(const char *name) const;
		// Refuses while another library holds a child of a material in this one, since deleting
		// the parent would leave that child dangling. Success shifts later library indices down by
		// one.
		int clear(const char *name);
		
		// index accessors answer null, -1 or 0 out of range
		int getNumLibraries() const { return libraries.size(); }
		const char *getLibraryName(int num) const { return get_library_name(num); }
		int isLibraryEditable(int num) const { return is_library_editable(num); }
		int isLibrary(const char *name) const;
		int findLibrary(const char *name) const { return find_library(name); }
		
		int getNumMaterials(int library) const { return get_num_items(library); }
		Material *getMaterial(int library,int num) const { return get_item(library,num); }
		const char *getMaterialName(int library,int num) const;
		int isMaterial(const char *name) const { return find_item(name) != nullptr; }
		Material *findMaterial(const char *name) const { return find_item(name); }
		int findMaterialLibrary(const Material *material) const { return find_item_library(material); }
		int findMaterialLibrary(const char *name) const { return find_item_library(find_item(name)); }
		int findLibraryMaterial(int library,const Material *material) const { return find_library_item(library,material); }
		int findLibraryMaterial(int library,const char *name) const { return find_library_item(library,find_item(name)); }
		
		// editing
		int inheritMaterial(const char *name,const char *library,const char *new_name);
		int cloneMaterial(const char *name,const char *library,const char *new_name);
		// A null library keeps the current one. With the parent in library 1 and a child in
		// library 3, targets 1 to 3 pass, while 0 and 4 are refused.
		int moveMaterial(const char *name,const char *library,const char *new_name);
		int removeMaterial(const char *name);
		
		// world libraries
		int getNumWorldLibraries() const { return world_libraries.size(); }
		const char *getWorldLibraryName(int num) const { return get_world_library_name(num); }
		int addWorldLibrary(const char *name);
		int removeWorldLibrary(const char *name) { return remove_world_library(name); }
		// Runs from last to first, so children in later libraries go before their parents; clear()
		// would otherwise refuse.
		void clearWorldLibraries();
		
		int loadWorld(const Xml *xml) { return load_world(xml); }
		int saveWorld(Xml *xml) const { return save_world(xml); }
		int loadNode(const Xml *xml) { return load_node(xml); }
		int saveNode(Xml *xml,Node *node) const;
		// Counts the libraries of parent materials too, and adds an index just once.
		void get_node_libraries(Node *node,Vector<int> &libraries) const;
		
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
		// programs of all materials, with progress on the loading screen
		void loadShaders();
		void reloadShaders();
		void destroy();
		
	private:
		
		MaterialManager(const MaterialManager&) = delete;
		MaterialManager &operator=(const MaterialManager&) = delete;
		
		int is_removable(Material *material) const;
		void remove_material(Material *material,Material *heir);
		// Mode 0 creates, 1 reloads, any other destroys. Progress is k * 100 / total, so shader 3
		// of 8 shows 37.
		void walk_shaders(int mode);
};

#endif /* __VELMORA_MATERIAL_MANAGER_H__ */
