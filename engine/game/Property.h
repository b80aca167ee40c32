/* Property: a named, inheritable set of settings attached to nodes.
 *
 * Properties form a tree; a property without a name of its own answers the
 * name of its nearest named ancestor. Deleting a property detaches it from
 * its parent; its children become roots.
 */

#ifndef __VELMORA_PROPERTY_H__
#define __VELMORA_PROPERTY_H__

#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"

/*
 */
class VELMORA_API Property {
	public:
		explicit Property(const char *name = 0);
		~Property();
		
		// the own name, else the nearest ancestor's
		const char *getName() const;
		Property *getParent() const { return parent; }
		int getNumChilds() const { return childs.size(); }
		Property *getChild(int index) const { return childs[index]; }
		
		// a new property named name (empty for null) inheriting from this one
		Property *inherit(const char *name);
		
	private:
		Property(const Property&) = delete;
		Property &operator=(const Property&) = delete;
		
		String name;
		Property *parent;
		Vector<Property*> childs;
};

#endif /* __VELMORA_PROPERTY_H__ */
