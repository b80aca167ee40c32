/* Property: a named, inheritable set of settings attached to nodes.
 *
 * Properties form a tree; a property without a name of its own answers the
 * name of its nearest named ancestor. Deleting a property detaches it from
 * its parent; its children become roots.
 */

#ifndef __VELMORA_PROPERTY_H__
#define __VELMORA_PROPERTY_H__

#include "base/Base.h"
#include "base/Map.h"
#include "base/String.h"
#include "base/Vector.h"

class Xml;
class Stream;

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
		// a new property with this one's parent and own settings
		Property *clone(const char *name) const;
		
		// whether segment intersections may hit surfaces with this property
		void setIntersection(int enable) { intersection = (enable != 0); }
		int getIntersection() const { return intersection; }
		
		// own settings: named parameters
		void setParameter(const char *name,const char *value);
		const char *getParameter(const char *name) const;
		int getNumParameters() const { return parameters.size(); }
		
		// the first property up from this one that sets something of its own
		const Property *getCompare() const;
		
		// the own settings; 0 on failure
		int loadWorld(const Xml *xml);
		int saveWorld(Xml *xml) const;
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
	private:
		Property(const Property&) = delete;
		Property &operator=(const Property&) = delete;
		
		String name;
		int intersection;
		Property *parent;
		Vector<Property*> childs;
		Map<String,String> parameters;
};

#endif /* __VELMORA_PROPERTY_H__ */
