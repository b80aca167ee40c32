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
		virtual ~NULLShader();
		
		// the forms by name are the base's
		using Shader::setParameterBool;
		using Shader::setParameterInt;
		using Shader::setParameterFloat;
		using Shader::setParameterFloatArray;
		
		virtual int loadVertex(const char *src,const char *defines);
		virtual int loadFragment(const char *src,const char *defines);
		
		virtual int compile();
		
		virtual void clear();
		virtual void destroy();
		
		virtual int findParameter(int slot);
		virtual int findParameter(const char *name);
		virtual int findParameter(const char *name,int slot);
		
		virtual void setParameterBool(int index,int value);
		virtual void setParameterInt(int index,const int *value,int size);
		virtual void setParameterFloat(int index,const float *value,int size);
		virtual void setParameterFloatArray(int index,const float *value,int size,int num);
};

#endif /* __VELMORA_NULL_SHADER_H__ */
