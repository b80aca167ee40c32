/* Velmora::ArrayVector and Velmora::ArrayMap: handles on script arrays.
 *
 * The handles edit the array's elements in place, as the script's own array
 * methods do. Indexes and the target are checked before anything changes:
 * a host's stray index would otherwise read or write past the elements.
 */

#include <new>
#include <string.h>

#include "base/Map.h"
#include "base/Memory.h"
#include "base/Vector.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "api/Array.h"

namespace Velmora {

typedef ::Vector< ::Variable,int> EngineVector;
typedef ::Map< ::Variable,::Variable> EngineMap;
typedef EngineMap::Node EngineNode;

/*
 */
struct ArrayVector::Data {
	EngineVector *vector;
};

struct ArrayMap::Data {
	EngineMap *map;
};

/* The records come from the engine allocator, as the values do.
 */
template <class T> static T *make_data(const T &src) {
	return new(::Memory::allocate(sizeof(T))) T(src);
}

template <class T> static void free_data(T *data) {
	data->~T();
	::Memory::deallocate(data,sizeof(T));
}

/* Moves a value between slots without copying it, so that no reference is
 * taken or given back on the way (the script's own array methods do the same).
 */
static inline void swap_values(::Variable &a,::Variable &b) {
	char tmp[sizeof(::Variable)];
	memcpy(tmp,(void*)&a,sizeof(::Variable));
	memcpy((void*)&a,(void*)&b,sizeof(::Variable));
	memcpy((void*)&b,tmp,sizeof(::Variable));
}

/******************************************************************************\
*
* ArrayVector
*
\******************************************************************************/

/*
 */
ArrayVector::ArrayVector() {
	Data d = { nullptr };
	data = make_data(d);
}

ArrayVector::ArrayVector(Vector< ::Variable,int> *vector) {
	Data d = { vector };
	data = make_data(d);
}

ArrayVector::ArrayVector(const ArrayVector &vector) {
	data = make_data(*vector.data);
}

ArrayVector::~ArrayVector() {
	free_data(data);
}

ArrayVector &ArrayVector::operator=(const ArrayVector &vector) {
	data->vector = vector.data->vector;
	return *this;
}

/*
 */
static EngineVector &get_vector(const EngineVector *vector,const char *name) {
	if(vector == nullptr) ::Interpreter::error("Velmora::ArrayVector::%s(): array is NULL\n",name);
	return *const_cast<EngineVector*>(vector);
}

// index must lie in [0, end)
static void check_index(int index,int end,const char *name) {
	if(index < 0 || index >= end) ::Interpreter::error("Velmora::ArrayVector::%s(): bad array index %d\n",name,index);
}

/*
 */
int ArrayVector::size() const {
	return get_vector(data->vector,"size").size();
}

void ArrayVector::clear() const {
	get_vector(data->vector,"clear").clear();
}

const Variable &ArrayVector::get(int index) const {
	EngineVector &vector = get_vector(data->vector,"get");
	check_index(index,vector.size(),"get");
	Variable &result = get_result();
	result.get_variable().set(vector[index]);
	return result;
}

void ArrayVector::set(int index,const Variable &value) const {
	EngineVector &vector = get_vector(data->vector,"set");
	check_index(index,vector.size(),"set");
	vector[index].set(value.get_variable());
}

void ArrayVector::append(const Variable &value) const {
	get_vector(data->vector,"append").append(value.get_variable());
}

void ArrayVector::append(int position,const Variable &value) const {
	EngineVector &vector = get_vector(data->vector,"append");
	int size = vector.size();
	check_index(position,size + 1,"append");
	vector.append(value.get_variable());
	// the new value moves down into its place, slot by slot
	for(int i = size; i > position; i--) swap_values(vector[i],vector[i - 1]);
}

void ArrayVector::remove(int index) const {
	EngineVector &vector = get_vector(data->vector,"remove");
	int size = vector.size();
	check_index(index,size,"remove");
	// the removed value goes to the end, where the storage keeps it
	for(int i = index; i < size - 1; i++) swap_values(vector[i],vector[i + 1]);
	vector.resize(size - 1);
}

/* Storage that has to grow is new and filled with the integer 0; slots that
 * come back within the existing storage keep what they held.
 */
void ArrayVector::resize(int size) const {
	EngineVector &vector = get_vector(data->vector,"resize");
	int capacity = vector.getCapacity();
	if(size <= capacity) {
		vector.resize(size);
		return;
	}
	vector.allocate(size);
	vector.resize(size);
	for(int i = capacity; i < vector.size(); i++) vector[i].setInt(0);
}

int ArrayVector::find(const Variable &value) const {
	const EngineVector &vector = get_vector(data->vector,"find");
	const ::Variable &v = value.get_variable();
	for(int i = 0; i < vector.size(); i++) {
		if(vector[i] == v) return i;
	}
	return -1;
}

/******************************************************************************\
*
* ArrayMap
*
\******************************************************************************/

/*
 */
ArrayMap::ArrayMap() {
	Data d = { nullptr };
	data = make_data(d);
}

ArrayMap::ArrayMap(Map< ::Variable,::Variable> *map) {
	Data d = { map };
	data = make_data(d);
}

ArrayMap::ArrayMap(const ArrayMap &map) {
	data = make_data(*map.data);
}

ArrayMap::~ArrayMap() {
	free_data(data);
}

ArrayMap &ArrayMap::operator=(const ArrayMap &map) {
	data->map = map.data->map;
	return *this;
}

/*
 */
static EngineMap &get_map(const EngineMap *map,const char *name) {
	if(map == nullptr) ::Interpreter::error("Velmora::ArrayMap::%s(): array is NULL\n",name);
	return *const_cast<EngineMap*>(map);
}

/* The node of a key by the map's order alone: two keys are the same key when
 * neither is less than the other, as for insertion.
 */
static EngineNode *find_key(const EngineMap &map,const ::Variable &key) {
	EngineNode *candidate = nullptr;
	EngineNode *n = map.getRoot();
	while(n) {
		if(key < n->key) {
			n = n->left;
		} else {
			candidate = n;
			n = n->right;
		}
	}
	if(candidate && !(candidate->key < key)) return candidate;
	return nullptr;
}

/*
 */
int ArrayMap::size() const {
	return get_map(data->map,"size").size();
}

void ArrayMap::clear() const {
	get_map(data->map,"clear").clear();
}

const Variable &ArrayMap::get(const Variable &key) const {
	EngineMap &map = get_map(data->map,"get");
	const ::Variable &k = key.get_variable();
	EngineNode *n = find_key(map,k);
	if(n == nullptr) {
		map.append(k,::Variable(0));
		n = find_key(map,k);
	}
	Variable &result = get_result();
	result.get_variable().set(n->data);
	return result;
}

void ArrayMap::set(const Variable &key,const Variable &value) const {
	get_map(data->map,"set").append(key.get_variable(),value.get_variable());
}

void ArrayMap::append(const Variable &key,const Variable &value) const {
	get_map(data->map,"append").append(key.get_variable(),value.get_variable());
}

void ArrayMap::remove(const Variable &key) const {
	EngineMap &map = get_map(data->map,"remove");
	EngineNode *n = find_key(map,key.get_variable());
	if(n) map.remove(EngineMap::Iterator(n));
}

/* The same key as for get and remove, so that a key within 1e-6 of
 * another one never finds that other pair.
 */
const Variable &ArrayMap::find(const Variable &key) const {
	const EngineMap &map = get_map(data->map,"find");
	Variable &result = get_result();
	const EngineNode *n = find_key(map,key.get_variable());
	if(n) result.get_variable().set(n->data);
	else result.setInt(-1);
	return result;
}

} /* namespace Velmora */
