/* Property: the inheritance tree.
 */

#include <string.h>

#include "game/Property.h"
#include "base/Stream.h"
#include "base/Xml.h"

/*
 */
Property::Property(const char *name) : name(name), intersection(1), parent(0) {
	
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

Property *Property::clone(const char *n) const {
	Property *property = new Property(n);
	property->parameters = parameters;
	property->intersection = intersection;
	if(parent) {
		property->parent = parent;
		parent->childs.append(property);
	}
	return property;
}

/*
 */
void Property::setParameter(const char *n,const char *value) {
	parameters.append(String(n),String(value));
}

const char *Property::getParameter(const char *n) const {
	for(const Property *p = this; p; p = p->parent) {
		Map<String,String>::Iterator it = p->parameters.find(String(n));
		if(it != p->parameters.end()) return it->data.get();
	}
	return 0;
}

const Property *Property::getCompare() const {
	const Property *p = this;
	while(p->parameters.size() == 0 && p->parent) p = p->parent;
	return p;
}

/*
 */
int Property::loadWorld(const Xml *xml) {
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *x = xml->getChild(i);
		if(x->getName() != "parameter" || x->isArg("name") == 0) return 0;
		setParameter(x->getArg("name").get(),x->getData().get());
	}
	return 1;
}

int Property::saveWorld(Xml *xml) const {
	for(Map<String,String>::Iterator it = parameters.begin(); it != parameters.end(); ++it) {
		Xml *x = xml->addChild("parameter");
		x->setArg("name",it->key.get());
		x->setData(it->data.get());
	}
	return 1;
}

int Property::saveState(const Stream &stream) const {
	stream.writeInt(parameters.size());
	for(Map<String,String>::Iterator it = parameters.begin(); it != parameters.end(); ++it) {
		stream.writeString(it->key.get());
		stream.writeString(it->data.get());
	}
	return 1;
}

int Property::restoreState(const Stream &stream) {
	int num = stream.readInt();
	if(num < 0) return 0;
	parameters.clear();
	try {
		for(int i = 0; i < num; i++) {
			String key = stream.readString();
			String value = stream.readString();
			parameters.append(key,value);
		}
	} catch(const char*) {
		return 0;
	}
	return 1;
}
