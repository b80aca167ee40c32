/* MaterialManager: the named materials, their library files and the world's
 * libraries; builds, drops and rebuilds the programs of all materials.
 */

#ifndef __VELMORA_MATERIAL_MANAGER_H__
#define __VELMORA_MATERIAL_MANAGER_H__

#include "base/Base.h"
#include "base/Map.h"
#include "base/String.h"
#include "base/Vector.h"

class Xml;
class Stream;
class Node;
class Material;

/*
 */
class VELMORA_API MaterialManager {
	public:
		MaterialManager();
		virtual ~MaterialManager();
		
		// library files
		int load(const char *name);
		int save(const char *name) const;
		int clear(const char *name);
		
		// index accessors answer null, -1 or 0 out of range
		int getNumLibraries() const;
		const char *getLibraryName(int num) const;
		int isLibraryEditable(int num) const;
		int isLibrary(const char *name) const;
		int findLibrary(const char *name) const;
		
		int getNumMaterials(int library) const;
		Material *getMaterial(int library,int num) const;
		const char *getMaterialName(int library,int num) const;
		int isMaterial(const char *name) const;
		Material *findMaterial(const char *name) const;
		int findMaterialLibrary(const Material *material) const;
		int findMaterialLibrary(const char *name) const;
		int findLibraryMaterial(int library,const Material *material) const;
		int findLibraryMaterial(int library,const char *name) const;
		
		// editing
		int inheritMaterial(const char *name,const char *library,const char *new_name);
		int cloneMaterial(const char *name,const char *library,const char *new_name);
		int moveMaterial(const char *name,const char *library,const char *new_name);
		int removeMaterial(const char *name);
		
		// world libraries
		int getNumWorldLibraries() const;
		const char *getWorldLibraryName(int num) const;
		int addWorldLibrary(const char *name);
		int removeWorldLibrary(const char *name);
		void clearWorldLibraries();
		
		int loadWorld(const Xml *xml);
		int saveWorld(Xml *xml) const;
		int loadNode(const Xml *xml);
		int saveNode(Xml *xml,Node *node) const;
		void get_node_libraries(Node *node,Vector<int> &libraries) const;
		
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
		// programs of all materials, with progress on the loading screen
		void loadShaders();
		void reloadShaders();
		void destroy();
		
	private:
		
		struct Library {
			String name;
			int editable;
			Vector<Material*> materials;
		};
		
		MaterialManager(const MaterialManager&) = delete;
		MaterialManager &operator=(const MaterialManager&) = delete;
		
		int is_removable(Material *material) const;
		void remove_material(Material *material,Material *heir);
		void walk_shaders(int mode);
		
		Vector<Library*> libraries;
		Map<String,Material*> material_map;
		Vector<String> world_libraries;
};

#endif /* __VELMORA_MATERIAL_MANAGER_H__ */
