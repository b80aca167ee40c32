/* GLShader: a GLSL program of up to five stages.
 *
 * Attributes "s_attribute_N" sit at location N, the samplers "s_vertex_N"
 * and "s_texture_N" on texture unit N, fixed for every program. Parameter
 * names are looked up once and remembered, found or not; a caller may also
 * keep a lookup at a position of its own (0 to 255) for a one-byte answer.
 * Uploads of up to four values are skipped when the bits did not change.
 *
 * A program holds at most 127 parameters: the position cache keeps an index
 * in a signed byte. Main thread only, with the context current.
 */

#ifndef __VELMORA_GL_SHADER_H__
#define __VELMORA_GL_SHADER_H__

#include "base/Map.h"
#include "base/String.h"
#include "render/Shader.h"
#include "render/opengl/GLTypes.h"

/*
 */
class GLShader : public Shader {
	public:
		GLShader();
		// the two stages from their files (a null name is skipped), then compile
		GLShader(const char *vertex,const char *fragment,const char *defines);
		// every stage from one source, each under its stage name, then compile
		GLShader(const char *src,const char *defines);
		~GLShader() override;
		
		using Shader::setParameterBool;
		using Shader::setParameterInt;
		using Shader::setParameterFloat;
		using Shader::setParameterFloatArray;
		
		int loadVertex(const char *src,const char *defines) override;
		int loadControl(const char *src,const char *defines) override;
		int loadEvaluate(const char *src,const char *defines) override;
		int loadGeometry(const char *src,const char *defines) override;
		int loadFragment(const char *src,const char *defines) override;
		
		// 1 when linked and valid, or when no stage was loaded
		int compile() override;
		
		void clear() override;
		void destroy() override;
		
		// the byte cached at the position, -2 when none was looked up
		int findParameter(int position) override;
		int findParameter(const char *name) override;
		int findParameter(const char *name,int position) override;
		
		void setParameterBool(int index,int value) override;
		void setParameterInt(int index,const int *value,int size) override;
		void setParameterFloat(int index,const float *value,int size) override;
		void setParameterFloatArray(int index,const float *value,int size,int num) override;
		
		void bind();
		void unbind();
		void bind(GLShader *previous);
		void unbind(GLShader *next);
		
		// 0 until a stage compiled, and after a failed link
		GLuint getProgramID() const;
		
		enum {
			MAX_PARAMETERS = 127,
			NUM_POSITIONS = 256,
			NUM_ATTRIBUTES = 16,
			NUM_SAMPLERS = 32,
		};
		
	protected:
		
		struct Parameter {
			int location;			// -1 for a member of a uniform block
			short block;			// block members only: block, offset and size in floats
			short offset;
			short size;
			unsigned int cache[4];	// raw bits of the last upload
		};
		
		// a new parameter, or -1 when the program has all it may hold
		int add_parameter(const char *name,int location);
		Parameter *get_parameter(int index);
		
		// the upload after the value cache let it through
		virtual void upload_int(Parameter &parameter,const int *value,int size,int num);
		virtual void upload_float(Parameter &parameter,const float *value,int size,int num);
		
		// forgets the parameters and the program name
		void reset();
		
		// the stages of either constructor, then compile; a null source is skipped
		void load_stages(const char *vertex,const char *fragment,const char *src,const char *defines);
		
		// messages name the class: "GLShader" or a derived one
		const char *class_name;
		GLuint program;
		int num_parameters;
		Parameter parameters[MAX_PARAMETERS];
		Map<String,int> names;
		signed char positions[NUM_POSITIONS];
		
	private:
		
		int load_stage(GLenum type,const char *func,const char *src,const char *defines);
		// 1 when some of the n words differ, which are then copied into the cache
		static int update_cache(Parameter &parameter,const void *value,int n);
};

#endif /* __VELMORA_GL_SHADER_H__ */
