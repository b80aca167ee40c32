/* VectorStack: a Vector whose first storage is an array inside the object.
 *
 * Small working sets live entirely in the object; once the vector outgrows the
 * inner array it moves to an owned heap storage and the inner array stays
 * unused until destruction.
 */

#ifndef __VELMORA_VECTOR_STACK_H__
#define __VELMORA_VECTOR_STACK_H__

#include "base/Vector.h"

/*
 */
template <class T,int N,class Size = int> class VectorStack : public Vector<T,Size> {
		
		typedef Vector<T,Size> Base;
		
	public:
		
		VectorStack() {
			borrow_inner();
		}
		explicit VectorStack(int n) {
			borrow_inner();
			Base::resize(n);
		}
		VectorStack(const VectorStack &v) : Base() {
			borrow_inner();
			Base::operator=(v);
		}
		VectorStack(const Base &v) {
			borrow_inner();
			Base::operator=(v);
		}
		~VectorStack() {
			// the inner array is destroyed with the object; only an owned storage is released here
			Base::destroy();
		}
		
		VectorStack &operator=(const VectorStack &v) {
			Base::operator=(v);
			return *this;
		}
		VectorStack &operator=(const Base &v) {
			Base::operator=(v);
			return *this;
		}
		
	private:
		
		static_assert(N > 0,"VectorStack needs an inner array");
		
		void borrow_inner() {
			Base::count = 0;
			Base::set_capacity(N,0);
			Base::data = stack_data;
		}
		
		T stack_data[N];
};

#endif /* __VELMORA_VECTOR_STACK_H__ */
