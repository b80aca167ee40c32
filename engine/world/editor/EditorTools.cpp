/* Editor: the offline tools, each made for one call.
 */

#include "world/editor/Editor.h"
#include "world/editor/EditorLightMap.h"
#include "world/editor/EditorLightProb.h"
#include "world/editor/EditorMesh.h"

// Forwards each editor request to a tool object that lives on the stack for that call, so nothing
// is kept between calls. Arguments and results pass through unchanged, leaving checks and error
// messages to the tools.
int Editor::renderLightMap(Object *object,const Vector<int> &surfaces,int size,Image &image) {
	EditorLightMap light_map;
	return light_map.render(object,surfaces,size,image);
}

int Editor::renderLightProb(LightProb *light,float znear,float zfar,int size) {
	EditorLightProb light_prob;
	return light_prob.render(light,znear,zfar,size);
}

Object *Editor::loadMesh(const char *name) {
	EditorMesh mesh;
	return mesh.load(name);
}

int Editor::saveMesh(const char *name,const Vector<Node*> &nodes) {
	EditorMesh mesh;
	return mesh.save(name,nodes);
}
