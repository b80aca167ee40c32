/* Material: how a surface is drawn, as far as the world asks it.
 */

#ifndef __VELMORA_MATERIAL_H__
#define __VELMORA_MATERIAL_H__

#include "base/Base.h"

class Shader;

/*
 */
class VELMORA_API Material {
	public:
		Material() { }
		virtual ~Material() { }
		
		// the shader of a render pass for an object node type; null for none
		virtual Shader *getShader(int pass,int type) { return 0; }
};

#endif /* __VELMORA_MATERIAL_H__ */
