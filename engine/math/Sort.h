/* Sort templates: in-place array sorts without recursion or allocation.
 *
 * quick_sort orders by a less-than predicate, quick_sort_2 by a three-way
 * comparison (an element comparing greater comes first), quick_double_sort_2
 * sorts like quick_sort_2 and moves a second array along, quickSort sorts the
 * range of two Vector iterators. Comparison objects are passed by value.
 *
 * Pending ranges wait on a fixed stack inside the call. The larger part of each
 * partition is pushed and the smaller one is taken at once, so the stack never
 * holds more than log2(count) ranges. A range that keeps splitting badly (an
 * input shaped against the middle pivot) is finished with a heap sort, which
 * keeps the worst case at O(n log n). Ranges already in order and ranges of
 * equal keys are found by one scan and end exactly as the partitions would
 * leave them, without the comparisons. The equal-keys scan holds only for
 * orders whose equality is transitive (a NaN, or a tolerance, is equal to
 * keys that differ among themselves): plain keys under the default compare,
 * and comparison objects that declare it with an enum TRANSITIVE_EQUAL = 1.
 */

#ifndef __VELMORA_SORT_H__
#define __VELMORA_SORT_H__

#include <type_traits>

#include "base/Base.h"

/*
 */
template <class T> struct quick_sort_default_compare {
	inline int operator()(const T &t0,const T &t1) const {
		return (t0 < t1);
	}
};

template <class T,class F> struct quick_sort_function_compare {
	quick_sort_function_compare(F f) : func(f) { }
	inline int operator()(const T &t0,const T &t1) const {
		return (func(t0,t1) != 0);
	}
	F func;
};

template <class T,class F> struct quick_sort_2_function_compare {
	quick_sort_2_function_compare(F f) : func(f) { }
	inline int operator()(const T &t0,const T &t1) const {
		return func(t0,t1);
	}
	F func;
};

/*
 */
namespace quick_sort_detail {
	
	enum {
		STACK_SIZE = 1024,
	};
	
	template <class T> inline void swap(T &t0,T &t1) {
		T t = t0;
		t0 = t1;
		t1 = t;
	}
	
	// a depth budget before the heap sort takes over: three times log2 of the
	// range size and some, above the depth that the middle pivot reaches on
	// unordered input, so that only inputs shaped against it end differently
	inline int depth_limit(int count) {
		int depth = 0;
		while(count > 1) {
			count >>= 1;
			depth++;
		}
		return depth * 3 + 16;
	}
	
	// a max-heap under before(), so the elements that come last are taken out first
	template <class T,class Order> void sift_down(T *data,int root,int count,Order &order) {
		for(;;) {
			int child = root * 2 + 1;
			if(child >= count) return;
			if(child + 1 < count && order.before(data[child],data[child + 1])) child++;
			if(!order.before(data[root],data[child])) return;
			swap(data[root],data[child]);
			root = child;
		}
	}
	
	template <class T,class Order> void heap_sort(T *data,int count,Order &order) {
		for(int i = count / 2 - 1; i >= 0; i--) {
			sift_down(data,i,count,order);
		}
		for(int i = count - 1; i > 0; i--) {
			swap(data[0],data[i]);
			sift_down(data,0,i,order);
		}
	}
	
	/* Whether the equality of a comparison object is transitive: declared by
	 * the object, or the default compare of a number or a pointer (a NaN key
	 * is found by is_unordered and leaves its range to the partitions).
	 */
	template <class Compare,class = void> struct declares_transitive_equal {
		enum { value = 0 };
	};
	template <class Compare> struct declares_transitive_equal<Compare,typename std::enable_if<(Compare::TRANSITIVE_EQUAL != 0)>::type> {
		enum { value = 1 };
	};
	template <class T,class Compare> struct transitive_equal {
		enum { value = declares_transitive_equal<Compare>::value };
	};
	template <class T> struct transitive_equal<T,quick_sort_default_compare<T> > {
		enum { value = (std::is_arithmetic<T>::value || std::is_pointer<T>::value) ? 1 : 0 };
	};
	
	template <class T> inline typename std::enable_if<std::is_floating_point<T>::value,int>::type is_unordered(const T &t) {
		return (t != t);
	}
	template <class T> inline typename std::enable_if<!std::is_floating_point<T>::value,int>::type is_unordered(const T &) {
		return 0;
	}
	
