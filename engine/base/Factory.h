/* Factory<T>: a table of 256 creators indexed by type number.
 *
 * One FactoryCreator<T,C> object per concrete class fills its slot while the
 * library's static objects are built and clears it when destroyed; an empty
 * slot is a type that this build cannot make.
 */

#ifndef __VELMORA_FACTORY_H__
#define __VELMORA_FACTORY_H__

#include "base/Base.h"

template <class Type> class FactoryCreatorBase;

/*
 */
template <class Type> class Factory {
	public:
		enum {
			NUM_CREATORS = 256,
		};
		static FactoryCreatorBase<Type> *creators[NUM_CREATORS];
};

template <class Type> FactoryCreatorBase<Type> *Factory<Type>::creators[Factory<Type>::NUM_CREATORS];

/*
 */
template <class Type> class FactoryCreatorBase {
	public:
		explicit FactoryCreatorBase(int type) : type(type) {
			if((unsigned int)type < Factory<Type>::NUM_CREATORS) Factory<Type>::creators[type] = this;
		}
		virtual ~FactoryCreatorBase() {
			if((unsigned int)type < Factory<Type>::NUM_CREATORS && Factory<Type>::creators[type] == this) Factory<Type>::creators[type] = nullptr;
		}
		int getType() const { return type; }
		virtual Type *create() const = 0;
	private:
		int type;
};

/*
 */
template <class Type,class Class> class FactoryCreator : public FactoryCreatorBase<Type> {
	public:
		explicit FactoryCreator(int type) : FactoryCreatorBase<Type>(type) { }
		Type *create() const override { return new Class(); }
};

#endif /* __VELMORA_FACTORY_H__ */
