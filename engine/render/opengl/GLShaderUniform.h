/* GLShaderUniform: a GLSL program whose uniform blocks live in buffers.
 *
 * Everything of GLShader holds; in addition compile keeps a CPU copy of
 * every active uniform block, the setters write block members into that
 * copy, and flushParameters uploads each block that changed, whole, once.
 * Plain uniforms go to the program as in GLShader.
 *
 * A write never reaches past its member: values beyond what the member
 * holds, or past the end of its block, are dropped.
 */

#ifndef __VELMORA_GL_SHADER_UNIFORM_H__
#define __VELMORA_GL_SHADER_UNIFORM_H__

#include "render/opengl/GLShader.h"

/*
 */
class GLShaderUniform : public GLShader {
	public:
		GLShaderUniform();
		GLShaderUniform(const char *vertex,const char *fragment,const char *defines);
		GLShaderUniform(const char *src,const char *defines);
		~GLShaderUniform() override;
		
		int compile() override;
		void clear() override;
		void destroy() override;
		
		// one upload per block that changed since the last flush
		void flushParameters() override;
		
		// the program and every block's buffer on its binding point
		void bind();
		void bind(GLShaderUniform *previous);
		
		int getNumBlocks() const;
		GLuint getBlockBuffer(int block) const;
		
	protected:
		
		void upload_int(Parameter &parameter,const int *value,int size,int num) override;
		void upload_float(Parameter &parameter,const float *value,int size,int num) override;
		
	private:
		
		struct Block {
			float *data;		// the CPU copy
			short size;			// in floats
			short first;		// dirty range in floats, empty while first >= end
			short end;
			GLuint buffer;
		};
		
		void create_blocks();
		void free_blocks(int delete_buffers);
		void write(Parameter &parameter,const void *value,int size,int num);
		void write_range(Block &block,int offset,const void *value,int n);
		void write_matrix3(Parameter &parameter,const float *value,int num);
		
		int num_blocks;
		Block *blocks;
		int dirty;
};

#endif /* __VELMORA_GL_SHADER_UNIFORM_H__ */
