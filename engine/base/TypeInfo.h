/* TypeInfo: identity of a native class for the script bindings.
 *
 * Records are compared by their name text: a host program and the shared
 * library may each hold their own record and name string for one type, so
 * addresses would tell them apart. A null record names no class and equals
 * nothing, not even itself; it orders before every present record so that
 * < stays a strict order.
 */

#ifndef __VELMORA_TYPE_INFO_H__
#define __VELMORA_TYPE_INFO_H__

#include <string.h>
#include <typeinfo>

#include "base/Base.h"

class TypeInfo {
	public:
		TypeInfo() : info(nullptr) { }
		TypeInfo(const std::type_info &info) : info(&info) { }
		TypeInfo(const std::type_info *info) : info(info) { }
		
		const std::type_info *get() const { return info; }
		
		// the type's name text, or null for a null record
		const char *name() const { return (info) ? info->name() : nullptr; }
		
	private:
		const std::type_info *info;
};

inline int operator==(const TypeInfo &t0,const TypeInfo &t1) {
	const char *n0 = t0.name();
	const char *n1 = t1.name();
	if(n0 == nullptr || n1 == nullptr) return 0;
	return (n0 == n1 || strcmp(n0,n1) == 0);
}

inline int operator!=(const TypeInfo &t0,const TypeInfo &t1) {
	return !(t0 == t1);
}

inline int operator<(const TypeInfo &t0,const TypeInfo &t1) {
	const char *n0 = t0.name();
	const char *n1 = t1.name();
	if(n1 == nullptr) return 0;
	if(n0 == nullptr) return 1;
	return (n0 != n1 && strcmp(n0,n1) < 0);
}

#endif /* __VELMORA_TYPE_INFO_H__ */
