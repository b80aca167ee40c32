// What every decal fuzz input is read against: a material library, a
// three-surface object with id 1 and a decal node of each kind.

#ifndef VELMORA_TESTS_FUZZ_DECALS_COMMON_H
#define VELMORA_TESTS_FUZZ_DECALS_COMMON_H

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "FuzzFiles.h"
#include "engine/Engine.h"
#include "objects/decals/Decal.h"
#include "objects/decals/DecalOmni.h"
#include "objects/decals/DecalOrtho.h"
#include "objects/decals/DecalProj.h"
#include "objects/Object.h"
#include "objects/decals/ObjectDecal.h"
#include "render/materials/MaterialManager.h"

static const char *fuzz_decal_materials =
	"<materials version=\"1.05\">\n"
	" <material name=\"paint\"/>\n"
	" <material name=\"chalk\" parent=\"paint\"/>\n"
	"</materials>\n";

class FuzzDecalObject : public Object {
	public:
		FuzzDecalObject() : Object(Node::OBJECT_MESH) {
			box.set(vec3(-1.0f), vec3(1.0f));
			sphere.set(box);
			update_surfaces();
		}
		int getNumSurfaces() const override { return 3; }
		const char *getSurfaceName(int surface) const override {
			static const char *names[3] = { "a", "b", "c" };
			return names[surface];
		}
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		const BoundBox &getBoundBox(int) const override { return box; }
		const BoundSphere &getBoundSphere(int) const override { return sphere; }
		BoundBox box;
		BoundSphere sphere;
};

// the ids saved records name: the object 1, the decal nodes 2, 3 and 4
enum { FUZZ_DECAL_OBJECT = 1, FUZZ_DECAL_OMNI, FUZZ_DECAL_PROJ, FUZZ_DECAL_ORTHO };

static inline int fuzz_decal_init() {
	engine.material_manager = new MaterialManager();
	std::string materials = fuzz::path("decals.mat");
	fuzz::write(materials, fuzz_decal_materials, strlen(fuzz_decal_materials));
	int ret = engine.material_manager->load(materials.c_str());
	unlink(materials.c_str());
	return ret;
}

// a node of the kind chosen by the first byte
static inline Decal *fuzz_decal_node(unsigned char kind) {
	switch(kind % 3) {
		case 0: return new DecalOmni();
		case 1: return new DecalProj();
		default: return new DecalOrtho();
	}
}

// a record of one triangle on the object's surface, in the node's list
static inline ObjectDecal *fuzz_decal_record(Decal *node, Object *object, int surface) {
	ObjectDecal *decal = new ObjectDecal(object, surface);
	ObjectDecal::StaticVertex v[3];
	const vec3 p[3] = { vec3(0.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f) };
	for(int i = 0; i < 3; i++) {
		v[i].xyz = p[i];
		v[i].normal = vec3(0.0f, 0.0f, 1.0f);
		v[i].texcoord = vec4(p[i].x, p[i].y, 0.5f, 1.0f);
	}
	decal->addStaticPolygon(v, 3);
	decal->setMaterial(engine.material_manager->findMaterial("chalk"));
	decal->setDecal(node);
	node->addObjectDecal(decal);
	decal->updateTransform();
	return decal;
}

#endif /* VELMORA_TESTS_FUZZ_DECALS_COMMON_H */
