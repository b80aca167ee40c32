/* EditorLightProb: six cube faces through the renderer.
 */

#include <string.h>

#include "world/editor/EditorLightProb.h"
#include "world/lights/LightProb.h"
#include "base/Log.h"
#include "engine/Engine.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "render/Render.h"

// Renders the surroundings of a probe six times from its position, one view per cube face, and
// copies each result into one cube image. The arguments and renderer are checked first. The probe
// receives the cube only after all six faces succeed, so an early return leaves its image
// untouched.
EditorLightProb::EditorLightProb() {
	
}

EditorLightProb::~EditorLightProb() {
	
}

int EditorLightProb::render(LightProb *light,float znear,float zfar,int size) {
	if(light == nullptr) {
		Log::error("EditorLightProb::render(): light is NULL\n");
		return 0;
	}
	if(size < 1) {
		Log::error("EditorLightProb::render(): bad size %d\n",size);
		return 0;
	}
	// The negated comparisons also reject NaN, which a plain znear <= 0.0f would let through.
	if(!(znear > 0.0f) || !(znear < zfar)) {
		Log::error("EditorLightProb::render(): bad clipping distances %g %g\n",znear,zfar);
		return 0;
	}
	if(engine.render == nullptr) {
		Log::error("EditorLightProb::render(): render is not initialized\n");
		return 0;
	}
	
	vec3 position = light->getWorldTransform().getColumn3(3);
	// The half extent equals the near distance, so each view spans 90 degrees: 0.1 wide at
	// distance 0.1 is 45 degrees either side.
	mat4 projection = frustum(-znear,znear,-znear,znear,znear,zfar);
	
	Image face;
	Image cube;
	for(int i = 0; i < 6; i++) {
		mat4 modelview = cubeTransform(i) * translate(-position);
		engine.render->renderImage(projection,modelview,face,size,size,nullptr,1);
		if(face.isLoaded() == 0 || face.getType() != IMAGE_2D || face.getWidth() != size || face.getHeight() != size) {
			Log::error("EditorLightProb::render(): can't render %d face\n",i);
			return 0;
		}
		// The first face decides the cube's format; a later face in another format is refused,
		// since the raw copy below needs equal pixel sizes.
		if(i == 0 && cube.createCube(size,size,face.getFormat(),1,1) == 0) {
			Log::error("EditorLightProb::render(): can't create cube image\n");
			return 0;
		}
		// the render comes top row first; cube faces keep theirs bottom first,
		// as a cube target drawn with the same view holds them
		if(face.flip() == 0 || face.getFormat() != cube.getFormat()) {
			Log::error("EditorLightProb::render(): can't copy %d face\n",i);
			return 0;
		}
		unsigned char *dest = cube.getPixelsCube(i,0);
		const unsigned char *src = face.getPixels2D(0);
		if(dest == nullptr || src == nullptr) {
			Log::error("EditorLightProb::render(): can't copy %d face\n",i);
			return 0;
		}
		memcpy(dest,src,(size_t)size * size * face.getPixelSize());
	}
	
	light->setImageTexture(cube);
	return 1;
}
