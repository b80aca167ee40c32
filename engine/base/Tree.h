/* Tree: the engine's ordered associative container, an AVL tree with parent
 * links so that in-order iteration needs no stack.
 *
 * Node derives from Data (MapData for Map, SetData for Set), so a map node is
 * laid out as data, parent, left, right, balance, key. Keys are compared only
 * with <, and with == for lookups by a probe of another type.
 * Nodes store balance factors, not heights: updates walk back up the parent
 * links only as far as a subtree's height changes.
 */

#ifndef __VELMORA_TREE_H__
#define __VELMORA_TREE_H__

#include <stdint.h>

#include "base/Base.h"

/*
 */
template <class Key,class Data> class Tree {
	public:
		
		class Node : public Data {
			public:
				Node(const Key &k) : parent(nullptr), left(nullptr), right(nullptr), balance(0), key(k) { }
				Node(const Node &n) : Data(n), parent(nullptr), left(nullptr), right(nullptr), balance(n.balance), key(n.key) { }
				~Node() {
					delete left;
					delete right;
				}
				
				Node *parent;
				Node *left;
				Node *right;
				int balance;
				Key key;
				
			private:
				Node &operator=(const Node&) = delete;
		};
		
		class Iterator {
			public:
				Iterator() : node(nullptr) { }
				Iterator(Node *n) : node(n) { }
				
				Node &operator*() const { return *node; }
				Node *operator->() const { return node; }
				Node *get() const { return node; }
				
				Iterator &operator++() { next(); return *this; }
				Iterator operator++(int) { Iterator it = *this; next(); return it; }
				
				int operator==(const Iterator &it) const { return node == it.node; }
				int operator!=(const Iterator &it) const { return node != it.node; }
				
			private:
				void next() {
					if(node->right) {
						node = node->right;
						while(node->left) node = node->left;
					} else {
						while(node->parent && node == node->parent->right) node = node->parent;
						node = node->parent;
					}
				}
				
				Node *node;
		};
		
		Tree() : count(0), root(nullptr) { }
		Tree(const Tree &t) : count(0), root(nullptr) { copy_proc(root,nullptr,t.root); }
		~Tree() { clear(); }
		
		Tree &operator=(const Tree &t) {
			if(this == &t) return *this;
			clear();
			copy_proc(root,nullptr,t.root);
			return *this;
		}
		
		inline int size() const { return count; }
		inline int empty() const { return count == 0; }
		inline Node *getRoot() const { return root; }
		
		Iterator begin() const {
			Node *n = root;
			if(n) while(n->left) n = n->left;
			return Iterator(n);
		}
		inline Iterator end() const { return Iterator(); }
		
		// the node of the largest key, null when empty
		Node *last() const {
			Node *n = root;
			if(n) while(n->right) n = n->right;
			return n;
		}
		
		// one < per level down to a leaf, then one == on the last node not above the key
		template <class K> Iterator find(const K &key) const {
			Node *n = root;
			Node *candidate = nullptr;
			while(n) {
				prefetch_childs(n);
				if(key < n->key) {
					n = n->left;
				} else {
					candidate = n;
					n = n->right;
				}
			}
			if(candidate && candidate->key == key) return Iterator(candidate);
			return Iterator();
		}
		
		void remove(const Key &key) {
			Node *n = remove_proc(key);
			if(n) free_node(n);
		}
		void remove(const Iterator &it) {
			Node *n = it.get();
			if(n == nullptr) return;
			free_node(remove_node(n));
		}
		
		void clear() {
			delete root;
			root = nullptr;
			count = 0;
		}
		
	protected:
		
		/* A descent in a large tree waits on a cache miss per level: both
		 * children are fetched while the key is compared, so that the next
		 * level's miss overlaps this level's compare. A null child makes a
		 * prefetch of a low address, which never faults.
		 */
		static inline void prefetch_childs(const Node *n) {
			// a node that straddles two lines keeps its key in the second; the
			// end is reached by integer arithmetic since a child may be null
			__builtin_prefetch(n->left);
			__builtin_prefetch(n->right);
			__builtin_prefetch((const void*)((uintptr_t)n->left + sizeof(Node) - 1));
			__builtin_prefetch((const void*)((uintptr_t)n->right + sizeof(Node) - 1));
		}
		
		// the link that holds a node: its parent's left or right, or the root
		inline Node *&link_of(Node *n) {
			Node *parent = n->parent;
			if(parent == nullptr) return root;
			return (parent->left == n) ? parent->left : parent->right;
		}
		
		/* Insertion returns the node that holds the key, new or existing. The
		 * descent takes one < per level; a new leaf then raises the balance of its
		 * ancestors until one of them evens out or a rotation restores the height.
		 */
		Node *append_proc(const Key &key) {
			Node *parent = nullptr;
			Node *candidate = nullptr;
			Node *n = root;
			int left = 0;
			while(n) {
				parent = n;
				prefetch_childs(n);
				left = (key < n->key);
				if(left) {
					n = n->left;
				} else {
					candidate = n;
					n = n->right;
				}
			}
			if(candidate && !(candidate->key < key)) return candidate;
			return link_leaf(parent,left,key);
		}
		
		/* Insertion of a key that is likely above every key (ids drawn from a
		 * rising counter): such a key goes right of the last node, where the
		 * descent would put it, with no compares on the way and no prefetches
		 * of subtrees it never enters. Any other key takes the descent. The
		 * caller keeps last: null, or the node of the largest key, which it
		 * clears whenever it takes a key out (a removal may free another node
		 * than the key's); it then stays the last node through insertions.
		 */
		Node *append_rising_proc(const Key &key,Node *&last) {
			Node *n = (last) ? last : Tree::last();
			if(n == nullptr || n->key < key) return last = link_leaf(n,0,key);
			last = n;
			return append_proc(key);
		}
		
		// a new leaf for the key under parent (the root when null)
		Node *link_leaf(Node *parent,int left,const Key &key) {
			count++;
			Node *node = new Node(key);
			node->parent = parent;
			if(parent == nullptr) root = node;
			else if(left) parent->left = node;
			else parent->right = node;
			Node *child = node;
			while(parent) {
				parent->balance += (parent->left == child) ? -1 : 1;
				if(parent->balance == 0) break;
				Node *&link = link_of(parent);
				// a rotation after an insertion always restores the subtree's old height
				if(balance(link)) break;
				child = parent;
				parent = parent->parent;
			}
			return node;
		}
		
		// rotates a subtree whose balance reached 2 or -2; returns whether its height dropped
		static int balance(Node *&link) {
			Node *n = link;
			if(n->balance < -1) {
				Node *c = n->left;
				if(c->balance != 1) {
					int cb = c->balance;
					link = c;
					c->parent = n->parent;
					n->left = c->right;
					if(n->left) n->left->parent = n;
					c->right = n;
					n->parent = c;
					c->balance = cb + 1;
					n->balance = -cb - 1;
					return (cb == -1);
				}
				Node *g = c->right;
				link = g;
				g->parent = n->parent;
				c->right = g->left;
				if(c->right) c->right->parent = c;
				n->left = g->right;
				if(n->left) n->left->parent = n;
				g->left = c;
				c->parent = g;
				g->right = n;
				n->parent = g;
				c->balance = (g->balance > 0) ? -g->balance : 0;
				n->balance = (g->balance < 0) ? -g->balance : 0;
				g->balance = 0;
				return 1;
			}
			if(n->balance > 1) {
				Node *c = n->right;
				if(c->balance != -1) {
					int cb = c->balance;
					link = c;
					c->parent = n->parent;
					n->right = c->left;
					if(n->right) n->right->parent = n;
					c->left = n;
					n->parent = c;
					c->balance = cb - 1;
					n->balance = 1 - cb;
					return (cb == 1);
				}
				Node *g = c->left;
				link = g;
				g->parent = n->parent;
				c->left = g->right;
				if(c->left) c->left->parent = c;
				n->right = g->left;
				if(n->right) n->right->parent = n;
				g->left = n;
				n->parent = g;
				g->right = c;
				c->parent = g;
				n->balance = (g->balance > 0) ? -g->balance : 0;
				c->balance = (g->balance < 0) ? -g->balance : 0;
				g->balance = 0;
				return 1;
			}
			return 0;
		}
		
		/* Removal: a node with two children takes over the key and data of its
		 * in-order successor, whose node is the one unlinked and freed. Going up
		 * from the unlinked place, each ancestor whose subtree lost height is
		 * rebalanced; the walk stops where the height stays.
		 */
		Node *remove_proc(const Key &key) {
			Node *n = root;
			Node *candidate = nullptr;
			while(n) {
				prefetch_childs(n);
				if(key < n->key) {
					n = n->left;
				} else {
					candidate = n;
					n = n->right;
				}
			}
			if(candidate == nullptr || candidate->key < key) return nullptr;
			return remove_node(candidate);
		}
		
		// returns the node to be freed, unlinked from the tree
		Node *remove_node(Node *n) {
			count--;
			if(n->left && n->right) {
				Node *m = n->right;
				while(m->left) m = m->left;
				n->key = m->key;
				static_cast<Data&>(*n) = static_cast<const Data&>(*m);
				n = m;
			}
			Node *child = (n->left) ? n->left : n->right;
			Node *parent = n->parent;
			int from_left = (parent && parent->left == n);
			link_of(n) = child;
			if(child) child->parent = parent;
			while(parent) {
				Node *grand = parent->parent;
				int parent_left = (grand && grand->left == parent);
				parent->balance += from_left ? 1 : -1;
				if(parent->balance != 0) {
					Node *&link = link_of(parent);
					// a balance of one means the height stayed; a rotation may keep it as well
					if(balance(link) == 0) break;
				}
				from_left = parent_left;
				parent = grand;
			}
			return n;
		}
		
		// duplicates a subtree with exactly the source's shape
		void copy_proc(Node *&link,Node *parent,const Node *src) {
			Node **dest = &link;
			while(src) {
				count++;
				Node *n = new Node(*src);
				n->parent = parent;
				*dest = n;
				copy_proc(n->left,n,src->left);
				parent = n;
				dest = &n->right;
				src = src->right;
			}
		}
		
		static void free_node(Node *n) {
			n->left = nullptr;
			n->right = nullptr;
			delete n;
		}
		
		int count;
		Node *root;
};

#endif /* __VELMORA_TREE_H__ */
