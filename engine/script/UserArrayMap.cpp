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
	
	/* The dense form's bounds, as shares of the keys present in its span: a
	 * chunk map turns dense with at least a quarter, grows dense to at most
	 * a sixth, and goes back to chunks below a twelfth. A span never passes
	 * MAX_SPAN slots.
	 */
	const long long TO_DENSE = 4;
	const long long GROW_LIMIT = 6;
	const long long TO_CHUNKS = 12;
	const long long MAX_SPAN = 1 << 24;
	
	/* The plain form's bounds, by the same measure: at a sixteenth of its
	 * span filled, a slot of 4 bytes and the bit per key cost about what the
	 * chunks spend per key.
	 */
	const long long TO_PLAIN = 16;
	const long long GROW_LIMIT_PLAIN = 24;
	const long long TO_CHUNKS_PLAIN = 48;
	
	inline long long round_span(long long num) {
		return (num + 63) & ~63ll;
	}
	
	// a map that has just left the dense form asks again after a quarter
	// more keys: the cost of a change of form is spread over the inserts
	// that led to it (the check itself costs little, and runs every CHUNK
	// inserts otherwise)
	inline int check_after(int count) {
		int step = count / 4;
		return count + ((step < UserArrayIntMap::CHUNK) ? (int)UserArrayIntMap::CHUNK : step);
	}
}

/*
 */
UserArrayIntMap::UserArrayIntMap() : count(0), finger_chunk(0), finger_position(0), num_chunks(0), capacity(0), firsts(nullptr), chunks(nullptr),
	next_check(CHUNK), in_order(0), out_of_order(0), plain_check(CHUNK), dense(0), span(0), slots(nullptr), plain(0), ivals(nullptr), bits(nullptr),
	ranks(nullptr), ranks_valid(0) {
	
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
	if(num_chunks == 0) return nullptr;
	int ci = find_chunk(key);
	Chunk *chunk = chunks[ci];
	int i = find_position(chunk,key);
	if(i >= chunk->num || chunk->keys[i] != key) return nullptr;
	finger_chunk = ci;
	finger_position = i;
	return &chunk->values()[i];
}

/* The rest of findOrAppend. A full chunk splits in halves, except at either
 * end of the map: keys that keep arriving in ascending (or descending) order
 * fill whole chunks.
 */
