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
 * keeps the worst case at O(n log n).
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
	
	// a depth budget of twice log2 of the range size before the heap sort takes over
	inline int depth_limit(int count) {
		int depth = 0;
		while(count > 1) {
			count >>= 1;
			depth++;
		}
		return depth * 2 + 2;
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
	
	// Order::first(x,pivot): x stays left of the pivot; Order::last(x,pivot): x stays right of it;
	// Order::before(a,b): a strictly precedes b, for the heap sort
	template <class T,class Order> void sort(T *data,int count,Order &order) {
		if(data == 0 || count < 2) return;
		int stack_lo[STACK_SIZE];
		int stack_hi[STACK_SIZE];
		int stack_depth[STACK_SIZE];
		int depth = 0;
		stack_lo[0] = 0;
		stack_hi[0] = count - 1;
		stack_depth[0] = depth_limit(count);
		depth = 1;
		while(depth > 0) {
			depth--;
			int lo = stack_lo[depth];
			int hi = stack_hi[depth];
			int budget = stack_depth[depth];
			while(lo < hi) {
				if(budget-- <= 0) {
					heap_sort(data + lo,hi - lo + 1,order);
					break;
				}
				int i = lo;
				int j = hi;
				int p = (lo + hi) >> 1;
				for(;;) {
					while(i < hi && order.first(data[i],data[p])) i++;
					while(j > lo && order.last(data[j],data[p])) j--;
					if(i < j) {
						swap(data[i],data[j]);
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
				// the larger part waits, the smaller one is taken now
				if(j - lo > hi - i) {
					if(lo < j) {
						stack_lo[depth] = lo;
						stack_hi[depth] = j;
						stack_depth[depth] = budget;
						depth++;
					}
					lo = i;
				} else {
					if(i < hi) {
						stack_lo[depth] = i;
						stack_hi[depth] = hi;
						stack_depth[depth] = budget;
						depth++;
					}
					hi = j;
				}
			}
		}
	}
	
	template <class T,class Compare> struct less_order {
		less_order(Compare c) : compare(c) { }
		inline int first(const T &t,const T &pivot) { return compare(t,pivot); }
		inline int last(const T &t,const T &pivot) { return compare(pivot,t); }
		inline int before(const T &t0,const T &t1) { return compare(t0,t1); }
		Compare compare;
	};
	
	template <class T,class Compare> struct three_way_order {
		three_way_order(Compare c) : compare(c) { }
		inline int first(const T &t,const T &pivot) { return compare(t,pivot) > 0; }
		inline int last(const T &t,const T &pivot) { return compare(t,pivot) < 0; }
		inline int before(const T &t0,const T &t1) { return compare(t0,t1) > 0; }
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
	
	template <class T,class V,class Order> void sort_2(T *keys,V *values,int count,Order &order) {
		if(keys == 0 || values == 0 || count < 2) return;
		int stack_lo[STACK_SIZE];
		int stack_hi[STACK_SIZE];
		int stack_depth[STACK_SIZE];
		int depth = 0;
		stack_lo[0] = 0;
		stack_hi[0] = count - 1;
		stack_depth[0] = depth_limit(count);
		depth = 1;
		while(depth > 0) {
			depth--;
			int lo = stack_lo[depth];
			int hi = stack_hi[depth];
			int budget = stack_depth[depth];
			while(lo < hi) {
				if(budget-- <= 0) {
					heap_sort_2(keys + lo,values + lo,hi - lo + 1,order);
					break;
				}
				int i = lo;
				int j = hi;
				int p = (lo + hi) >> 1;
				for(;;) {
					while(i < hi && order.first(keys[i],keys[p])) i++;
					while(j > lo && order.last(keys[j],keys[p])) j--;
					if(i < j) {
						swap(keys[i],keys[j]);
						swap(values[i],values[j]);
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
				if(j - lo > hi - i) {
					if(lo < j) {
						stack_lo[depth] = lo;
						stack_hi[depth] = j;
						stack_depth[depth] = budget;
						depth++;
					}
					lo = i;
				} else {
					if(i < hi) {
						stack_lo[depth] = i;
						stack_hi[depth] = hi;
						stack_depth[depth] = budget;
						depth++;
					}
					hi = j;
				}
			}
		}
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
