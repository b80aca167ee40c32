/* Instance<T>: the registry of live objects of a class with unique ids.
 *
 * Every live object is in one address-ordered set and, under its id, in one
 * map. Ids are drawn from a counter that runs 0 .. 0x3fffffff and wraps,
 * skipping ids that live objects hold; a requested id always wins, and the
 * object that held it draws a new one. Nodes, bodies, shapes, joints and
 * controls share these rules. The registry has no lock: it is used from the
 * main thread.
 */

#ifndef __VELMORA_INSTANCE_H__
#define __VELMORA_INSTANCE_H__

#include "base/Base.h"
#include "base/Map.h"
#include "base/Set.h"

/*
 */
template <class Type> class Instance {
		
	public:
		
		enum {
			MAX_ID = 0x40000000,
		};
		
		// the object passes itself: the derived part is not built yet, so
		// the base must not convert its own pointer
		explicit Instance(Type *object) : id(-1), instance(object) {
			instances.append(instance);
			id = take_id(instance);
		}
		~Instance() {
			typename Map<int,Type*>::Iterator it = instances_id.find(id);
			if(it != instances_id.end() && it->data == instance) instances_id.remove(it);
			instances.remove(instance);
			last_id_node = nullptr;
			num_removed++;
		}
		
		int getID() const { return id; }
		
		// a requested id always wins
		void set_id(int new_id) {
			last_id_node = nullptr;
			if(id != new_id) {
				typename Map<int,Type*>::Iterator it = instances_id.find(new_id);
				if(it != instances_id.end()) {
					Type *other = it->data;
					int other_id = get_id();
					static_cast<Instance<Type>*>(other)->id = other_id;
					instances_id.append(other_id,other);
				}
				it = instances_id.find(id);
				if(it != instances_id.end() && it->data == instance) instances_id.remove(it);
				id = new_id;
				instances_id.append(id,instance);
				return;
			}
			typename Map<int,Type*>::Iterator it = instances_id.find(new_id);
			if(it != instances_id.end() && it->data != instance) {
				Type *other = it->data;
				int other_id = get_id();
				static_cast<Instance<Type>*>(other)->id = other_id;
				instances_id.append(other_id,other);
				instances_id.append(new_id,instance);
			}
		}
		
		// the next id that no live object holds
		static int get_id() {
			while(1) {
				int v = last_id;
				last_id = (v + 1 >= MAX_ID) ? 0 : v + 1;
				if(instances_id.find(v) == instances_id.end()) return v;
			}
		}
		
		// as get_id(), filing the object under the id in the walk that finds
		// it free: one walk of the map per new object instead of four, and
		// none while ids rise
		static int take_id(Type *object) {
			while(1) {
				int v = last_id;
				last_id = (v + 1 >= MAX_ID) ? 0 : v + 1;
				int made = 0;
				typename Map<int,Type*>::Node *n = instances_id.find_or_append_rising(v,made,last_id_node);
				if(made) {
					n->data = object;
					return v;
				}
			}
		}
		
		static Type *get_instance(int id) {
			typename Map<int,Type*>::Iterator it = instances_id.find(id);
			if(it == instances_id.end()) return nullptr;
			return it->data;
		}
		static int is_instance(const Type *object) {
			return instances.find(const_cast<Type*>(object)) != instances.end();
		}
		static int getLastID() { return last_id; }
		static void setLastID(int value) { last_id = (value < 0 || value >= MAX_ID) ? 0 : value; }
		static void clear_id() { last_id = 0; }
		static int getNumInstances() { return instances.size(); }
		// objects ever destroyed: while it stands still, every pointer found
		// live before is live still, and need not be looked up again
		static unsigned long long getNumRemoved() { return num_removed; }
		
		static Set<Type*> instances;
		static Map<int,Type*> instances_id;
		static int last_id;
		static unsigned long long num_removed;
		
	protected:
		
		int id;
		Type *instance;
		
	private:
		
		// the node of the largest id, null when not known: while ids rise, a
		// new object is filed beside it without a walk of the map
		static typename Map<int,Type*>::Node *last_id_node;
};

/*
 */
template <class Type> Set<Type*> Instance<Type>::instances;
template <class Type> Map<int,Type*> Instance<Type>::instances_id;
template <class Type> int Instance<Type>::last_id = 0;
template <class Type> unsigned long long Instance<Type>::num_removed = 0;
template <class Type> typename Map<int,Type*>::Node *Instance<Type>::last_id_node = nullptr;

#endif /* __VELMORA_INSTANCE_H__ */