	// Order::first(x,pivot): x stays left of the pivot; Order::last(x,pivot): x stays right of it;
	// Order::before(a,b): a strictly precedes b, for the heap sort;
	// Order::relation(a,b): 1 when a precedes b, 0 when they are equal, -1 when b precedes a
	
	/* Two shapes of a range decide its partitions before any comparison with
	 * a pivot: keys that each strictly precede the next are already in their
	 * only order, and a range of equal keys is partitioned by swapping its
	 * ends pairwise, into two halves of equal keys. One scan finds them; it
	 * stops at the first pair that fits neither.
	 */
	enum {
		SHAPE_NONE = 0,
		SHAPE_ASCENDING,
		SHAPE_EQUAL,
		// smaller ranges are partitioned without a scan
		SHAPE_SIZE = 16,
	};
	
	template <class T,class Order> int shape(const T *data,int lo,int hi,Order &order) {
		int k = lo;
		for(; k < hi; k++) {
			if(order.relation(data[k],data[k + 1]) <= 0) break;
		}
		if(k == hi) return SHAPE_ASCENDING;
		if(k > lo) return SHAPE_NONE;
		// keys equal to the first are equal to each other only under a transitive
		// equality; otherwise the partitions must compare them
		if(Order::TRANSITIVE_EQUAL == 0) return SHAPE_NONE;
		for(k = lo; k <= hi; k++) {
			if(is_unordered(data[k])) return SHAPE_NONE;
			if(k > lo && order.relation(data[lo],data[k]) != 0) return SHAPE_NONE;
		}
		return SHAPE_EQUAL;
	}
	
	/* Where each element of a small range of equal keys ends once all of its
	 * partitions are done: from[m][e][k] is the place whose element ends at
	 * k, for a range of m keys whose state is e (as in sort_ranges below).
	 * Worked out once, by the same steps on the places; a budget of
	 * SMALL_EQUAL_BUDGET lasts through them.
	 */
	enum {
		SMALL_EQUAL = 16,
		SMALL_EQUAL_BUDGET = 4,
	};
	
	struct SmallEqual {
		unsigned char from[SMALL_EQUAL + 1][3][SMALL_EQUAL];
		SmallEqual() {
			for(int m = 0; m <= SMALL_EQUAL; m++) {
				for(int e = 0; e < 3; e++) {
					unsigned char *f = from[m][e];
					for(int k = 0; k < SMALL_EQUAL; k++) f[k] = (unsigned char)k;
					if(e == 0 || m < 2) continue;
					int stack_lo[SMALL_EQUAL];
					int stack_hi[SMALL_EQUAL];
					int stack_equal[SMALL_EQUAL];
					stack_lo[0] = 0;
					stack_hi[0] = m - 1;
					stack_equal[0] = e;
					int depth = 1;
					while(depth > 0) {
						depth--;
						int lo = stack_lo[depth];
						int hi = stack_hi[depth];
						int equal = stack_equal[depth];
						if(lo >= hi) continue;
						int half = (hi - lo + 1) >> 1;
						if(equal == 2) equal = 1;
						else if(half >= 2) {
							for(int k = 0; k < half; k++) swap(f[lo + k],f[hi - half + 1 + k]);
							equal = 2;
						} else {
							for(int a = lo, b = hi; a < b; a++, b--) swap(f[a],f[b]);
						}
						stack_lo[depth] = lo;
						stack_hi[depth] = lo + half - 1;
						stack_equal[depth] = equal;
						depth++;
						stack_lo[depth] = lo + half + (((hi - lo) & 1) ? 0 : 1);
						stack_hi[depth] = hi;
						stack_equal[depth] = equal;
						depth++;
					}
				}
			}
		}
	};
	
	inline const SmallEqual &small_equal() {
		static const SmallEqual table;
		return table;
	}
	
	// data[lo + k] takes the element of data[lo + from[k]], cycle by cycle
	template <class T> void place(T *data,int lo,int m,const unsigned char *from) {
		unsigned int done = 0;
		for(int s = 0; s < m; s++) {
			if(done & (1u << s)) continue;
			T t = data[lo + s];
			int k = s;
			for(;;) {
				done |= 1u << k;
				int source = from[k];
				if(source == s) {
					data[lo + k] = t;
					break;
				}
				data[lo + k] = data[lo + source];
				k = source;
			}
		}
	}
	
