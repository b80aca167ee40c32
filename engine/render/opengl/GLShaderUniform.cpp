/* GLShaderUniform: block copies, member writes and the flush.
 */

#include <string.h>

#include "base/Memory.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLShaderUniform.h"

/*
 */
GLShaderUniform::GLShaderUniform() : num_blocks(0), blocks(nullptr), dirty(0) {
	class_name = "GLShaderUniform";
}

// the stages load here, not in the base's constructor, so that this class's
// compile builds the blocks
GLShaderUniform::GLShaderUniform(const char *vertex,const char *fragment,const char *defines) : GLShaderUniform() {
	load_stages(vertex,fragment,nullptr,defines);
}

GLShaderUniform::GLShaderUniform(const char *src,const char *defines) : GLShaderUniform() {
	load_stages(nullptr,nullptr,src,defines);
}

GLShaderUniform::~GLShaderUniform() {
	GLShaderUniform::clear();
}

/******************************************************************************\
*
* Blocks
*
\******************************************************************************/

/* Components of a member of this type, as the block's copy counts them.
 */
static int gl_shader_uniform_components(GLenum type) {
	switch(type) {
		case GL_FLOAT_VEC2: case GL_INT_VEC2: case GL_BOOL_VEC2: case GL_UNSIGNED_INT_VEC2: return 2;
		case GL_FLOAT_VEC3: case GL_INT_VEC3: case GL_BOOL_VEC3: case GL_UNSIGNED_INT_VEC3: return 3;
		case GL_FLOAT_VEC4: case GL_INT_VEC4: case GL_BOOL_VEC4: case GL_UNSIGNED_INT_VEC4: return 4;
		case GL_FLOAT_MAT3: return 9;
		case GL_FLOAT_MAT4: return 16;
	}
	return 1;
}

int GLShaderUniform::compile() {
	free_blocks(1);
	if(GLShader::compile() == 0) return 0;
	if(program) create_blocks();
	return 1;
}

void GLShaderUniform::create_blocks() {
	GLint count = 0;
	glGetProgramiv(program,GL_ACTIVE_UNIFORM_BLOCKS,&count);
	if(count <= 0) return;
	
	blocks = (Block*)Memory::allocate(sizeof(Block) * count);
	memset(blocks,0,sizeof(Block) * count);
	num_blocks = count;
	
	for(int i = 0; i < count; i++) {
		Block &block = blocks[i];
		GLint bytes = 0;
		glGetActiveUniformBlockiv(program,i,GL_UNIFORM_BLOCK_DATA_SIZE,&bytes);
		// sizes and offsets are kept in 16 bits
		if(bytes < 0) bytes = 0;
		if(bytes > 32767 * 4) bytes = 32767 * 4;
		block.size = (short)(bytes / 4);
		block.data = (float*)Memory::allocate(sizeof(float) * (block.size + 1));
		memset(block.data,0xff,sizeof(float) * block.size);
		block.first = block.size;
		block.end = 0;
		
		glGenBuffers(1,&block.buffer);
		glBindBuffer(GL_UNIFORM_BUFFER,block.buffer);
		glBufferData(GL_UNIFORM_BUFFER,bytes,nullptr,GL_DYNAMIC_DRAW);
		glBindBufferBase(GL_UNIFORM_BUFFER,i,block.buffer);
		glUniformBlockBinding(program,i,i);
		
		GLint num_members = 0;
		glGetActiveUniformBlockiv(program,i,GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS,&num_members);
		if(num_members <= 0) continue;
		GLint *members = new GLint[num_members];
		glGetActiveUniformBlockiv(program,i,GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES,members);
		for(int j = 0; j < num_members; j++) {
			GLuint member = (GLuint)members[j];
			char name[1024];
			name[0] = '\0';
			glGetActiveUniformName(program,member,sizeof(name),nullptr,name);
			name[sizeof(name) - 1] = '\0';
			GLint type = 0;
			GLint length = 0;
			GLint offset = 0;
			glGetActiveUniformsiv(program,1,&member,GL_UNIFORM_TYPE,&type);
			glGetActiveUniformsiv(program,1,&member,GL_UNIFORM_SIZE,&length);
			glGetActiveUniformsiv(program,1,&member,GL_UNIFORM_OFFSET,&offset);
			int index = add_parameter(name,-1);
			if(index < 0) continue;
			Parameter &parameter = parameters[index];
			parameter.block = (short)i;
			parameter.offset = (short)(offset / 4);
			long long size = (long long)length * gl_shader_uniform_components((GLenum)type);
			parameter.size = (short)((size > 32767) ? 32767 : size);
		}
		delete [] members;
	}
	
	glBindBuffer(GL_UNIFORM_BUFFER,0);
}

