/* Velmora::ArrayVector and Velmora::ArrayMap: handles on a script array that a
 * script handed to the host (Velmora::Interpreter::getArrayVector/getArrayMap
 * turn the array's id into a handle).
 *
 * A handle never owns its array: the array belongs to its interpreter and the
 * handle is usable while the array exists. Copies address the same array. The
 * operations are const: they change the array, not the handle.
 *
 * get and find return the shared result value (Velmora::get_result), which the
 * next such operation overwrites: copy it to keep it.
 *
 * Errors are script errors thrown as const char* exceptions: an index outside
 * the array and a handle without an array are refused before anything changes.
 */

#ifndef __VELMORA_API_ARRAY_H__
#define __VELMORA_API_ARRAY_H__

#include "base/Base.h"
#include "api/Variable.h"

// the engine's containers behind the handles
template <class T,class Size> class Vector;
template <class Key,class T> class Map;

namespace Velmora {

/*
 */
class VELMORA_API ArrayVector {
		
	public:
		
		// a handle without an array
		ArrayVector();
		ArrayVector(const ArrayVector &vector);
		virtual ~ArrayVector();
		
		ArrayVector &operator=(const ArrayVector &vector);
		
		int size() const;
		void clear() const;
		// element index, 0 <= index < size, in the shared result value
		const Variable &get(int index) const;
		void set(int index,const Variable &value) const;
		void append(const Variable &value) const;
		// inserts before element position, 0 <= position <= size
		void append(int position,const Variable &value) const;
		void remove(int index) const;
		// storage that has to grow is filled with the integer 0
		void resize(int size) const;
		// the first index whose element == value, or -1
		int find(const Variable &value) const;
		
		// engine side: a handle on the elements of a vector array
		explicit ArrayVector(Vector< ::Variable,int> *vector);
		
	private:
		
		struct Data;
		Data *data;
};

/*
 */
class VELMORA_API ArrayMap {
		
	public:
		
		// a handle without an array
		ArrayMap();
		ArrayMap(const ArrayMap &map);
		virtual ~ArrayMap();
		
		ArrayMap &operator=(const ArrayMap &map);
		
		int size() const;
		void clear() const;
		// the value under the key in the shared result value; an absent key
		// is added first with the integer 0
		const Variable &get(const Variable &key) const;
		// stores a copy under the key, adding the key when absent
		void set(const Variable &key,const Variable &value) const;
		void append(const Variable &key,const Variable &value) const;
		// nothing happens for an absent key
		void remove(const Variable &key) const;
		// the value under the key in the shared result value; an absent key
		// gives the integer -1 and is not added
		const Variable &find(const Variable &key) const;
		
		// engine side: a handle on the pairs of a map array
		explicit ArrayMap(Map< ::Variable,::Variable> *map);
		
	private:
		
		struct Data;
		Data *data;
};

} /* namespace Velmora */

#endif /* __VELMORA_API_ARRAY_H__ */
