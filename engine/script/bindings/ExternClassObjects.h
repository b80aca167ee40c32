/* ExternClassObjects: the tables of native objects behind bound-class values.
 *
 * A script value holds (class id, slot, instance), never a pointer. The slot
 * table gives every native object seen by scripts a slot; a freed slot keeps
 * its instance number and a reused slot takes a new one, so an old value
 * reads as null. The constructed table holds the objects the interpreter
 * owns; the managed set the owned objects deleted with their last reference.
 *
 * When an object dies, every slot and constructed entry of it in every
 * interpreter is freed first (Interpreter::removeExternObject), so no value
 * anywhere can reach freed memory.
 *
 * The tables do not depend on the native type; ExternClass<T> supplies the
 * deletion of one object.
 */

#ifndef __VELMORA_EXTERN_CLASS_OBJECTS_H__
#define __VELMORA_EXTERN_CLASS_OBJECTS_H__

#include "base/Map.h"
#include "base/Set.h"
#include "base/Vector.h"
#include "script/bindings/ExternBase.h"

/* An object-to-index table that also keeps, for the whole process, how many
 * entries of all such tables name each object: an object that no table
 * names dies without a visit to every binding of every interpreter. Only
 * the operations that keep the count are reachable.
 */
class VELMORA_API ExternObjectMap : private Map<const void*,int> {
		
		typedef Map<const void*,int> Base;
		
	public:
		
		typedef Base::Iterator Iterator;
		
		ExternObjectMap() { }
		~ExternObjectMap() { clear(); }
		
		using Base::begin;
		using Base::end;
		using Base::find;
		using Base::size;
		
		// an existing key keeps its entry and gets the new value
		void append(const void *key,int value);
		void remove(const Iterator &it);
		void clear();
		
		// 1 while any table names the object
		static int isNamed(const void *object);
		
	private:
		
		ExternObjectMap(const ExternObjectMap&) = delete;
		ExternObjectMap &operator=(const ExternObjectMap&) = delete;
};

/*
 */
class VELMORA_API ExternClassObjects : public ExternClassBase {
		
	public:
		
		struct Object {
			int counter;		// script values referring to the slot with its instance
			int instance;
			void *object;		// null for a free slot or a null object
		};
		
		ExternClassObjects();
		~ExternClassObjects() override;
		
		// deletes the constructed objects and empties every table
		void clear() override;
		
		// object table
		int get_num_objects() const override;
		int add_object(void *object) override;
		int find_object(const void *object) const override;
		void remove_object(int object) override;
		void set_object(int object,void *ptr) override;
		void *get_object(int object,int instance) const override;
		int get_instance(int object) const override;
		
		// objects owned by the interpreter
		int add_constructed_object(void *object) override;
		int find_constructed_object(const void *object) const override;
		void remove_constructed_object(int num) override;
		void manage_constructed_object(int num) override;
		void *get_constructed_object(int num) const override;
		
		// script references
		void destructor(int object,int instance,Interpreter *interpreter) override;
		void grab_object(int object,int instance,Interpreter *interpreter) override;
		void release_object(int object,int instance,Interpreter *interpreter) override;
		
		// inspection for tests and the state format
		int get_counter(int object) const;
		int get_num_constructed_objects() const { return constructed.size(); }
		int is_managed_object(const void *object) const;
		int get_next_instance() const { return next_instance; }
		// only to take back the number of a rejected state
		void set_next_instance(int instance) { next_instance = instance; }
		
	protected:
		
		// deletes one object through its native type
		virtual void delete_object(void *object) = 0;
		
		// deletes the constructed objects after freeing their slots everywhere
		void delete_constructed_objects();
		
		/* The slot table of a saved state. With other_classes an object that
		 * another class of the interpreter constructed is saved as that
		 * class's entry (kind 2) and references written by
		 * save_object_pointer carry kind 3; without, they carry kind 2.
		 * owner names the class binding in the error messages.
		 */
		void save_slots(const Stream &stream,Interpreter *interpreter,int other_classes) const;
		void restore_slots(const Stream &stream,Interpreter *interpreter,int other_classes,const char *owner);
		
		// counts of the persistence sections; the reads behind them fail first
		static int read_count(const Stream &stream,const char *owner);
		
		int next_instance;
		
		Vector<Object> objects;
		ExternObjectMap objects_map;
		Vector<int> free_objects;
		
		Vector<void*> constructed;
		ExternObjectMap constructed_map;
		Vector<int> free_constructed;
		Set<const void*> managed;
};

#endif /* __VELMORA_EXTERN_CLASS_OBJECTS_H__ */
