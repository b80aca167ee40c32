/* Map: an ordered map from keys to values, the Tree over MapData.
 *
 * A map node is laid out as data, parent, left, right, balance, key.
 */

#ifndef __VELMORA_MAP_H__
#define __VELMORA_MAP_H__

#include "base/Tree.h"

/*
 */
template <class T> class MapData {
	public:
		MapData() : data() { }
		MapData(const MapData &d) : data(d.data) { }
		~MapData() { }
		
		MapData &operator=(const MapData &d) {
			data = d.data;
			return *this;
		}
		
		T data;
};

/*
 */
template <class Key,class T> class Map : public Tree<Key,MapData<T> > {
		
		typedef Tree<Key,MapData<T> > Base;
		
	public:
		
		typedef typename Base::Node Node;
		typedef typename Base::Iterator Iterator;
		
		Map() { }
		Map(const Map &m) : Base(m) { }
		~Map() { }
		
		Map &operator=(const Map &m) {
			Base::operator=(m);
			return *this;
		}
		
		// an existing key keeps its node and gets the new value
		void append(const Key &key,const T &value) {
			Node *n = Base::append_proc(key);
			n->data = value;
		}
		
		// the node of the key, made with a default value when missing (one descent)
		Node *find_or_append(const Key &key,int &made) {
			int count = Base::size();
			Node *n = Base::append_proc(key);
			made = (Base::size() != count);
			return n;
		}
		// the same for a key that is likely above every key; last as for
		// Tree::append_rising_proc
		Node *find_or_append_rising(const Key &key,int &made,Node *&last) {
			int count = Base::size();
			Node *n = Base::append_rising_proc(key,last);
			made = (Base::size() != count);
			return n;
		}
};

#endif /* __VELMORA_MAP_H__ */
