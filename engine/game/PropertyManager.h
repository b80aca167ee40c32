/* PropertyManager: the library properties, found by name.
 */

#ifndef __VELMORA_PROPERTY_MANAGER_H__
#define __VELMORA_PROPERTY_MANAGER_H__

#include "base/Base.h"
#include "base/Vector.h"

class Property;

/*
 */
class VELMORA_API PropertyManager {
	public:
		PropertyManager();
		~PropertyManager();
		
		// a new library property; null when the name is empty or taken
		Property *addProperty(const char *name);
		// the library property of that name, null for none or a null name
		Property *findProperty(const char *name) const;
		// takes the property off every node first
		int removeProperty(const char *name);
		
		int getNumProperties() const { return properties.size(); }
		
	private:
		Vector<Property*> properties;
};

#endif /* __VELMORA_PROPERTY_MANAGER_H__ */