void GLShaderUniform::free_blocks(int delete_buffers) {
	for(int i = 0; i < num_blocks; i++) {
		Memory::deallocate(blocks[i].data);
		if(delete_buffers && blocks[i].buffer && glIsBuffer(blocks[i].buffer)) glDeleteBuffers(1,&blocks[i].buffer);
	}
	Memory::deallocate(blocks);
	blocks = nullptr;
	num_blocks = 0;
}

void GLShaderUniform::clear() {
	GLShader::clear();
	free_blocks(1);
}

void GLShaderUniform::destroy() {
	GLShader::destroy();
	free_blocks(0);
}

/*
 */
int GLShaderUniform::getNumBlocks() const {
	return num_blocks;
}

GLuint GLShaderUniform::getBlockBuffer(int block) const {
	if(block < 0 || block >= num_blocks) return 0;
	return blocks[block].buffer;
}

void GLShaderUniform::bind() {
	GLShader::bind();
	for(int i = 0; i < num_blocks; i++) glBindBufferBase(GL_UNIFORM_BUFFER,i,blocks[i].buffer);
}

void GLShaderUniform::bind(GLShaderUniform *previous) {
	bind();
}

/******************************************************************************\
*
* Writes and the flush
*
\******************************************************************************/

/*
 */
void GLShaderUniform::upload_int(Parameter &parameter,const int *value,int size,int num) {
	if(parameter.location != -1) GLShader::upload_int(parameter,value,size,num);
	else write(parameter,value,size,num);
}

void GLShaderUniform::upload_float(Parameter &parameter,const float *value,int size,int num) {
	if(parameter.location != -1) GLShader::upload_float(parameter,value,size,num);
	else write(parameter,value,size,num);
}

/* n floats at the offset, clipped to the block; the dirty range widens only
 * when the bytes changed.
 */
void GLShaderUniform::write_range(Block &block,int offset,const void *value,int n) {
	if(offset < 0 || offset >= block.size) return;
	if(n > block.size - offset) n = block.size - offset;
	if(n <= 0) return;
	size_t bytes = sizeof(float) * n;
	if(memcmp(block.data + offset,value,bytes) == 0) return;
	memcpy(block.data + offset,value,bytes);
	if(offset < block.first) block.first = (short)offset;
	if(offset + n > block.end) block.end = (short)(offset + n);
	dirty = 1;
}

/* size components in each of num elements. A vec4 or a single element goes in
 * as it is; otherwise every element starts on its own 16-byte row.
 */
void GLShaderUniform::write(Parameter &parameter,const void *value,int size,int num) {
	if(parameter.block < 0 || parameter.block >= num_blocks) return;
	Block &block = blocks[parameter.block];
	const float *src = (const float*)value;
	if(size == 9) {
		write_matrix3(parameter,src,num);
		return;
	}
	if(size == 4 || num == 1) {
		long long n = (long long)size * num;
		if(n > parameter.size) n = parameter.size;
		write_range(block,parameter.offset,src,(int)n);
		return;
	}
	int stride = (size + 3) & ~3;
	int length = parameter.size / size;
	for(int k = 0; k < num && k < length; k++) {
		write_range(block,parameter.offset + k * stride,src + k * size,size);
	}
}

/* A 3x3 matrix keeps each column on a 16-byte row of the block, so its nine
 * floats go in as three columns of three.
 */
void GLShaderUniform::write_matrix3(Parameter &parameter,const float *src,int num) {
	if(parameter.block < 0 || parameter.block >= num_blocks) return;
	Block &block = blocks[parameter.block];
	int length = parameter.size / 9;
	for(int k = 0; k < num && k < length; k++) {
		for(int c = 0; c < 3; c++) write_range(block,parameter.offset + k * 12 + c * 4,src + k * 9 + c * 3,3);
	}
}

void GLShaderUniform::flushParameters() {
	if(dirty == 0) return;
	for(int i = 0; i < num_blocks; i++) {
		Block &block = blocks[i];
		if(block.first >= block.end) continue;
		glBindBuffer(GL_UNIFORM_BUFFER,block.buffer);
		glBufferData(GL_UNIFORM_BUFFER,(GLsizeiptr)block.size * sizeof(float),block.data,GL_DYNAMIC_DRAW);
		glBindBufferBase(GL_UNIFORM_BUFFER,i,block.buffer);
		block.first = block.size;
		block.end = 0;
	}
	dirty = 0;
}
