/* Set: an ordered set of keys, the Tree over the empty SetData.
 */

#ifndef __VELMORA_SET_H__
#define __VELMORA_SET_H__

#include "base/Tree.h"

/*
 */
class SetData {
	
};

/*
 */
template <class Key> class Set : public Tree<Key,SetData> {
		
		typedef Tree<Key,SetData> Base;
		
	public:
		
		typedef typename Base::Node Node;
		typedef typename Base::Iterator Iterator;
		
		Set() { }
		Set(const Set &s) : Base(s) { }
		~Set() { }
		
		Set &operator=(const Set &s) {
			Base::operator=(s);
			return *this;
		}
		
		void append(const Key &key) {
			Base::append_proc(key);
		}
};

#endif /* __VELMORA_SET_H__ */
