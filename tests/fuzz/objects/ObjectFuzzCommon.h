// What every object fuzz input is read against: a material and a property
// library and a three-surface object with boxes of its own.

#ifndef VELMORA_TESTS_FUZZ_OBJECTS_COMMON_H
#define VELMORA_TESTS_FUZZ_OBJECTS_COMMON_H

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "FuzzFiles.h"
#include "engine/Engine.h"
#include "game/PropertyManager.h"
#include "objects/Object.h"
#include "render/materials/MaterialManager.h"

// The second material inherits from the first, so inputs can name both a base and a derived one.
static const char *fuzz_object_materials =
	"<materials version=\"1.05\">\n"
	" <material name=\"stone\"><options order=\"2\"/><state name=\"lit\">1</state></material>\n"
	" <material name=\"moss\" parent=\"stone\"/>\n"
	"</materials>\n";

static const char *fuzz_object_properties =
	"<?xml version=\"1.0\"?>\n"
	"<properties version=\"1.00\">\n"
	" <property name=\"crate\"><parameter name=\"p\" type=\"string\">x</parameter></property>\n"
	"</properties>\n";

class FuzzObject : public Object {
	public:
		FuzzObject() : Object(Node::OBJECT_MESH) {
			box.set(vec3(-1.0f), vec3(1.0f));
			sphere.set(box);
			// Has to run here and not in the base constructor, where the virtual surface count
			// would not yet reach this class's override of 3.
			update_surfaces();
		}
		int getNumSurfaces() const override { return 3; }
		const char *getSurfaceName(int surface) const override {
			static const char *names[3] = { "a", "b", "c" };
			// There is no range check, so surface must be 0 to 2.
			return names[surface];
		}
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		const BoundBox &getBoundBox(int) const override { return box; }
		const BoundSphere &getBoundSphere(int) const override { return sphere; }
		BoundBox box;
		BoundSphere sphere;
};

// the managers with their libraries loaded; 0 on failure
static inline int fuzz_object_init() {
	// Both managers must exist before an object looks up a material or property by name.
	engine.material_manager = new MaterialManager();
	engine.property_manager = new PropertyManager();
	std::string materials = fuzz::path("objects.mat");
	fuzz::write(materials, fuzz_object_materials, strlen(fuzz_object_materials));
	std::string properties = fuzz::path("objects.prop");
	fuzz::write(properties, fuzz_object_properties, strlen(fuzz_object_properties));
	// The properties are loaded only if the materials were. Both temporary files are removed
	// either way, before the result is returned.
	int ret = engine.material_manager->load(materials.c_str()) && engine.property_manager->load(properties.c_str());
	unlink(materials.c_str());
	unlink(properties.c_str());
	return ret;
}

#endif /* VELMORA_TESTS_FUZZ_OBJECTS_COMMON_H */
