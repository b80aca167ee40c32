/* PropertyManager: the library properties.
 */

#include <string.h>

#include "game/PropertyManager.h"
#include "game/Property.h"
#include "world/Node.h"

/*
 */
PropertyManager::PropertyManager() {
	
}

PropertyManager::~PropertyManager() {
	for(int i = 0; i < properties.size(); i++) {
		Node::clearNodeProperty(properties[i]);
		delete properties[i];
	}
}

Property *PropertyManager::addProperty(const char *name) {
	if(name == 0 || name[0] == '\0' || findProperty(name)) return 0;
	Property *property = new Property(name);
	properties.append(property);
	return property;
}

Property *PropertyManager::findProperty(const char *name) const {
	if(name == 0) return 0;
	for(int i = 0; i < properties.size(); i++) {
		if(strcmp(properties[i]->getName(),name) == 0) return properties[i];
	}
	return 0;
}

int PropertyManager::removeProperty(const char *name) {
	for(int i = 0; i < properties.size(); i++) {
		if(strcmp(properties[i]->getName(),name ? name : "") == 0) {
			Property *property = properties[i];
			Node::clearNodeProperty(property);
			properties.remove(i,1);
			delete property;
			return 1;
		}
	}
	return 0;
}