	/* The partitions of one array, through its Moves: swap(i,j)
	 * exchanges two places (with what moves along), reverse(lo,hi) reverses a
	 * range, exchange(a,b,n) swaps the ranges of n places at a and at b, and
	 * heap(lo,count) finishes a range with the heap sort.
	 *
	 * A range of equal keys is reversed, and so is each of its halves next:
	 * both steps together exchange the halves. equal is 1 for a range of
	 * equal keys, 2 for one whose reversal came with its parent's.
	 */
	template <class T,class Order,class Moves> void sort_ranges(T *data,int count,Order &order,Moves &moves) {
		int stack_lo[STACK_SIZE];
		int stack_hi[STACK_SIZE];
		int stack_depth[STACK_SIZE];
		unsigned char stack_equal[STACK_SIZE];
		int depth = 0;
		stack_lo[0] = 0;
		stack_hi[0] = count - 1;
		stack_depth[0] = depth_limit(count);
		stack_equal[0] = 0;
		depth = 1;
		while(depth > 0) {
			depth--;
			int lo = stack_lo[depth];
			int hi = stack_hi[depth];
			int budget = stack_depth[depth];
			int equal = stack_equal[depth];
			while(lo < hi) {
				if(budget-- <= 0) {
					moves.heap(lo,hi - lo + 1);
					break;
				}
				if(equal == 0 && hi - lo >= SHAPE_SIZE) {
					int s = shape(data,lo,hi,order);
					if(s == SHAPE_ASCENDING) break;
					equal = (s == SHAPE_EQUAL);
				}
				int i = lo;
				int j = hi;
				if(equal) {
					int num = hi - lo + 1;
					if(num <= SMALL_EQUAL && budget >= SMALL_EQUAL_BUDGET) {
						moves.place(lo,num,small_equal().from[num][equal]);
						break;
					}
					// what the scans below do when no key moves them: the ends
					// swap pairwise up to the middle, which stays
					int half = num >> 1;
					if(equal == 2) equal = 1;
					else if(half >= 2 && budget > 0) {
						moves.exchange(lo,hi - half + 1,half);
						equal = 2;
					} else {
						moves.reverse(lo,hi);
					}
					i = lo + half + (((hi - lo) & 1) ? 0 : 1);
					j = lo + half - 1;
				} else {
					int p = (lo + hi) >> 1;
					for(;;) {
						while(i < hi && order.first(data[i],data[p])) i++;
						while(j > lo && order.last(data[j],data[p])) j--;
						if(i < j) {
							moves.swap(i,j);
							if(p == i) p = j;
							else if(p == j) p = i;
							i++;
							j--;
							if(i > j) break;
						} else {
							if(i == j) {
								i++;
								j--;
							}
							break;
						}
					}
				}
				// the larger part waits, the smaller one is taken now
				if(j - lo > hi - i) {
					if(lo < j) {
						stack_lo[depth] = lo;
						stack_hi[depth] = j;
						stack_depth[depth] = budget;
						stack_equal[depth] = (unsigned char)equal;
						depth++;
					}
					lo = i;
				} else {
					if(i < hi) {
						stack_lo[depth] = i;
						stack_hi[depth] = hi;
						stack_depth[depth] = budget;
						stack_equal[depth] = (unsigned char)equal;
						depth++;
					}
					hi = j;
				}
			}
		}
	}
	
	template <class T> inline void reverse(T *data,int lo,int hi) {
		for(; lo < hi; lo++, hi--) swap(data[lo],data[hi]);
	}
	
	template <class T> inline void exchange(T *data,int a,int b,int n) {
		for(int k = 0; k < n; k++) swap(data[a + k],data[b + k]);
	}
	
	template <class T,class Order> struct SingleMoves {
		T *data;
		Order &order;
		inline void swap(int i,int j) { quick_sort_detail::swap(data[i],data[j]); }
		inline void reverse(int lo,int hi) { quick_sort_detail::reverse(data,lo,hi); }
		inline void exchange(int a,int b,int n) { quick_sort_detail::exchange(data,a,b,n); }
		inline void place(int lo,int n,const unsigned char *from) { quick_sort_detail::place(data,lo,n,from); }
		inline void heap(int lo,int n) { heap_sort(data + lo,n,order); }
	};
	
	template <class T,class Order> void sort(T *data,int count,Order &order) {
		if(data == nullptr || count < 2) return;
		SingleMoves<T,Order> moves = { data, order };
		sort_ranges(data,count,order,moves);
	}
	
