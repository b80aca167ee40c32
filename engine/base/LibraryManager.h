/* LibraryManager: the libraries of named items a manager loads from files.
 *
 * The manager M keeps its items (T, with getName()) in libraries, in load
 * order, with one name index over all of them, and remembers the libraries
 * that belong to the current world. This holds the storage, the lookups
 * (out of range answers null, -1 or 0) and the world's list of libraries as
 * world files, node files and states name them; the manager loads, saves,
 * clears and edits, and shows all of it under its items' own names.
 */

#ifndef __VELMORA_LIBRARY_MANAGER_H__
#define __VELMORA_LIBRARY_MANAGER_H__

#include "base/Base.h"
#include "base/Log.h"
#include "base/Map.h"
#include "base/String.h"
#include "base/Vector.h"
#include "base/Xml.h"

/*
 */
template <class M,class T> class LibraryManager {
		
	protected:
		
		struct Library {
			String name;
			int editable;
			Vector<T*> items;
		};
		
		// the manager's class name and the items' name, for its messages
		LibraryManager(const char *manager,const char *item) : manager(manager), item(item) { }
		~LibraryManager() { }
		
		int is_valid(int library) const { return library >= 0 && library < libraries.size(); }
		
		const char *get_library_name(int library) const {
			if(is_valid(library) == 0) return nullptr;
			return libraries[library]->name.get();
		}
		int is_library_editable(int library) const {
			if(is_valid(library) == 0) return 0;
			return libraries[library]->editable;
		}
		int find_library(const char *name) const {
			if(name == nullptr) return -1;
			for(int i = 0; i < libraries.size(); i++) {
				if(libraries[i]->name == name) return i;
			}
			return -1;
		}
		
		int get_num_items(int library) const {
			if(is_valid(library) == 0) return 0;
			return libraries[library]->items.size();
		}
		T *get_item(int library,int num) const {
			if(is_valid(library) == 0 || num < 0 || num >= libraries[library]->items.size()) return nullptr;
			return libraries[library]->items[num];
		}
		const char *get_item_name(int library,int num) const {
			T *item = get_item(library,num);
			return (item) ? item->getName() : nullptr;
		}
		T *find_item(const char *name) const {
			if(name == nullptr) return nullptr;
			typename Map<String,T*>::Iterator it = index.find(String(name));
			if(it == index.end()) return nullptr;
			return it->data;
		}
		int find_item_library(const T *item) const {
			if(item == nullptr) return -1;
			for(int i = 0; i < libraries.size(); i++) {
				if(find_library_item(i,item) != -1) return i;
			}
			return -1;
		}
		int find_library_item(int library,const T *item) const {
			if(is_valid(library) == 0 || item == nullptr) return -1;
			const Vector<T*> &items = libraries[library]->items;
			for(int i = 0; i < items.size(); i++) {
				if(items[i] == item) return i;
			}
			return -1;
		}
		
		/* The library an edited item goes to: the one named, or the fallback
		 * item's own; it must be editable and not ahead of the parent's
		 * library. -1 with the refusal logged for the function.
		 */
		int find_target_library(const char *function,const char *verb,const T *parent,const char *library,const T *fallback) const {
			int parent_library = find_item_library(parent);
			if(parent_library == -1) {
				Log::error("%s::%s(): can't find parent %s library\n",manager,function,item);
				return -1;
			}
			int num = (library) ? find_library(library) : find_item_library(fallback);
			if(num == -1) {
				Log::error("%s::%s(): can't find new %s library\n",manager,function,item);
				return -1;
			}
			if(libraries[num]->editable == 0) {
				Log::error("%s::%s(): can't %s %s into the non-editable library\n",manager,function,verb,item);
				return -1;
			}
			if(num < parent_library) {
				Log::error("%s::%s(): can't %s %s into the parent library\n",manager,function,verb,item);
				return -1;
			}
			return num;
		}
		
		// a new item at the end of a library, under its name
		int add_item(int library,const char *name,T *new_item) {
			libraries[library]->items.append(new_item);
			index.append(String(name),new_item);
			return 1;
		}
		
		const char *get_world_library_name(int num) const {
			if(num < 0 || num >= world_libraries.size()) return nullptr;
			return world_libraries[num].get();
		}
		
		int remove_world_library(const char *name) {
			for(int i = 0; name && i < world_libraries.size(); i++) {
				if(world_libraries[i] == name) {
					world_libraries.remove(i,1);
					return 1;
				}
			}
			Log::error("%s::removeWorldLibrary(): can't find \"%s\" world library\n",manager,name ? name : "");
			return 0;
		}
		
		// the world's libraries, each loaded as it is named
		int load_world(const Xml *xml) {
			for(int i = 0; i < xml->getNumChilds(); i++) {
				const Xml *x = xml->getChild(i);
				if(x->getName() == "library") {
					world_libraries.append(x->getData());
					static_cast<M*>(this)->load(x->getData().get());
				} else {
					Log::error("%s::loadWorld(): unknown node \"%s\"\n",manager,x->getName().get());
				}
			}
			return 1;
		}
		
		// through the manager as it is called, const or not
		int save_world(Xml *xml) { return save_world_through(static_cast<M*>(this),xml); }
		int save_world(Xml *xml) const { return save_world_through(static_cast<const M*>(this),xml); }
		template <class S> int save_world_through(S *self,Xml *xml) const {
			// a library that can't be written fails the save and is named: its edits
			// are not on the disk (the file keeps its previous contents)
			int ret = 1;
			for(int i = 0; i < world_libraries.size(); i++) {
				const char *library = world_libraries[i].get();
				xml->addChild("library")->setData(library);
				int num = find_library(library);
				if(num != -1 && libraries[num]->editable == 0) continue;
				if(self->save(library) == 0) {
					Log::error("%s::saveWorld(): can't save \"%s\" library\n",manager,library);
					ret = 0;
				}
			}
			// deleting detaches it from its document
			if(xml->getNumChilds() == 0) delete xml;
			return ret;
		}
		
		// the libraries a node's items come from
		int load_node(const Xml *xml) {
			for(int i = 0; i < xml->getNumChilds(); i++) {
				const Xml *x = xml->getChild(i);
				if(x->getName() == "library") static_cast<M*>(this)->load(x->getData().get());
				else Log::error("%s::loadNode(): unknown node \"%s\"\n",manager,x->getName().get());
			}
			return 1;
		}
		
		int save_node(Xml *xml,const Vector<int> &list) const {
			for(int i = 0; i < list.size(); i++) xml->addChild("library")->setData(libraries[list[i]]->name.get());
			// deleting detaches it from its document
			if(xml->getNumChilds() == 0) delete xml;
			return 1;
		}
		
		Vector<Library*> libraries;
		Map<String,T*> index;
		Vector<String> world_libraries;
		
	private:
		
		LibraryManager(const LibraryManager&) = delete;
		LibraryManager &operator=(const LibraryManager&) = delete;
		
		const char *manager;
		const char *item;
};

#endif /* __VELMORA_LIBRARY_MANAGER_H__ */
