/*
 * Checks the capacity arithmetic, element lifetimes and storage ownership of Vector, VectorStack
 * and Stack. Plain int, char and string elements show sizes, order and contents, while two
 * instrumented element types count constructions, copies, moves and destructions through static
 * counters. Those counters are shared by the tests that use them, so each such test resets them
 * first, runs the containers in an inner scope, and expects a live count of zero once that scope
 * has destroyed them. Several expectations read the containers' raw object bytes, so they depend
 * on the member layout as well as on behaviour.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Vector.h"
#include "base/VectorStack.h"
#include "base/Stack.h"
#include "base/String.h"

namespace {

// Counts live instances so that leaks and double destruction show up as a
// non-zero balance, and flags assignment from a destroyed object.
struct Tracked {
	static int live;
	int value;
	// Cleared by the destructor, so a second destruction or a copy from a dead slot fails an
	// expectation instead of passing unnoticed.
	bool alive;
	Tracked() : value(-1), alive(true) { live++; }
	Tracked(int v) : value(v), alive(true) { live++; }
	Tracked(const Tracked &t) : value(t.value), alive(true) { EXPECT_TRUE(t.alive); live++; }
	// Leaves live alone: the target was already counted when it was constructed.
	Tracked &operator=(const Tracked &t) { EXPECT_TRUE(t.alive); value = t.value; return *this; }
	~Tracked() { EXPECT_TRUE(alive); alive = false; live--; }
};
int Tracked::live = 0;

// Copies the elements out so that one comparison covers both the size and the contents.
template <class V> std::vector<int> values(const V &v) {
	std::vector<int> ret;
	for(int i = 0; i < v.size(); i++) ret.push_back(v[i]);
	return ret;
}

TEST(Vector, GrowthDoublesCountPlusOne) {
	Vector<int> v;
	EXPECT_EQ(v.getCapacity(), 0);
	EXPECT_EQ(v.get(), nullptr);
	// capacity after the n-th append, for the appends that grow
	struct { int appends; int capacity; } cases[] = { {1, 2}, {2, 2}, {3, 6}, {6, 6}, {7, 14}, {15, 30} };
	// Carries over from case to case, so the cases must stay in ascending order of appends. It is
	// also the appended value, which makes every element equal to its index.
	int n = 0;
	for(auto &c : cases) {
		while(n < c.appends) v.append(n++);
		EXPECT_EQ(v.getCapacity(), c.capacity) << "after " << c.appends << " appends";
		EXPECT_TRUE(v.isOwned());
	}
	for(int i = 0; i < v.size(); i++) EXPECT_EQ(v[i], i);
}

TEST(Vector, ReserveAllocateResize) {
	Vector<int> v;
	v.allocate(8);
	EXPECT_EQ(v.getCapacity(), 8);
	// Reserving past the capacity doubles the request, 10 to 20, where allocate above took exactly
	// 8. A request that already fits, like the 5 below, changes nothing.
	v.reserve(10);
	EXPECT_EQ(v.getCapacity(), 20);
	v.reserve(5);
	EXPECT_EQ(v.getCapacity(), 20);

	Vector<int> a;
	a.allocate(8);
	a.allocate(10);
	EXPECT_EQ(a.getCapacity(), 10);
	EXPECT_EQ(a.size(), 0);

	Vector<int> r;
	for(int i = 0; i < 5; i++) r.append(i * 10);
	int capacity = r.getCapacity();
	r.resize(3);
	EXPECT_EQ(r.size(), 3);
	EXPECT_EQ(r.getCapacity(), capacity);
	// Shrinking to 3 only lowered the size, so growing back within the capacity of 6 uncovers the
	// old 30 and 40.
	r.resize(5);
	EXPECT_EQ(values(r), (std::vector<int>{0, 10, 20, 30, 40}));
	// 9 exceeds the capacity of 6, and resize grows to exactly the requested count. Only the first
	// five elements have known values here.
	r.resize(9);
	EXPECT_EQ(r.getCapacity(), 9);
	EXPECT_EQ(values(r).at(4), 40);
}

TEST(Vector, RemoveKeepsOrderRemoveFastDoesNot) {
	Vector<char> v;
	for(char c : std::string("abcde")) v.append(c);
	// The second argument is a count: b and c go, and the tail moves down in order.
	v.remove(1, 2);
	EXPECT_EQ(std::string(v.get(), v.size()), "ade");

	Vector<char> f;
	for(char c : std::string("abcd")) f.append(c);
	// The last element fills the hole, so d lands where b stood.
	f.removeFast(1);
	EXPECT_EQ(std::string(f.get(), f.size()), "adc");

	// removing never shrinks; clear keeps the storage
	int capacity = f.getCapacity();
	char *data = f.get();
	f.clear();
	EXPECT_EQ(f.size(), 0);
	EXPECT_EQ(f.getCapacity(), capacity);
	f.append('z');
	EXPECT_EQ(f.get(), data);
}

TEST(Vector, AssignmentIsDeepAndExact) {
	Vector<std::string> src;
	src.append("one");
	src.append("two");
	src.append("three");
	Vector<std::string> dest;
	// Too small for the three source elements, so the assignment has to replace the storage. It
	// ends at exactly 3, where three appends would have left 6.
	dest.allocate(2);
	dest.append("old");
	dest = src;
	EXPECT_EQ(dest.getCapacity(), 3);
	EXPECT_TRUE(dest.isOwned());
	ASSERT_EQ(dest.size(), 3);
	src[0] = "changed";
	EXPECT_EQ(dest[0], "one");
	EXPECT_EQ(dest[2], "three");

	// self-assignment changes nothing
	Vector<std::string> &alias = dest;
	dest = alias;
	EXPECT_EQ(dest.size(), 3);
	EXPECT_EQ(dest[1], "two");

	// copy construction
	Vector<std::string> copy(dest);
	EXPECT_EQ(copy.size(), 3);
	EXPECT_NE(copy.get(), dest.get());
}

TEST(Vector, OwnedFlagFollowsSizeWidth) {
	Vector<int, short> s;
	s.append(1);
	// The capacity word follows the size and has the same width. Its top bit is the owned flag and
	// the rest is the capacity, so an owned capacity of 2 reads 0x8002 in a short, 0x82 in a char
	// and 0x80000002 in an int.
	EXPECT_EQ((unsigned short)*(const short*)((const char*)&s + sizeof(short)), 0x8002);
	EXPECT_EQ(sizeof(Vector<int, short>), sizeof(void*) * 2);

	Vector<int, char> c;
	c.append(1);
	EXPECT_EQ((unsigned char)*((const char*)&c + 1), 0x82);

	Vector<int> i;
	i.append(1);
	EXPECT_EQ(*(const unsigned int*)((const char*)&i + 4), 0x80000002u);
}

TEST(Vector, NarrowSizeStopsAtItsLimit) {
	// a char-indexed vector holds at most 127 elements: the capacity word never wraps
	Vector<int, char> c;
	for(int i = 0; i < 200; i++) c.append(i);
	EXPECT_EQ(c.size(), 127);
	// Capacities run 2, 6, 14, 30, 62, 126; the next doubling would give 254, which the seven bits
	// beside the flag can't hold, so it stops at 127 and later appends are dropped.
	EXPECT_EQ(c.getCapacity(), 127);
	EXPECT_TRUE(c.isOwned());
	EXPECT_EQ(c[126], 126);

	Vector<short, short> s;
	for(int i = 0; i < 40000; i++) s.append((short)i);
	EXPECT_EQ(s.size(), 32767);
	EXPECT_EQ(s[32766], 32766);
}

TEST(Vector, AppendOwnElementWhileGrowing) {
	Vector<std::string> v;
	v.append(std::string(100, 'x'));
	v.append(v[0]);	// fits
	ASSERT_EQ(v.getCapacity(), 2);
	v.append(v[1]);	// the source lives in the storage being replaced
	ASSERT_EQ(v.size(), 3);
	EXPECT_EQ(v[2], std::string(100, 'x'));
}

TEST(Vector, ElementsLiveInEverySlotAndDieWithTheStorage) {
	Tracked::live = 0;
	{
		Vector<Tracked> v;
		v.append(Tracked(1));
		EXPECT_EQ(Tracked::live, 2);	// every slot is constructed
		v.append(Tracked(2));
		v.append(Tracked(3));
		EXPECT_EQ(Tracked::live, 6);
		v.remove(0, 2);	// removing keeps the slots
		EXPECT_EQ(Tracked::live, 6);
		// The third element moved down to the front, while the slots behind it stay constructed.
		EXPECT_EQ(v[0].value, 3);
		v.destroy();
		EXPECT_EQ(Tracked::live, 0);
		EXPECT_EQ(v.size(), 0);
		EXPECT_EQ(v.getCapacity(), 0);
		EXPECT_EQ(v.get(), nullptr);
		v.append(Tracked(4));
	}
	EXPECT_EQ(Tracked::live, 0);
}

// Owns a heap value and counts copies, moves and destructions, so that a
// growth that copies, a lost element or a double release shows.
struct VectorCounted {
	static int live;
	static int copies;
	static int moves;
	// Owned by the instance and null when default-constructed or moved from, which makes deleting
	// it in the destructor harmless.
	int *value;
	VectorCounted() : value(nullptr) { live++; }
	explicit VectorCounted(int v) : value(new int(v)) { live++; }
	VectorCounted(const VectorCounted &c) : value(c.value ? new int(*c.value) : nullptr) { live++; copies++; }
	VectorCounted(VectorCounted &&c) : value(c.value) { c.value = nullptr; live++; moves++; }
	VectorCounted &operator=(const VectorCounted &c) {
		if(this == &c) return *this;
		delete value;
		value = c.value ? new int(*c.value) : nullptr;
		copies++;
		return *this;
	}
	VectorCounted &operator=(VectorCounted &&c) {
		// Without this check a self-move would delete the value and then null the pointer, losing
		// the element.
		if(this == &c) return *this;
		delete value;
		value = c.value;
		c.value = nullptr;
		moves++;
		return *this;
	}
	~VectorCounted() { delete value; live--; }
	// Call it only while no instance exists, or later destructions would drive live below zero.
	static void reset() { live = 0; copies = 0; moves = 0; }
};
int VectorCounted::live = 0;
int VectorCounted::copies = 0;
int VectorCounted::moves = 0;

template <class V> std::vector<int> counted_values(const V &v) {
	std::vector<int> ret;
	// An empty or moved-from slot shows as -1, so a lost element appears in the comparison instead
	// of a null dereference.
	for(int i = 0; i < v.size(); i++) ret.push_back(v[i].value ? *v[i].value : -1);
	return ret;
}

TEST(Vector, GrowthMovesTheElements) {
	// appends, then the moves the growths made: 0 + 2 + 6 + 14 + ...
	struct Case { int appends; int moves; };
	// Each growth moves the elements held at that time. Forty appends grow at the 3rd, 7th, 15th
	// and 31st, moving 2 + 6 + 14 + 30 = 52.
	const Case cases[] = { {1, 0}, {2, 0}, {3, 2}, {7, 8}, {15, 22}, {40, 52} };
	for(const Case &c : cases) {
		VectorCounted::reset();
		{
			Vector<VectorCounted> v;
			std::vector<int> expected;
			for(int i = 0; i < c.appends; i++) {
				VectorCounted item(i * 3);
				v.append(item);
				expected.push_back(i * 3);
			}
			EXPECT_EQ(VectorCounted::copies, c.appends) << c.appends;	// each appended value, once
			EXPECT_EQ(VectorCounted::moves, c.moves) << c.appends;
			EXPECT_EQ(counted_values(v), expected) << c.appends;
			// The local item is gone after each pass, so only the constructed slots remain, used
			// or not.
			EXPECT_EQ(VectorCounted::live, v.getCapacity()) << c.appends;
		}
		EXPECT_EQ(VectorCounted::live, 0) << c.appends;
	}
}

TEST(Vector, GrowthKeepsEveryElementAndTheAppendedOwnElement) {
	// allocate, reserve and an append of an element of the full storage all move
	VectorCounted::reset();
	{
		Vector<VectorCounted> v;
		v.allocate(2);
		v.append(VectorCounted(1));
		v.append(VectorCounted(2));
		ASSERT_EQ(v.getCapacity(), 2);
		v.append(v[0]);	// the source is moved out while the storage grows
		v.append(v[2]);
		EXPECT_EQ(counted_values(v), (std::vector<int>{1, 2, 1, 1}));
		v.reserve(10);
		EXPECT_EQ(v.getCapacity(), 20);
		v.allocate(30);
		EXPECT_EQ(counted_values(v), (std::vector<int>{1, 2, 1, 1}));
		Vector<VectorCounted> copy(v);
		EXPECT_EQ(counted_values(copy), (std::vector<int>{1, 2, 1, 1}));
	}
	EXPECT_EQ(VectorCounted::live, 0);

	Vector<String> s;
	s.append(String("a text that lives on the heap"));
	s.append(String("short"));
	s.append(s[0]);
	s.append(s[2]);
	ASSERT_EQ(s.size(), 4);
	for(int i : {0, 2, 3}) EXPECT_STREQ(s[i].get(), "a text that lives on the heap");
	EXPECT_STREQ(s[1].get(), "short");
}

TEST(Vector, MoveTakesOwnedStorageAndMovesBorrowedElements) {
	enum { OWNED, INNER, INNER_GROWN, EMPTY };
	struct Case { int source; int count; };
	// Three elements fit the inner array of four; nine overflow it, so that source owns heap
	// storage by the time it is moved.
	const Case cases[] = { {OWNED, 5}, {INNER, 3}, {INNER_GROWN, 9}, {EMPTY, 0} };
	for(const Case &c : cases) {
		for(int assign = 0; assign < 2; assign++) {
			VectorCounted::reset();
			{
				Vector<VectorCounted> owned;
				VectorStack<VectorCounted, 4> inner;
				// Both kinds are moved through the base type, so the move has to tell from the
				// source's state whether its storage can be taken.
				Vector<VectorCounted> &source = (c.source == OWNED || c.source == EMPTY) ? owned : inner;
				std::vector<int> expected;
				for(int i = 0; i < c.count; i++) {
					source.append(VectorCounted(i + 10));
					expected.push_back(i + 10);
				}
				// Ownership, storage and copy count are recorded before the move, because the move
				// changes the source.
				int was_owned = source.isOwned();
				const VectorCounted *storage = source.get();
				int copies = VectorCounted::copies;
				auto check = [&](Vector<VectorCounted> &dest, int extra_copies) {
					EXPECT_EQ(counted_values(dest), expected) << c.source << " " << assign;
					EXPECT_EQ(VectorCounted::copies, copies + extra_copies) << c.source << " " << assign;
					EXPECT_EQ(source.size(), 0) << c.source << " " << assign;
					if(was_owned) {
						EXPECT_EQ(dest.get(), storage);
						EXPECT_EQ(source.get(), nullptr);
						EXPECT_EQ(source.getCapacity(), 0);
					} else if(c.source == INNER) {
						EXPECT_NE(dest.get(), storage);
						EXPECT_EQ(source.get(), storage);	// keeps its inner array
						EXPECT_EQ(source.getCapacity(), 4);
					}
					// self-move changes nothing
					Vector<VectorCounted> &alias = dest;
					dest = std::move(alias);
					EXPECT_EQ(counted_values(dest), expected);
				};
				if(assign) {
					Vector<VectorCounted> dest;
					dest.append(VectorCounted(99));	// released or overwritten
					dest = std::move(source);
					// The one extra copy is the append of 99, made after the count was recorded;
					// the move itself must add none.
					check(dest, 1);
				} else {
					Vector<VectorCounted> dest(std::move(source));
					check(dest, 0);
				}
				// the emptied source takes new elements
				source.append(VectorCounted(7));
				EXPECT_EQ(counted_values(source), std::vector<int>{7});
			}
			EXPECT_EQ(VectorCounted::live, 0) << c.source << " " << assign;
		}
	}
}

TEST(Vector, IteratorsWalkTheElements) {
	Vector<int> v;
	for(int i = 0; i < 5; i++) v.append(i);
	int sum = 0;
	for(Vector<int>::Iterator it = v.begin(); it != v.end(); ++it) sum += *it;
	EXPECT_EQ(sum, 10);
	EXPECT_EQ(v.end() - v.begin(), 5);
	Vector<int> empty;
	EXPECT_TRUE(empty.begin() == empty.end());
}

TEST(VectorStack, InnerArrayUntilOverflow) {
	VectorStack<int, 128> v;
	EXPECT_EQ(v.getCapacity(), 128);
	EXPECT_FALSE(v.isOwned());
	int *inner = v.get();
	// The storage address must lie inside the object itself, which proves that no heap block is
	// used yet.
	EXPECT_GE((const char*)inner, (const char*)&v);
	EXPECT_LT((const char*)inner, (const char*)&v + sizeof(v));
	for(int i = 0; i < 128; i++) v.append(i);
	EXPECT_EQ(v.get(), inner);
	v.append(128);
	// The 129th element doubles the needed count, 129 * 2.
	EXPECT_EQ(v.getCapacity(), 258);
	EXPECT_TRUE(v.isOwned());
	EXPECT_NE(v.get(), inner);
	// the inner array is left as it was
	for(int i = 0; i < 128; i++) ASSERT_EQ(inner[i], i);
	for(int i = 0; i <= 128; i++) ASSERT_EQ(v[i], i);
}

TEST(VectorStack, SizedConstruction) {
	VectorStack<int, 8> small(5);
	EXPECT_EQ(small.size(), 5);
	EXPECT_EQ(small.getCapacity(), 8);
	EXPECT_FALSE(small.isOwned());
	VectorStack<int, 8> large(20);
	EXPECT_EQ(large.size(), 20);
	// A sized construction past the inner array takes exactly the requested count, without
	// doubling.
	EXPECT_EQ(large.getCapacity(), 20);
	EXPECT_TRUE(large.isOwned());
}

TEST(VectorStack, CopiesUseTheirOwnStorage) {
	Tracked::live = 0;
	{
		VectorStack<Tracked, 4> a;
		a.append(Tracked(1));
		a.append(Tracked(2));
		VectorStack<Tracked, 4> b(a);
		EXPECT_NE(b.get(), a.get());
		EXPECT_EQ(b[1].value, 2);
		VectorStack<Tracked, 4> c;
		// The fifth append leaves the inner array for a heap block of 5 * 2 = 10 slots, which the
		// ten elements fill.
		for(int i = 0; i < 10; i++) c.append(Tracked(i));
		a = c;	// grows a out of its inner array
		EXPECT_TRUE(a.isOwned());
		EXPECT_EQ(a.size(), 10);
		c = b;	// fits in c's heap storage
		EXPECT_EQ(c.size(), 2);
		EXPECT_EQ(c[0].value, 1);
	}
	EXPECT_EQ(Tracked::live, 0);
}

TEST(Stack, PushPopTop) {
	Tracked::live = 0;
	{
		Stack<Tracked> s(4);
		EXPECT_EQ(Tracked::live, 4);
		EXPECT_EQ(s.size(), 0);
		s.push(Tracked(1));
		s.push(Tracked(2));
		EXPECT_EQ(s.top().value, 2);
		s.pop();
		EXPECT_EQ(s.size(), 1);
		EXPECT_EQ(s.top().value, 1);
		EXPECT_EQ(Tracked::live, 4);	// popping does not destroy
		// pushes beyond the capacity are dropped, never written past the storage
		for(int i = 0; i < 10; i++) s.push(Tracked(i));
		EXPECT_EQ(s.size(), 4);
		// One element was left, so only the first three of the ten pushes fit, and the last one
		// kept is 2.
		EXPECT_EQ(s.top().value, 2);
	}
	EXPECT_EQ(Tracked::live, 0);
}

}
