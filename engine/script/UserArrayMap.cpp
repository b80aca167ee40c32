/* UserArrayIntMap: chunks of int keys and their values in ascending order.
 */

#include <new>

#include "base/Memory.h"
#include "script/UserArrayMap.h"

namespace {
	
	// values move between slots by their bytes: no reference is taken or
	// given back, and nothing points at a stored value across the move
	inline void move_values(Variable *dest,const Variable *src,int num) {
		if(num > 0) memmove((void*)dest,(const void*)src,sizeof(Variable) * num);
	}
	
	inline void move_keys(int *dest,const int *src,int num) {
		if(num > 0) memmove(dest,src,sizeof(int) * num);
	}
}

/*
 */
UserArrayIntMap::UserArrayIntMap() : count(0), finger_chunk(0), finger_position(0), num_chunks(0), capacity(0), firsts(NULL), chunks(NULL) {
	
}

UserArrayIntMap::~UserArrayIntMap() {
	clear();
	Memory::deallocate(firsts);
	Memory::deallocate(chunks);
}

/*
 */
UserArrayIntMap::Chunk *UserArrayIntMap::new_chunk() {
	Chunk *chunk = (Chunk*)Memory::allocate(sizeof(Chunk));
	chunk->num = 0;
	return chunk;
}

void UserArrayIntMap::free_chunk(Chunk *chunk) {
	Memory::deallocate(chunk);
}

void UserArrayIntMap::insert_chunk(int index,Chunk *chunk) {
	if(num_chunks == capacity) {
		int size = (capacity < 4) ? 4 : capacity * 2;
		int *f = (int*)Memory::allocate(sizeof(int) * size);
		Chunk **c = (Chunk**)Memory::allocate(sizeof(Chunk*) * size);
		if(num_chunks) {
			memcpy(f,firsts,sizeof(int) * num_chunks);
			memcpy(c,chunks,sizeof(Chunk*) * num_chunks);
		}
		Memory::deallocate(firsts);
		Memory::deallocate(chunks);
		firsts = f;
		chunks = c;
		capacity = size;
	}
	move_keys(firsts + index + 1,firsts + index,num_chunks - index);
	memmove(chunks + index + 1,chunks + index,sizeof(Chunk*) * (num_chunks - index));
	chunks[index] = chunk;
	firsts[index] = (chunk->num) ? chunk->keys[0] : 0;
	num_chunks++;
}

void UserArrayIntMap::remove_chunk(int index) {
	move_keys(firsts + index,firsts + index + 1,num_chunks - index - 1);
	memmove(chunks + index,chunks + index + 1,sizeof(Chunk*) * (num_chunks - index - 1));
	num_chunks--;
}

/******************************************************************************\
*
* Changes
*
\******************************************************************************/

/* The search behind find: the chunk by its first key, then the position.
 */
Variable *UserArrayIntMap::find_far(int key) const {
	if(num_chunks == 0) return NULL;
	int ci = find_chunk(key);
	Chunk *chunk = chunks[ci];
	int i = find_position(chunk,key);
	if(i >= chunk->num || chunk->keys[i] != key) return NULL;
	finger_chunk = ci;
	finger_position = i;
	return &chunk->values()[i];
}

/* The rest of findOrAppend. A full chunk splits in halves, except at either
 * end of the map: keys that keep arriving in ascending (or descending) order
 * fill whole chunks.
 */
Variable *UserArrayIntMap::find_or_append_far(int key,int &made) {
	made = 0;
	if(num_chunks == 0) insert_chunk(0,new_chunk());
	int ci = num_chunks - 1;
	Chunk *chunk = chunks[ci];
	int i = chunk->num;
	// a key past the last one, the way maps are mostly filled, needs no search
	if(i == 0 || chunk->keys[i - 1] >= key) {
		ci = find_chunk(key);
		chunk = chunks[ci];
		i = find_position(chunk,key);
		if(i < chunk->num && chunk->keys[i] == key) {
			finger_chunk = ci;
			finger_position = i;
			return &chunk->values()[i];
		}
	}
	made = 1;
	if(chunk->num == CHUNK) {
		if(i == CHUNK && ci == num_chunks - 1) {
			chunk = new_chunk();
			insert_chunk(++ci,chunk);
			i = 0;
		} else if(i == 0 && ci == 0) {
			chunk = new_chunk();
			insert_chunk(0,chunk);
		} else {
			const int half = CHUNK / 2;
			Chunk *upper = new_chunk();
			move_keys(upper->keys,chunk->keys + half,CHUNK - half);
			move_values(upper->values(),chunk->values() + half,CHUNK - half);
			upper->num = CHUNK - half;
			chunk->num = half;
			insert_chunk(ci + 1,upper);
			if(i > half) {
				chunk = upper;
				ci++;
				i -= half;
			}
		}
	}
	Variable *values = chunk->values();
	move_keys(chunk->keys + i + 1,chunk->keys + i,chunk->num - i);
	move_values(values + i + 1,values + i,chunk->num - i);
	chunk->keys[i] = key;
	new(values + i) Variable();
	chunk->num++;
	count++;
	if(i == 0) firsts[ci] = key;
	finger_chunk = ci;
	finger_position = i;
	return values + i;
}

