/* Test helper: a property library made from text, loaded into the
 * registry's property manager.
 */

#ifndef __VELMORA_TESTS_PROPERTY_LIBRARY_H__
#define __VELMORA_TESTS_PROPERTY_LIBRARY_H__

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "engine/Engine.h"
#include "game/Property.h"
#include "game/PropertyManager.h"

// loads the text as a library file; the file is gone when this returns
inline int loadPropertyLibrary(const std::string &text) {
	char path[] = "/tmp/velmora_properties_XXXXXX";
	int fd = mkstemp(path);
	if(fd < 0) return 0;
	ssize_t written = write(fd,text.data(),text.size());
	close(fd);
	int ret = (written == (ssize_t)text.size() && engine.property_manager) ? engine.property_manager->load(path) : 0;
	unlink(path);
	return ret;
}

// a root library property with the string parameters "friction" and "p"
inline Property *addTestProperty(const char *name) {
	std::string text = "<?xml version=\"1.0\"?>\n<properties version=\"1.00\">\n<property name=\"";
	text += name;
	text += "\"><parameter name=\"friction\" type=\"string\"/><parameter name=\"p\" type=\"string\"/></property>\n</properties>\n";
	if(loadPropertyLibrary(text) == 0) return nullptr;
	return engine.property_manager->findProperty(name);
}

inline void setTestParameter(Property *property,const char *name,const char *value) {
	property->setParameterString(property->findParameter(name),value);
}

inline const char *getTestParameter(const Property *property,const char *name) {
	return property->getParameterString(property->findParameter(name));
}

#endif /* __VELMORA_TESTS_PROPERTY_LIBRARY_H__ */
