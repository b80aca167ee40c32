/* XmlArena: the storage of a document read from text.
 *
 * The reader takes the elements, their argument and child lists and their
 * names and values from a few large blocks instead of one allocation each,
 * and a tree read this way is freed without a release per token. An element
 * made here whose parent is not of the same arena (the top of a tree read,
 * one taken out of it) holds the arena, and so does the reader while it
 * runs: the last one to go frees it. Strings and lists point into the arena
 * without owning it (a String that is not dynamic, a Vector that is not
 * owned): a change that outgrows them moves them to storage of their own, as
 * usual, and marks the element changed up to the top; a subtree that was
 * never changed is let go with its reference, without a destructor per
 * element.
 *
 * Included by the Xml sources only.
 */

#ifndef __VELMORA_XML_ARENA_H__
#define __VELMORA_XML_ARENA_H__

#include <new>
#include <stdint.h>
#include <string.h>

#include "base/Memory.h"
#include "base/Xml.h"

/*
 */
class XmlArena {
	public:
		
		static XmlArena *create() {
			void *ptr = Memory::allocate(sizeof(XmlArena));
			return ::new(ptr) XmlArena();
		}
		
		inline void ref() { refs++; }
		inline void unref() {
			if(--refs == 0) destroy();
		}
		
		// 8-byte aligned room
		inline void *allocate(size_t size) {
			size_t skip = (size_t)(-(uintptr_t)pos & 7);
			if(__builtin_expect(skip + size > (size_t)(end - pos),0)) grow(size + 8);
			skip = (size_t)(-(uintptr_t)pos & 7);
			char *ret = pos + skip;
			pos = ret + size;
			return ret;
		}
		
		// room for a text of len bytes and its terminator
		inline char *allocateText(int len) {
			if(__builtin_expect((size_t)len + 1 > (size_t)(end - pos),0)) grow((size_t)len + 1);
			char *ret = pos;
			pos += len + 1;
			return ret;
		}
		
		// an element of this arena: the word before it names the arena; the
		// reader marks it and links it, which takes a reference when needed
		Xml *newElement() {
			void *ptr = allocate(sizeof(XmlArena*) + sizeof(Xml));
			*(XmlArena**)ptr = this;
			return ::new((char*)ptr + sizeof(XmlArena*)) Xml();
		}
		
		// the arena of an element made by Xml::operator new or newElement, or 0
		static inline XmlArena *&owner(void *element) {
			return ((XmlArena**)element)[-1];
		}
		
	private:
		
		struct Block {
			Block *next;
			size_t size;
		};
		
		enum {
			FIRST_BLOCK = 16 << 10,
			LAST_BLOCK = 2 << 20,
		};
		
		XmlArena() : blocks(nullptr), pos(nullptr), end(nullptr), next_size(FIRST_BLOCK), refs(0) { }
		
		void grow(size_t size) {
			size_t block_size = next_size;
			if(next_size < LAST_BLOCK) next_size *= 2;
			if(block_size < size + sizeof(Block)) block_size = size + sizeof(Block);
			if(block_size > 0xfffffff0u) block_size = 0xfffffff0u;
			Block *block = (Block*)Memory::allocate((unsigned int)block_size);
			block->next = blocks;
			block->size = block_size;
			blocks = block;
			pos = (char*)(block + 1);
			end = (char*)block + block_size;
		}
		
		void destroy() {
			Block *block = blocks;
			while(block) {
				Block *next = block->next;
				Memory::deallocate(block);
				block = next;
			}
			this->~XmlArena();
			Memory::deallocate(this);
		}
		
		Block *blocks;
		char *pos;
		char *end;
		size_t next_size;
		int refs;
};

/* The fields of String and Vector that let them point into an arena; a
 * pointer to a member of the base class taken in a derived class reaches
 * every object of the base.
 */
struct XmlStringFields : public String {
	static int String::*length_field() { return &XmlStringFields::length; }
	static unsigned int String::*capacity_field() { return &XmlStringFields::capacity; }
	static char *String::*data_field() { return &XmlStringFields::data; }
	
	static inline int isDynamic(const String &s) {
		return (s.*capacity_field() & (unsigned int)DYNAMIC_FLAG) != 0;
	}
	// a text shorter than this fits the string's own bytes
	enum { INLINE_SIZE = CAPACITY };
	static char (String::*stack_field())[CAPACITY] { return &XmlStringFields::stack_data; }
	static inline char *inlineText(String &s) { return s.*stack_field(); }
	// the string's own bytes hold len bytes and a terminator
	static inline void useInline(String &s,int len) {
		s.*length_field() = len;
		s.*capacity_field() = (unsigned int)CAPACITY;
		s.*data_field() = inlineText(s);
	}
	// the text must stay alive and hold len bytes and a terminator
	static inline void borrow(String &s,char *text,int len) {
		s.*length_field() = len;
		s.*capacity_field() = (unsigned int)len + 1;
		s.*data_field() = text;
	}
};

template <class T> struct XmlVectorFields : public Vector<T> {
	typedef Vector<T> Base;
	static int Base::*count_field() { return &XmlVectorFields::count; }
	static int Base::*capacity_field() { return &XmlVectorFields::capacity; }
	static T *Base::*data_field() { return &XmlVectorFields::data; }
	
	// capacity slots at data, constructed, not owned by the vector
	static inline void borrow(Base &v,T *data,int count,int capacity) {
		v.*count_field() = count;
		v.*capacity_field() = capacity;
		v.*data_field() = data;
	}
};

/* An argument list in an arena holds constructed slots that no vector
 * releases: a change moves it to a list of its own first, and the slots'
 * strings that went dynamic are released.
 */
inline void xml_release_borrowed_args(Vector<Xml::Argument> &args) {
	if(args.isOwned()) return;
	Xml::Argument *slots = args.get();
	for(int i = 0; i < args.getCapacity(); i++) {
		if(XmlStringFields::isDynamic(slots[i].name)) slots[i].name.destroy();
		if(XmlStringFields::isDynamic(slots[i].value)) slots[i].value.destroy();
	}
	XmlVectorFields<Xml::Argument>::borrow(args,nullptr,0,0);
}

inline void xml_own_args(Vector<Xml::Argument> &args) {
	if(args.isOwned() || args.getCapacity() == 0) return;
	Vector<Xml::Argument> copy;
	copy.allocate(args.size());
	for(int i = 0; i < args.size(); i++) copy.append(args[i]);
	xml_release_borrowed_args(args);
	args.allocate(copy.size());
	for(int i = 0; i < copy.size(); i++) args.append(copy[i]);
}

#endif /* __VELMORA_XML_ARENA_H__ */