/* The removed value is taken out of its slot before it is destroyed, so the
 * map is whole while its object reference is given back. A chunk that runs
 * low joins a neighbour when both fit in one.
 */
int UserArrayIntMap::remove(int key) {
	if(num_chunks == 0) return 0;
	int ci = find_chunk(key);
	Chunk *chunk = chunks[ci];
	int i = find_position(chunk,key);
	if(i >= chunk->num || chunk->keys[i] != key) return 0;
	alignas(Variable) unsigned char removed[sizeof(Variable)];
	Variable *values = chunk->values();
	move_values((Variable*)removed,values + i,1);
	move_keys(chunk->keys + i,chunk->keys + i + 1,chunk->num - i - 1);
	move_values(values + i,values + i + 1,chunk->num - i - 1);
	chunk->num--;
	count--;
	if(chunk->num == 0) {
		remove_chunk(ci);
		free_chunk(chunk);
	} else {
		if(i == 0) firsts[ci] = chunk->keys[0];
		if(chunk->num < CHUNK / 4) {
			Chunk *left = (ci > 0) ? chunks[ci - 1] : NULL;
			Chunk *right = (ci + 1 < num_chunks) ? chunks[ci + 1] : NULL;
			if(left && left->num + chunk->num <= CHUNK) {
				move_keys(left->keys + left->num,chunk->keys,chunk->num);
				move_values(left->values() + left->num,values,chunk->num);
				left->num += chunk->num;
				remove_chunk(ci);
				free_chunk(chunk);
			} else if(right && right->num + chunk->num <= CHUNK) {
				move_keys(chunk->keys + chunk->num,right->keys,right->num);
				move_values(values + chunk->num,right->values(),right->num);
				chunk->num += right->num;
				remove_chunk(ci + 1);
				free_chunk(right);
			}
		}
	}
	((Variable*)removed)->~Variable();
	return 1;
}

/* Each chunk leaves the map before its values are destroyed.
 */
void UserArrayIntMap::clear() {
	while(num_chunks > 0) {
		Chunk *chunk = chunks[--num_chunks];
		count -= chunk->num;
		Variable *values = chunk->values();
		for(int i = 0; i < chunk->num; i++) values[i].~Variable();
		free_chunk(chunk);
	}
	count = 0;
}

/*
 */
void UserArrayIntMap::copy(const UserArrayIntMap &map) {
	if(&map == this) return;
	clear();
	for(int c = 0; c < map.num_chunks; c++) {
		const Chunk *src = map.chunks[c];
		Chunk *chunk = new_chunk();
		memcpy(chunk->keys,src->keys,sizeof(int) * src->num);
		Variable *values = chunk->values();
		Variable *src_values = const_cast<Chunk*>(src)->values();
		for(int i = 0; i < src->num; i++) new(values + i) Variable(src_values[i]);
		chunk->num = src->num;
		insert_chunk(num_chunks,chunk);
		count += chunk->num;
	}
}

void UserArrayIntMap::swap(UserArrayIntMap &map) {
	char tmp[sizeof(UserArrayIntMap)];
	memcpy(tmp,(void*)this,sizeof(tmp));
	memcpy((void*)this,(void*)&map,sizeof(tmp));
	memcpy((void*)&map,tmp,sizeof(tmp));
}

/******************************************************************************\
*
* Walks
*
\******************************************************************************/

/*
 */
Variable *UserArrayIntMap::next(int key,int &next_key) const {
	if(num_chunks == 0) return NULL;
	int ci = find_chunk(key);
	Chunk *chunk = chunks[ci];
	int i = find_position(chunk,key);
	if(i < chunk->num && chunk->keys[i] == key) i++;
	if(i >= chunk->num) {
		if(++ci >= num_chunks) return NULL;
		chunk = chunks[ci];
		i = 0;
	}
	next_key = chunk->keys[i];
	return &chunk->values()[i];
}

Variable *UserArrayIntMap::at(int index,int &key) const {
	if(index < 0 || index >= count) return NULL;
	for(int c = 0; c < num_chunks; c++) {
		Chunk *chunk = chunks[c];
		if(index < chunk->num) {
			key = chunk->keys[index];
			return &chunk->values()[index];
		}
		index -= chunk->num;
	}
	return NULL;
}

int UserArrayIntMap::position(int key) const {
	if(num_chunks == 0) return -1;
	int ci = find_chunk(key);
	const Chunk *chunk = chunks[ci];
	int i = find_position(chunk,key);
	if(i >= chunk->num || chunk->keys[i] != key) return -1;
	for(int c = 0; c < ci; c++) i += chunks[c]->num;
	return i;
}
