// material_tool: material libraries outside the engine.
//
//   material_tool roundtrip IN OUT
//
// Loads the library IN by its plain path on the do-nothing back end and
// writes its materials to OUT as the manager writes libraries. The log goes
// to the standard output. Exit 0 when the load succeeded, 1 otherwise.

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "base/Log.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "engine/EngineExpression.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/null/NULLRenderManager.h"

int main(int argc,char **argv) {
	if(argc != 4 || strcmp(argv[1],"roundtrip") != 0) {
		fprintf(stderr,"usage: material_tool roundtrip IN OUT\n");
		return 1;
	}
	// one stream for the whole log
	fflush(stderr);
	dup2(fileno(stdout),fileno(stderr));
	
	engine.render_manager = new NULLRenderManager();
	engine.expression = new EngineExpression();
	engine.material_manager = new MaterialManager();
	MaterialManager *manager = engine.material_manager;
	
	int ret = 1;
	if(manager->load(argv[2])) {
		ret = 0;
		int library = manager->findLibrary(argv[2]);
		Xml xml("materials","version=1.05");
		for(int i = 0; i < manager->getNumMaterials(library); i++) {
			Material *material = manager->getMaterial(library,i);
			Xml *x = xml.addChild("material");
			if(material->save(x) == 0) {
				Log::error("MaterialManager::save(): can't save \"%s\" material\n",material->getName());
				delete xml.removeChild(x);
			}
		}
		if(xml.save(argv[3],0) == 0) {
			Log::error("MaterialManager::save(): can't save \"%s\" file\n",argv[3]);
			ret = 1;
		}
	}
	
	delete engine.material_manager;
	engine.material_manager = nullptr;
	delete engine.expression;
	engine.expression = nullptr;
	delete engine.render_manager;
	engine.render_manager = nullptr;
	fflush(stdout);
	return ret;
}
