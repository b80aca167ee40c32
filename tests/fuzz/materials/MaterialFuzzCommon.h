// The fixed material library the state target restores into, and the
// registry the material readers need.

#ifndef VELMORA_TESTS_FUZZ_MATERIAL_COMMON_H
#define VELMORA_TESTS_FUZZ_MATERIAL_COMMON_H

#include "FuzzFiles.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "engine/EngineExpression.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/null/NULLRenderManager.h"

// states, textures and parameters of every kind
static const char *fuzz_material_library =
	"<materials version=\"1.05\">\n"
	"<material name=\"base\">\n"
	"<state name=\"emission\">0</state>\n"
	"<state name=\"mode\" type=\"switch\" items=\"a,b,c\">1</state>\n"
	"<state name=\"tessellation\">0</state>\n"
	"<texture name=\"diffuse\">diffuse.png</texture>\n"
	"<texture name=\"light\" type=\"light_image\"/>\n"
	"<parameter name=\"color\" type=\"color\">1 1 1 1</parameter>\n"
	"<parameter name=\"scale\" type=\"slider\">0.5</parameter>\n"
	"<parameter name=\"pulse\" type=\"expression\">vec4(1, 2, 3, 4)</parameter>\n"
	"<shader pass=\"ambient\" emission=\"1\" vertex=\"v\" alpha_test_defines=\"0,A\"/>\n"
	"</material>\n"
	"</materials>\n";

// the registry with a manager that holds the library above
inline Material *fuzz_material_base() {
	static Material *base = nullptr;
	if(base) return base;
	engine.render_manager = new NULLRenderManager();
	engine.expression = new EngineExpression();
	engine.material_manager = new MaterialManager();
	std::string name = fuzz::path("base.mat");
	fuzz::write(name, fuzz_material_library, strlen(fuzz_material_library));
	engine.material_manager->load(name.c_str());
	unlink(name.c_str());
	base = engine.material_manager->findMaterial("base");
	if(base == nullptr) abort();
	return base;
}

#endif /* VELMORA_TESTS_FUZZ_MATERIAL_COMMON_H */
