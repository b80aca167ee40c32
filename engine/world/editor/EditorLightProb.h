/* EditorLightProb: the bake of a light probe from six renders of the world
 * around its position, assembled into a cube image that the probe turns into
 * its coefficients.
 */

#ifndef __VELMORA_EDITOR_LIGHT_PROB_H__
#define __VELMORA_EDITOR_LIGHT_PROB_H__

#include "base/Base.h"

class LightProb;

/*
 */
class VELMORA_API EditorLightProb {
	public:
		EditorLightProb();
		virtual ~EditorLightProb();
		
		// 0 for a null probe, a size below 1, a bad depth range, or a face
		// the renderer or the image copy could not deliver
		int render(LightProb *light,float znear,float zfar,int size);
};

#endif /* __VELMORA_EDITOR_LIGHT_PROB_H__ */
