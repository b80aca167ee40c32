/* NULLShader: the do-nothing back end's program.
 *
 * Accepts the vertex and fragment stages without keeping them and knows no
 * parameter, so every lookup answers -1 and the setters by name log their
 * miss through the base.
 */

#ifndef __VELMORA_NULL_SHADER_H__
#define __VELMORA_NULL_SHADER_H__

#include "render/Shader.h"

/*
 */
class NULLShader : public Shader {
	public:
		NULLShader();
		NULLShader(const char *vertex,const char *fragment,const char *defines);
		NULLShader(const char *src,const char *defines);
		~NULLShader() override;
		
		// the forms by name are the base's
		using Shader::setParameterBool;
		using Shader::setParameterInt;
		using Shader::setParameterFloat;
		using Shader::setParameterFloatArray;
		
		int loadVertex(const char *src,const char *defines) override;
		int loadFragment(const char *src,const char *defines) override;
		
		int compile() override;
		
		void clear() override;
		void destroy() override;
		
		int findParameter(int slot) override;
		int findParameter(const char *name) override;
		int findParameter(const char *name,int slot) override;
		
		void setParameterBool(int index,int value) override;
		void setParameterInt(int index,const int *value,int size) override;
		void setParameterFloat(int index,const float *value,int size) override;
		void setParameterFloatArray(int index,const float *value,int size,int num) override;
};

#endif /* __VELMORA_NULL_SHADER_H__ */