	template <class T,class Compare> struct less_order {
		enum { TRANSITIVE_EQUAL = transitive_equal<T,Compare>::value };
		less_order(Compare c) : compare(c) { }
		inline int first(const T &t,const T &pivot) { return compare(t,pivot); }
		inline int last(const T &t,const T &pivot) { return compare(pivot,t); }
		inline int before(const T &t0,const T &t1) { return compare(t0,t1); }
		inline int relation(const T &t0,const T &t1) { return compare(t0,t1) ? 1 : (compare(t1,t0) ? -1 : 0); }
		Compare compare;
	};
	
	template <class T,class Compare> struct three_way_order {
		enum { TRANSITIVE_EQUAL = transitive_equal<T,Compare>::value };
		three_way_order(Compare c) : compare(c) { }
		inline int first(const T &t,const T &pivot) { return compare(t,pivot) > 0; }
		inline int last(const T &t,const T &pivot) { return compare(t,pivot) < 0; }
		inline int before(const T &t0,const T &t1) { return compare(t0,t1) > 0; }
		inline int relation(const T &t0,const T &t1) {
			int c = compare(t0,t1);
			return (c > 0) ? 1 : ((c < 0) ? -1 : 0);
		}
		Compare compare;
	};
	
	// the paired form: every swap of a key moves the value at the same place
	template <class T,class V,class Order> void sift_down_2(T *keys,V *values,int root,int count,Order &order) {
		for(;;) {
			int child = root * 2 + 1;
			if(child >= count) return;
			if(child + 1 < count && order.before(keys[child],keys[child + 1])) child++;
			if(!order.before(keys[root],keys[child])) return;
			swap(keys[root],keys[child]);
			swap(values[root],values[child]);
			root = child;
		}
	}
	
	template <class T,class V,class Order> void heap_sort_2(T *keys,V *values,int count,Order &order) {
		for(int i = count / 2 - 1; i >= 0; i--) {
			sift_down_2(keys,values,i,count,order);
		}
		for(int i = count - 1; i > 0; i--) {
			swap(keys[0],keys[i]);
			swap(values[0],values[i]);
			sift_down_2(keys,values,0,i,order);
		}
	}
	
	// keys and values move in separate passes, each a plain loop
	template <class T,class V,class Order> struct PairMoves {
		T *keys;
		V *values;
		Order &order;
		inline void swap(int i,int j) {
			quick_sort_detail::swap(keys[i],keys[j]);
			quick_sort_detail::swap(values[i],values[j]);
		}
		inline void reverse(int lo,int hi) {
			quick_sort_detail::reverse(keys,lo,hi);
			quick_sort_detail::reverse(values,lo,hi);
		}
		inline void exchange(int a,int b,int n) {
			quick_sort_detail::exchange(keys,a,b,n);
			quick_sort_detail::exchange(values,a,b,n);
		}
		inline void place(int lo,int n,const unsigned char *from) {
			quick_sort_detail::place(keys,lo,n,from);
			quick_sort_detail::place(values,lo,n,from);
		}
		inline void heap(int lo,int n) { heap_sort_2(keys + lo,values + lo,n,order); }
	};
	
	template <class T,class V,class Order> void sort_2(T *keys,V *values,int count,Order &order) {
		if(keys == nullptr || values == nullptr || count < 2) return;
		PairMoves<T,V,Order> moves = { keys, values, order };
		sort_ranges(keys,count,order,moves);
	}
}

/*
 */
template <class T,class Compare> void quick_sort(T *data,int count,Compare compare) {
	quick_sort_detail::less_order<T,Compare> order(compare);
	quick_sort_detail::sort(data,count,order);
}

template <class T> void quick_sort(T *data,int count) {
	quick_sort(data,count,quick_sort_default_compare<T>());
}

template <class T,class Compare> void quick_sort_2(T *data,int count,Compare compare) {
	quick_sort_detail::three_way_order<T,Compare> order(compare);
	quick_sort_detail::sort(data,count,order);
}

// keys ordered as by quick_sort_2; values follow their keys
template <class T,class V,class Compare> void quick_double_sort_2(T *keys,V *values,int count,Compare compare) {
	quick_sort_detail::three_way_order<T,Compare> order(compare);
	quick_sort_detail::sort_2(keys,values,count,order);
}

template <class Iterator> void quickSort(Iterator begin,Iterator end) {
	int count = (int)(end - begin);
	if(count < 2) return;
	typedef typename std::remove_reference<decltype(*begin)>::type T;
	quick_sort(&*begin,count,quick_sort_default_compare<T>());
}

#endif /* __VELMORA_SORT_H__ */
