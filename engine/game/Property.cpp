/* Property: the inheritance tree.
 */

#include "game/Property.h"

/*
 */
Property::Property(const char *name) : name(name), parent(0) {
	
}

Property::~Property() {
	if(parent) {
		for(int i = 0; i < parent->childs.size(); i++) {
			if(parent->childs[i] == this) {
				parent->childs.remove(i,1);
				break;
			}
		}
	}
	for(int i = 0; i < childs.size(); i++) {
		childs[i]->parent = 0;
	}
}

const char *Property::getName() const {
	const Property *p = this;
	while(p) {
		if(p->name.size()) return p->name.get();
		p = p->parent;
	}
	return name.get();
}

Property *Property::inherit(const char *n) {
	Property *property = new Property(n);
	property->parent = this;
	childs.append(property);
	return property;
}