Variable *UserArrayIntMap::chunks_find_or_append(int key,int &made) {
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

/* findOrAppend past the chunks' fast paths: the dense form, which may meet
 * a key outside its span; a chunk map inserts and, grown enough, may turn
 * dense.
 */
Variable *UserArrayIntMap::find_or_append_far(int key,int &made) {
	if(plain) unplain();
	if(dense) {
		if(VELMORA_LIKELY((unsigned int)key < (unsigned int)span)) {
			made = 0;
			if(has_bit(key)) return slots + key;
			return dense_add(key,made);
		}
		long long grow = grow_span(key,GROW_LIMIT);
		if(grow > 0) {
			grow_dense((int)grow);
			return dense_add(key,made);
		}
		to_chunks();
	}
	Variable *value = chunks_find_or_append(key,made);
	if(made) {
		out_of_order++;
		if(count >= next_check && grown()) return slots + key;
	}
	return value;
}

/* A dense map grows by half at least, to no more than limit slots per key
 * present; it needs room for a quarter more keys at least, or growth would
 * not be amortised.
 */
long long UserArrayIntMap::grow_span(int key,long long limit) const {
	if(key < 0) return 0;
	long long want = round_span((long long)key + 1);
	long long most = round_span(limit * ((long long)count + 1));
	long long grow = (long long)span * 2;
	if(grow < want + want / 2) grow = want + want / 2;
	if(grow > most) grow = most;
	grow = round_span(grow);
	if(grow > MAX_SPAN) grow = MAX_SPAN;
	return (grow >= want + want / 4) ? grow : 0;
}

void UserArrayIntMap::grow_dense(int new_span) {
	int words = span / 64;
	int new_words = new_span / 64;
	unsigned long long *b = (unsigned long long*)Memory::allocate((unsigned int)(sizeof(unsigned long long) * new_words));
	int *r = (int*)Memory::allocate((unsigned int)(sizeof(int) * new_words));
	memcpy(b,bits,sizeof(unsigned long long) * words);
	memset(b + words,0,sizeof(unsigned long long) * (new_words - words));
	// only the values present are moved
	if(plain) {
		int *v = (int*)Memory::allocate((unsigned int)(sizeof(int) * (size_t)new_span));
		each_key(bits,words,[&](int k) { v[k] = ivals[k]; });
		Memory::deallocate(ivals);
		ivals = v;
	} else {
		Variable *s = (Variable*)Memory::allocate((unsigned int)(sizeof(Variable) * (size_t)new_span));
		each_key(bits,words,[&](int k) { move_values(s + k,slots + k,1); });
		Memory::deallocate(slots);
		slots = s;
	}
	if(ranks_valid > 0) memcpy(r,ranks,sizeof(int) * ranks_valid);
	Memory::deallocate(bits);
	Memory::deallocate(ranks);
	bits = b;
	ranks = r;
	span = new_span;
}

/* storeInt past its fast path. The plain form grows for a key past its span;
 * a negative or far key needs the chunks (0). Another map turns plain when
 * its values are all ints and dense enough for the plain form; a map of
 * other values asks again only after a quarter more keys, so the scans of
 * its values stay a small share of its inserts.
 */
int UserArrayIntMap::store_int_far(int key,int value) {
	if(plain) {
		long long grow = grow_span(key,GROW_LIMIT_PLAIN);
		if(grow == 0) return 0;
		grow_dense((int)grow);
		return storeInt(key,value);
	}
	plain_check = count + CHUNK;
	int all_ints = 1;
	if(dense) {
		each_key(bits,span / 64,[&](int k) { all_ints &= (slots[k].getType() == VARIABLE_INT); });
		if(all_ints == 0) {
			plain_check = check_after(count);
			return 0;
		}
		int *v = (int*)Memory::allocate((unsigned int)(sizeof(int) * (size_t)span));
		each_key(bits,span / 64,[&](int k) {
			v[k] = slots[k].getInt();
			slots[k].~Variable();
		});
		Memory::deallocate(slots);
		slots = nullptr;
		ivals = v;
		plain = 1;
		return storeInt(key,value);
	}
	if(num_chunks == 0) return 0;
	int low = chunks[0]->keys[0];
	const Chunk *last = chunks[num_chunks - 1];
	long long high = (long long)last->keys[last->num - 1] + 1;
	if(low < 0 || high > MAX_SPAN || high > TO_PLAIN * count) return 0;
	for(int c = 0; c < num_chunks && all_ints; c++) {
		Chunk *chunk = chunks[c];
		Variable *values = chunk->values();
		for(int i = 0; i < chunk->num; i++) all_ints &= (values[i].getType() == VARIABLE_INT);
	}
	if(all_ints == 0) {
		plain_check = check_after(count);
		return 0;
	}
	to_dense((int)round_span(high),1);
	return storeInt(key,value);
}

/* Reads that need a value's Variable get them all: the map becomes dense
 * Variables or, when sparse for them, chunks. It asks again to turn plain
 * only after a quarter more keys, so a map read this way between stores of
 * ints does not change form at each.
 */
void UserArrayIntMap::unplain() const {
	UserArrayIntMap *self = const_cast<UserArrayIntMap*>(this);
	self->plain_check = check_after(count);
	if(span > 64 && TO_CHUNKS * (long long)count < span) {
		self->to_chunks();
		return;
	}
	Variable *s = (Variable*)Memory::allocate((unsigned int)(sizeof(Variable) * (size_t)span));
	each_key(bits,span / 64,[&](int k) { new(s + k) Variable(ivals[k]); });
	Memory::deallocate(ivals);
	self->ivals = nullptr;
	self->slots = s;
	self->plain = 0;
}

Variable *UserArrayIntMap::dense_add(int key,int &made) {
	add_bit(key);
	made = 1;
	return new(slots + key) Variable();
}

/* Keys all in [0, N) with at least a quarter of N present, most of them
 * inserted out of order since the last check, turn the map dense.
 */
int UserArrayIntMap::grown() {
	next_check = count + CHUNK;
	int ordered = (in_order >= out_of_order);
	in_order = 0;
	out_of_order = 0;
	if(ordered || num_chunks == 0 || count == 0) return 0;
	int low = chunks[0]->keys[0];
	const Chunk *last = chunks[num_chunks - 1];
	long long high = (long long)last->keys[last->num - 1] + 1;
	if(low < 0 || high > MAX_SPAN || high > TO_DENSE * count) return 0;
	to_dense((int)round_span(high),0);
	return 1;
}

void UserArrayIntMap::to_dense(int new_span,int plain_form) {
	int words = new_span / 64;
	Variable *s = nullptr;
	int *v = nullptr;
	if(plain_form) v = (int*)Memory::allocate((unsigned int)(sizeof(int) * (size_t)new_span));
	else s = (Variable*)Memory::allocate((unsigned int)(sizeof(Variable) * (size_t)new_span));
	unsigned long long *b = (unsigned long long*)Memory::allocate((unsigned int)(sizeof(unsigned long long) * words));
	int *r = (int*)Memory::allocate((unsigned int)(sizeof(int) * words));
	memset(b,0,sizeof(unsigned long long) * words);
	for(int c = 0; c < num_chunks; c++) {
		Chunk *chunk = chunks[c];
		Variable *values = chunk->values();
		for(int i = 0; i < chunk->num; i++) {
			int key = chunk->keys[i];
			b[key >> 6] |= 1ull << (key & 63);
			if(plain_form) {
				v[key] = values[i].getInt();
				values[i].~Variable();
			} else {
				move_values(s + key,values + i,1);
			}
		}
		free_chunk(chunk);
	}
	num_chunks = 0;
	capacity = 0;
	Memory::deallocate(firsts);
	Memory::deallocate(chunks);
	firsts = nullptr;
	chunks = nullptr;
	finger_chunk = 0;
	finger_position = 0;
	slots = s;
	ivals = v;
	plain = plain_form;
	bits = b;
	ranks = r;
	ranks_valid = 0;
	span = new_span;
	dense = 1;
}

/* Chunks are filled to three quarters, so inserts between the keys do not
 * split every chunk at once.
 */
void UserArrayIntMap::to_chunks() {
	Variable *s = slots;
	int *v = ivals;
	unsigned long long *b = bits;
	int words = span / 64;
	const int fill = CHUNK * 3 / 4;
	Chunk *chunk = nullptr;
	dense = 0;
	span = 0;
	each_key(b,words,[&](int key) {
		if(chunk == nullptr || chunk->num == fill) {
			if(chunk) insert_chunk(num_chunks,chunk);
			chunk = new_chunk();
		}
		chunk->keys[chunk->num] = key;
		if(v) new(chunk->values() + chunk->num) Variable(v[key]);
		else move_values(chunk->values() + chunk->num,s + key,1);
		chunk->num++;
	});
	if(chunk) insert_chunk(num_chunks,chunk);
	Memory::deallocate(s);
	Memory::deallocate(v);
	Memory::deallocate(b);
	Memory::deallocate(ranks);
	plain = 0;
	ivals = nullptr;
	slots = nullptr;
	bits = nullptr;
	ranks = nullptr;
	ranks_valid = 0;
	finger_chunk = 0;
	finger_position = 0;
	next_check = check_after(count);
	in_order = 0;
	out_of_order = 0;
}

int UserArrayIntMap::rank(int w) const {
	int v = ranks_valid;
	if(v <= w) {
		if(v == 0) ranks[v++] = 0;
		for(; v <= w; v++) ranks[v] = ranks[v - 1] + __builtin_popcountll(bits[v - 1]);
		ranks_valid = v;
	}
	return ranks[w];
}

/* The removed value is taken out of its slot before it is destroyed, so the
 * map is whole while its object reference is given back. A chunk that runs
 * low joins a neighbour when both fit in one.
 */
int UserArrayIntMap::remove(int key) {
	if(dense) {
		if((unsigned int)key >= (unsigned int)span || has_bit(key) == 0) return 0;
		if(plain) {
			remove_bit(key);
			if(span > 64 && TO_CHUNKS_PLAIN * count < span) to_chunks();
			return 1;
		}
		alignas(Variable) unsigned char removed[sizeof(Variable)];
		move_values((Variable*)removed,slots + key,1);
		remove_bit(key);
		if(span > 64 && TO_CHUNKS * count < span) to_chunks();
		((Variable*)removed)->~Variable();
		return 1;
	}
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
			Chunk *left = (ci > 0) ? chunks[ci - 1] : nullptr;
			Chunk *right = (ci + 1 < num_chunks) ? chunks[ci + 1] : nullptr;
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
	next_check = CHUNK;
	plain_check = CHUNK;
	in_order = 0;
	out_of_order = 0;
	if(dense) {
		// the map is empty before any destructor runs
		Variable *s = slots;
		unsigned long long *b = bits;
		int words = span / 64;
		Memory::deallocate(ranks);
		Memory::deallocate(ivals);
		dense = 0;
		span = 0;
		slots = nullptr;
		plain = 0;
		ivals = nullptr;
		bits = nullptr;
		ranks = nullptr;
		ranks_valid = 0;
		count = 0;
		if(s) each_key(b,words,[&](int key) { s[key].~Variable(); });
		Memory::deallocate(s);
		Memory::deallocate(b);
		return;
	}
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
	if(map.dense) {
		int words = map.span / 64;
		Variable *s = (map.plain) ? nullptr : (Variable*)Memory::allocate((unsigned int)(sizeof(Variable) * (size_t)map.span));
		unsigned long long *b = (unsigned long long*)Memory::allocate((unsigned int)(sizeof(unsigned long long) * words));
		int *r = (int*)Memory::allocate((unsigned int)(sizeof(int) * words));
		memcpy(b,map.bits,sizeof(unsigned long long) * words);
		if(map.plain) {
			int *v = (int*)Memory::allocate((unsigned int)(sizeof(int) * (size_t)map.span));
			each_key(b,words,[&](int key) { v[key] = map.ivals[key]; });
			ivals = v;
			plain = 1;
		} else {
			each_key(b,words,[&](int key) { new(s + key) Variable(map.slots[key]); });
			slots = s;
		}
		bits = b;
		ranks = r;
		ranks_valid = 0;
		span = map.span;
		count = map.count;
		dense = 1;
		return;
	}
	next_check = map.next_check;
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
	if(plain) unplain();
	if(dense) {
		long long start = (key < 0) ? 0 : (long long)key + 1;
		if(start >= span) return nullptr;
		int w = (int)(start >> 6);
		unsigned long long word = bits[w] & (~0ull << (start & 63));
		int words = span / 64;
		while(word == 0) {
			if(++w >= words) return nullptr;
			word = bits[w];
		}
		next_key = w * 64 + __builtin_ctzll(word);
		return slots + next_key;
	}
	if(num_chunks == 0) return nullptr;
	int ci = find_chunk(key);
	Chunk *chunk = chunks[ci];
	int i = find_position(chunk,key);
	if(i < chunk->num && chunk->keys[i] == key) i++;
	if(i >= chunk->num) {
		if(++ci >= num_chunks) return nullptr;
		chunk = chunks[ci];
		i = 0;
	}
	next_key = chunk->keys[i];
	return &chunk->values()[i];
}

Variable *UserArrayIntMap::at(int index,int &key) const {
	if(index < 0 || index >= count) return nullptr;
	if(plain) unplain();
	if(dense) {
		// the last word with fewer keys below it than index + 1
		int low = 0,high = span / 64 - 1;
		rank(high);
		while(low < high) {
			int mid = (low + high + 1) >> 1;
			if(ranks[mid] <= index) low = mid;
			else high = mid - 1;
		}
		unsigned long long word = bits[low];
		for(int skip = index - ranks[low]; skip > 0; skip--) word &= word - 1;
		key = low * 64 + __builtin_ctzll(word);
		return slots + key;
	}
	for(int c = 0; c < num_chunks; c++) {
		Chunk *chunk = chunks[c];
		if(index < chunk->num) {
			key = chunk->keys[index];
			return &chunk->values()[index];
		}
		index -= chunk->num;
	}
	return nullptr;
}

int UserArrayIntMap::position(int key) const {
	if(dense) {
		if((unsigned int)key >= (unsigned int)span || has_bit(key) == 0) return -1;
		int w = key >> 6;
		return rank(w) + __builtin_popcountll(bits[w] & ((1ull << (key & 63)) - 1));
	}
	if(num_chunks == 0) return -1;
	int ci = find_chunk(key);
	const Chunk *chunk = chunks[ci];
	int i = find_position(chunk,key);
	if(i >= chunk->num || chunk->keys[i] != key) return -1;
	for(int c = 0; c < ci; c++) i += chunks[c]->num;
	return i;
}
