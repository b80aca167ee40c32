/*
 * Checks the AVL tree behind Map and Set through its public calls and its raw nodes. A recursive
 * walk verifies links, key order and stored balance factors, and the tests call it after building
 * or changing a tree. Small cases pin exact shapes after rotations and removals, while longer runs
 * compare the tree with std::map or with a second tree built another way. The random sequences use
 * fixed seeds, so a failing step recurs on the next run.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/Map.h"
#include "base/Set.h"

namespace {

// Walks a subtree, checking parent links, key order and the AVL balance
// factors; returns its height.
template <class Node> int check_subtree(const Node *n, const Node *parent, int &nodes, std::string &error) {
	if(n == nullptr) return 0;
	nodes++;
	if(n->parent != parent) error = "bad parent link";
	// Compares direct children only; order across whole subtrees shows in the item lists that the
	// random test compares with std::map.
	if(n->left && !(n->left->key < n->key)) error = "left key not below";
	if(n->right && !(n->key < n->right->key)) error = "right key not above";
	int l = check_subtree(n->left, n, nodes, error);
	int r = check_subtree(n->right, n, nodes, error);
	// Balance is right height minus left height: a node with just a left leaf has r = 0 and l = 1,
	// so it must store -1.
	if(n->balance != r - l) error = "stored balance differs from heights";
	if(n->balance < -1 || n->balance > 1) error = "subtree out of balance";
	return (l > r ? l : r) + 1;
}

// The walk goes on after a violation and each one overwrites the text, so the message names the
// last one found. The node count must also match size(), which catches a subtree that was dropped
// without adjusting the counter.
template <class T> ::testing::AssertionResult is_avl(const T &tree) {
	int nodes = 0;
	std::string error;
	// The cast is needed because a bare nullptr has no pointer type from which Node could be
	// deduced.
	check_subtree(tree.getRoot(), (const typename T::Node*)nullptr, nodes, error);
	if(!error.empty()) return ::testing::AssertionFailure() << error;
	if(nodes != tree.size()) return ::testing::AssertionFailure() << "count " << tree.size() << " but " << nodes << " nodes";
	return ::testing::AssertionSuccess();
}

// In-order list of key and value pairs, in a form that can be built from a std::map range too.
template <class M> std::vector<std::pair<int, int>> items(const M &m) {
	std::vector<std::pair<int, int>> ret;
	for(typename M::Iterator it = m.begin(); it != m.end(); ++it) ret.push_back({it->key, it->data});
	return ret;
}

TEST(Map, SingleRotation) {
	Map<int, int> m;
	// Appending 3 leaves node 1 with right height 2 and left height 0; one left rotation lifts 2
	// to the root.
	for(int k : {1, 2, 3}) m.append(k, k * 10);
	ASSERT_TRUE(is_avl(m));
	const Map<int, int>::Node *root = m.getRoot();
	EXPECT_EQ(root->key, 2);
	EXPECT_EQ(root->balance, 0);
	EXPECT_EQ(root->left->key, 1);
	EXPECT_EQ(root->right->key, 3);
	EXPECT_EQ(root->left->left, nullptr);
	EXPECT_EQ(root->right->right, nullptr);
}

TEST(Map, DoubleRotation) {
	// In both orders 2 arrives between the other two keys, as an inner grandchild, so a single
	// rotation is not enough. The second order mirrors the first.
	for(auto order : std::vector<std::vector<int>>{{3, 1, 2}, {1, 3, 2}}) {
		Set<int> s;
		for(int k : order) s.append(k);
		ASSERT_TRUE(is_avl(s));
		EXPECT_EQ(s.getRoot()->key, 2);
		EXPECT_EQ(s.getRoot()->balance, 0);
	}
}

TEST(Map, AppendExistingKeyReplacesValue) {
	Map<int, std::string> m;
	m.append(5, "five");
	m.append(5, "FIVE");
	EXPECT_EQ(m.size(), 1);
	EXPECT_EQ(m.find(5)->data, "FIVE");
}

TEST(Map, RemovingTwoChildNodeFreesSuccessorNode) {
	Map<int, int> m;
	m.append(2, 20);
	m.append(1, 10);
	m.append(3, 30);
	// Taken before the removal to show which node survives: the root node stays in place and takes
	// over key 3 and its data, and the node that held 3 goes. A pointer to the successor's node is
	// therefore not valid after such a removal.
	const Map<int, int>::Node *root = m.getRoot();
	const Map<int, int>::Node *left = root->left;
	m.remove(2);
	EXPECT_EQ(m.getRoot(), root);
	EXPECT_EQ(root->key, 3);
	EXPECT_EQ(root->data, 30);
	EXPECT_EQ(root->left, left);
	EXPECT_EQ(root->right, nullptr);
	// Only the left leaf remains, so 0 - 1 = -1.
	EXPECT_EQ(root->balance, -1);
	EXPECT_EQ(m.size(), 2);
	EXPECT_TRUE(is_avl(m));
}

TEST(Map, StringKeysIterateInOrderAndTakeCStringProbes) {
	Map<std::string, int> m;
	m.append("b", 2);
	m.append("a", 1);
	m.append("c", 3);
	std::string keys;
	for(auto it = m.begin(); it != m.end(); ++it) keys += it->key;
	EXPECT_EQ(keys, "abc");
	EXPECT_EQ(m.find("c")->data, 3);
	EXPECT_TRUE(m.find("d") == m.end());
}

TEST(Map, EmptyTree) {
	Map<int, int> m;
	EXPECT_TRUE(m.find(1) == m.end());
	EXPECT_TRUE(m.begin() == m.end());
	m.remove(1);
	// find() yields end() here, and removing end() must leave the tree unchanged.
	m.remove(m.find(1));
	EXPECT_EQ(m.size(), 0);
}

TEST(Map, CopyKeepsShapeAndBalance) {
	Map<int, std::string> m;
	std::mt19937 rng(7);
	for(int i = 0; i < 500; i++) {
		int k = rng() % 1000;
		m.append(k, std::to_string(k));
	}
	Map<int, std::string> copy(m);
	Map<int, std::string> assigned;
	// Old content that assignment must discard; -1 lies outside the generated range 0 to 999, so a
	// leftover would show.
	assigned.append(-1, "gone");
	assigned = m;
	for(auto *c : {&copy, &assigned}) {
		ASSERT_TRUE(is_avl(*c));
		ASSERT_EQ(c->size(), m.size());
		// walk both trees in step: same keys, values and balance factors, same shape
		std::vector<const Map<int, std::string>::Node*> a{m.getRoot()}, b{c->getRoot()};
		// Both stacks are pushed and popped together, so testing one for emptiness is enough. Null
		// children are pushed as well, which exposes a child present on one side only.
		while(!a.empty()) {
			const auto *x = a.back();
			const auto *y = b.back();
			a.pop_back();
			b.pop_back();
			ASSERT_EQ(x == nullptr, y == nullptr);
			if(x == nullptr) continue;
			// Equal content must sit in separate nodes, or the two maps would share ownership.
			ASSERT_NE(x, y);
			ASSERT_EQ(x->key, y->key);
			ASSERT_EQ(x->data, y->data);
			ASSERT_EQ(x->balance, y->balance);
			a.push_back(x->left);
			a.push_back(x->right);
			b.push_back(y->left);
			b.push_back(y->right);
		}
	}
	// the copy is independent
	copy.remove(copy.begin());
	EXPECT_EQ(copy.size() + 1, m.size());
	EXPECT_TRUE(is_avl(m));
}

TEST(Map, RemoveThroughIterator) {
	Map<int, int> m;
	for(int i = 0; i < 100; i++) m.append(i, i);
	// Each key is looked up afresh, since a removal may free a node other than the one that held
	// the key. The odd keys 1 to 99 remain, 50 in all.
	for(int i = 0; i < 100; i += 2) m.remove(m.find(i));
	EXPECT_EQ(m.size(), 50);
	ASSERT_TRUE(is_avl(m));
	int expected = 1;
	for(auto it = m.begin(); it != m.end(); ++it, expected += 2) EXPECT_EQ(it->key, expected);
}

// Random inserts, finds and removes against std::map, checking the whole tree
// after every operation while it is small and regularly once it is large.
TEST(Map, AgreesWithStdMapUnderRandomOperations) {
	Map<int, int> m;
	std::map<int, int> ref;
	std::mt19937 rng(12345);
	const int operations = 200000;
	for(int step = 0; step < operations; step++) {
		// a key range a little larger than the live set keeps hits and misses mixed
		int key = (int)(rng() % 4096);
		int op = (int)(rng() % 3);
		if(op == 0) {
			// The step number is a new value each time, so a replacement that fails to happen
			// shows up in a later find.
			m.append(key, step);
			ref[key] = step;
		} else if(op == 1) {
			auto it = m.find(key);
			auto rit = ref.find(key);
			ASSERT_EQ(it == m.end(), rit == ref.end()) << "step " << step;
			if(rit != ref.end()) {
				ASSERT_EQ(it->data, rit->second);
			}
		} else {
			m.remove(key);
			ref.erase(key);
		}
		ASSERT_EQ(m.size(), (int)ref.size()) << "step " << step;
		// A full check visits every node, so after the first 5000 steps it runs only on each
		// 1000th.
		if(step < 5000 || step % 1000 == 0) {
			ASSERT_TRUE(is_avl(m)) << "step " << step;
			// The extra parentheses keep the commas of the template arguments from splitting the
			// macro's arguments.
			ASSERT_EQ(items(m), (std::vector<std::pair<int, int>>(ref.begin(), ref.end()))) << "step " << step;
		}
	}
	ASSERT_TRUE(is_avl(m));
	EXPECT_EQ(items(m), (std::vector<std::pair<int, int>>(ref.begin(), ref.end())));
}

// Ascending and descending runs exercise long chains of the same rotation.
TEST(Map, SequentialInsertsAndRemovesStayBalanced) {
	Set<int> s;
	for(int i = 0; i < 4096; i++) s.append(i);
	ASSERT_TRUE(is_avl(s));
	// Removes 0, 3, up to 4095, which is 1366 keys, and leaves 2730.
	for(int i = 0; i < 4096; i += 3) s.remove(i);
	ASSERT_TRUE(is_avl(s));
	// These keys all lie above the remaining ones, so each lands between the old keys and the
	// previously added one.
	for(int i = 10000; i > 5000; i--) s.append(i);
	ASSERT_TRUE(is_avl(s));
	while(s.size() > 0) {
		// Taking the root each time mostly removes nodes with two children, the case that needs a
		// successor.
		s.remove(s.getRoot()->key);
		ASSERT_TRUE(is_avl(s));
	}
	EXPECT_EQ(s.getRoot(), nullptr);
}

// Both trees in step: the same keys, values, balance factors and shape.
::testing::AssertionResult map_same_shape(const Map<int, int> &a, const Map<int, int> &b) {
	std::vector<const Map<int, int>::Node*> x{a.getRoot()}, y{b.getRoot()};
	while(!x.empty()) {
		const Map<int, int>::Node *p = x.back();
		const Map<int, int>::Node *q = y.back();
		x.pop_back();
		y.pop_back();
		if((p == nullptr) != (q == nullptr)) return ::testing::AssertionFailure() << "a subtree on one side only";
		if(p == nullptr) continue;
		if(p->key != q->key || p->data != q->data || p->balance != q->balance) {
			return ::testing::AssertionFailure() << "node " << p->key << " against " << q->key;
		}
		x.push_back(p->left);
		x.push_back(p->right);
		y.push_back(q->left);
		y.push_back(q->right);
	}
	return ::testing::AssertionSuccess();
}

// The walk down the right edge for rising keys builds the tree the descent
// builds, for keys that rise and for keys that do not.
TEST(Map, RisingAppendBuildsTheTreeOfTheDescent) {
	struct Case {
		const char *name;
		std::vector<int> keys;
		std::vector<int> removed;	// taken out of both before the second run
	};
	std::vector<int> rising, falling, random_keys, repeats;
	for(int i = 0; i < 3000; i++) rising.push_back(i * 3);
	for(int i = 3000; i > 0; i--) falling.push_back(i);
	std::mt19937 rng(17);
	for(int i = 0; i < 3000; i++) random_keys.push_back((int)(rng() % 5000) - 2500);
	// Gives 0, 7, 14, 1, 8, 15 and so on: two steps up, then one back. Keys recur later, as 7 does
	// at i = 1 and i = 21.
	for(int i = 0; i < 3000; i++) repeats.push_back(i / 3 + (i % 3) * 7);
	const Case cases[] = {
		{ "rising", rising, { 8997, 8994, 0, 4500 } },
		{ "falling", falling, { 3000, 1 } },
		{ "random", random_keys, { 0, 1, 2, 2499 } },
		{ "repeats and steps back", repeats, { 1013, 1012 } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Map<int, int> descent, rising_map;
		// Rightmost node, carried from call to call and updated by find_or_append_rising; null
		// means not known yet.
		Map<int, int>::Node *last = nullptr;
		for(int round = 0; round < 2; round++) {
			for(size_t i = 0; i < c.keys.size(); i++) {
				// The shift mixes old and new keys in round two: the falling case then covers 101
				// to 3100, where 101 to 2999 already exist.
				int k = c.keys[i] + round * 100;
				int made_a = -1, made_b = -1;
				Map<int, int>::Node *a = descent.find_or_append(k, made_a);
				Map<int, int>::Node *b = rising_map.find_or_append_rising(k, made_b, last);
				ASSERT_EQ(made_a, made_b) << "key " << k;
				ASSERT_EQ(a->key, k);
				ASSERT_EQ(b->key, k);
				// Data is written only when a node is made, so it records which append created the
				// node, and the shape comparison checks that too.
				if(made_a) {
					a->data = (int)i;
					b->data = (int)i;
				}
				ASSERT_EQ(rising_map.last()->key, descent.last()->key);
				ASSERT_EQ(last, rising_map.last());
			}
			ASSERT_TRUE(is_avl(rising_map));
			ASSERT_TRUE(map_same_shape(descent, rising_map));
			for(int k : c.removed) {
				descent.remove(k);
				rising_map.remove(k);
			}
			// The removals can free the node this points to, as with 8997 in the rising case, so
			// the hint must be dropped before the next round.
			last = nullptr;
		}
	}
	Map<int, int> empty;
	EXPECT_EQ(empty.last(), nullptr);
}

// Counts living objects. Assignment leaves the count alone because it creates nothing, and
// declaring the copy constructor suppresses implicit moves, so those are counted as copies.
struct MapCounted {
	static int live;
	MapCounted() { live++; }
	MapCounted(const MapCounted &) { live++; }
	MapCounted &operator=(const MapCounted &) { return *this; }
	~MapCounted() { live--; }
};
int MapCounted::live = 0;

TEST(Map, NodesReleaseKeysAndData) {
	MapCounted::live = 0;
	{
		Map<int, MapCounted> m;
		// Each temporary dies at the end of its statement, so only the 100 stored objects remain
		// counted.
		for(int i = 0; i < 100; i++) m.append(i, MapCounted());
		EXPECT_EQ(MapCounted::live, 100);
		for(int i = 0; i < 50; i++) m.remove(i * 2);
		EXPECT_EQ(MapCounted::live, 50);
		Map<int, MapCounted> copy(m);
		// 50 in the original plus 50 in the copy; clear() then takes away just the copy's share.
		EXPECT_EQ(MapCounted::live, 100);
		copy.clear();
		EXPECT_EQ(MapCounted::live, 50);
		EXPECT_EQ(copy.size(), 0);
	}
	// The map's destructor must have released the last 50 when the block ended.
	EXPECT_EQ(MapCounted::live, 0);
}

}
