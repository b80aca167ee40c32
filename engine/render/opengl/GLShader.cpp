/* GLShader: stages, link and validation, parameter lookup and uploads.
 */

#include <stdio.h>
#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLShader.h"

// what a parameter's cache holds before its first upload, and after an
// upload of more than four values
static const unsigned int gl_shader_unset = 0x55555555u;
static const unsigned int gl_shader_array = 0x5555u;

// the size of the compiler's and linker's log buffers
enum {
	GL_SHADER_LOG_SIZE = 32768,
};

/*
 */
GLShader::GLShader() : class_name("GLShader"), program(0), num_parameters(0) {
	memset(positions,-2,sizeof(positions));
}

GLShader::GLShader(const char *vertex,const char *fragment,const char *defines) : GLShader() {
	load_stages(vertex,fragment,nullptr,defines);
}

GLShader::GLShader(const char *src,const char *defines) : GLShader() {
	load_stages(nullptr,nullptr,src,defines);
}

GLShader::~GLShader() {
	GLShader::clear();
}

/******************************************************************************\
*
* Stages
*
\******************************************************************************/

/* Each stage gets its own name added to the defines, so one source can hold
 * every stage in a block on that name.
 */
void GLShader::load_stages(const char *vertex,const char *fragment,const char *src,const char *defines) {
	static const char *stages[] = { "VERTEX", "CONTROL", "EVALUATE", "GEOMETRY", "FRAGMENT" };
	for(int i = 0; i < 5; i++) {
		const char *source = src;
		if(src == nullptr) {
			if(i == 0) source = vertex;
			else if(i == 4) source = fragment;
			else continue;
		}
		if(source == nullptr) continue;
		String list;
		if(defines && defines[0]) {
			list = defines;
			list += ",";
		}
		list += stages[i];
		switch(i) {
			case 0: loadVertex(source,list.get()); break;
			case 1: loadControl(source,list.get()); break;
			case 2: loadEvaluate(source,list.get()); break;
			case 3: loadGeometry(source,list.get()); break;
			case 4: loadFragment(source,list.get()); break;
		}
	}
	compile();
}

/* 1 when the stage compiled and joined the program. An empty text is a stage
 * the preprocessor left out, which is no error.
 */
int GLShader::load_stage(GLenum type,const char *func,const char *src,const char *defines) {
	char *text = load(src,defines);
	if(text == nullptr) return 0;
	if(text[0] == '\0') {
		Memory::deallocate(text);
		return 0;
	}
	
	// a refused export name is logged by the base; the stage still compiles
	export_stage(text);
	
	GLuint shader = glCreateShader(type);
	const GLchar *source = text;
	glShaderSource(shader,1,&source,nullptr);
	glCompileShader(shader);
	GLint status = 0;
	glGetShaderiv(shader,GL_COMPILE_STATUS,&status);
	
	if(status == 0) {
		char *log = (char*)Memory::allocate(GL_SHADER_LOG_SIZE);
		log[0] = '\0';
		glGetShaderInfoLog(shader,GL_SHADER_LOG_SIZE,nullptr,log);
		log[GL_SHADER_LOG_SIZE - 1] = '\0';
		if(defines) Log::error("%s::%s(): error in \"%s\" file\ndefines: %s\n%s",class_name,func,get_name(src),defines,log);
		else Log::error("%s::%s(): error in \"%s\" file\n%s",class_name,func,get_name(src),log);
		Memory::deallocate(log);
		glDeleteShader(shader);
		Memory::deallocate(text);
		return 0;
	}
	
	if(program == 0) program = glCreateProgram();
	glAttachShader(program,shader);
	// attached, it lives on until the program goes
	glDeleteShader(shader);
	if(type == GL_VERTEX_SHADER) {
		for(int i = 0; i < NUM_ATTRIBUTES; i++) {
			char name[32];
			snprintf(name,sizeof(name),"s_attribute_%d",i);
			glBindAttribLocation(program,i,name);
		}
	}
	
	Memory::deallocate(text);
	return 1;
}

int GLShader::loadVertex(const char *src,const char *defines) {
	return load_stage(GL_VERTEX_SHADER,"loadVertex",src,defines);
}

int GLShader::loadControl(const char *src,const char *defines) {
	return load_stage(GL_TESS_CONTROL_SHADER,"loadControl",src,defines);
}

int GLShader::loadEvaluate(const char *src,const char *defines) {
	return load_stage(GL_TESS_EVALUATION_SHADER,"loadEvaluate",src,defines);
}

int GLShader::loadGeometry(const char *src,const char *defines) {
	return load_stage(GL_GEOMETRY_SHADER,"loadGeometry",src,defines);
}

int GLShader::loadFragment(const char *src,const char *defines) {
	return load_stage(GL_FRAGMENT_SHADER,"loadFragment",src,defines);
}

/******************************************************************************\
*
* Program
*
\******************************************************************************/

/* Links whatever stages joined; a stage that failed is simply missing.
 */
int GLShader::compile() {
	if(program == 0) return 1;
	
	char *log = nullptr;
	GLint status = 0;
	glLinkProgram(program);
	glGetProgramiv(program,GL_LINK_STATUS,&status);
	if(status) {
		GLint old_program = 0;
		dlglGetIntegerv(GL_CURRENT_PROGRAM,&old_program);
		glUseProgram(program);
		static const char *formats[] = { "s_vertex_%d", "s_texture_%d" };
		for(int j = 0; j < 2; j++) {
			for(int i = 0; i < NUM_SAMPLERS; i++) {
				char name[32];
				snprintf(name,sizeof(name),formats[j],i);
				GLint location = glGetUniformLocation(program,name);
				if(location >= 0) glUniform1i(location,i);
			}
		}
		glUseProgram((GLuint)old_program);
		
		glValidateProgram(program);
		glGetProgramiv(program,GL_VALIDATE_STATUS,&status);
	}
	if(status) return 1;
	
	log = (char*)Memory::allocate(GL_SHADER_LOG_SIZE);
	log[0] = '\0';
	glGetProgramInfoLog(program,GL_SHADER_LOG_SIZE,nullptr,log);
	log[GL_SHADER_LOG_SIZE - 1] = '\0';
	Log::error("%s::compile(): %s",class_name,log);
	Memory::deallocate(log);
	glDeleteProgram(program);
	program = 0;
	return 0;
}

/*
 */
void GLShader::reset() {
	num_parameters = 0;
	names.clear();
	memset(positions,-2,sizeof(positions));
	program = 0;
}

void GLShader::clear() {
	if(program && glIsProgram(program)) glDeleteProgram(program);
	reset();
}

void GLShader::destroy() {
	reset();
}

/*
 */
void GLShader::bind() {
	if(program) glUseProgram(program);
}

void GLShader::unbind() {
	if(program) glUseProgram(0);
}

void GLShader::bind(GLShader *previous) {
	bind();
}

void GLShader::unbind(GLShader *next) {
	if(program && (next == nullptr || next->program == 0)) glUseProgram(0);
}

GLuint GLShader::getProgramID() const {
	return program;
}

/******************************************************************************\
*
* Parameters
*
\******************************************************************************/

/*
 */
int GLShader::add_parameter(const char *name,int location) {
	if(num_parameters >= MAX_PARAMETERS) {
		Log::error("%s::findParameter(): \"%s\" is past the %d parameters a program may have\n",class_name,name,(int)MAX_PARAMETERS);
		names.append(String(name),-1);
		return -1;
	}
	int index = num_parameters++;
	Parameter &parameter = parameters[index];
	parameter.location = location;
	parameter.block = 0;
	parameter.offset = 0;
	parameter.size = 0;
	for(int i = 0; i < 4; i++) parameter.cache[i] = gl_shader_unset;
	names.append(String(name),index);
	return index;
}

GLShader::Parameter *GLShader::get_parameter(int index) {
	if(index < 0 || index >= num_parameters) return nullptr;
	return &parameters[index];
}

/*
 */
int GLShader::findParameter(int position) {
	if(position < 0 || position >= NUM_POSITIONS) return -1;
	return positions[position];
}

int GLShader::findParameter(const char *name) {
	if(name == nullptr) return -1;
	Map<String,int>::Iterator it = names.find(String(name));
	if(it != names.end()) return it->data;
	if(program) {
		GLint location = glGetUniformLocation(program,name);
		if(location != -1) return add_parameter(name,location);
	}
	names.append(String(name),-1);
	return -1;
}

int GLShader::findParameter(const char *name,int position) {
	if(position < 0 || position >= NUM_POSITIONS) return findParameter(name);
	if(positions[position] == -2) positions[position] = (signed char)findParameter(name);
	return positions[position];
}

/*
 */
int GLShader::update_cache(Parameter &parameter,const void *value,int n) {
	const unsigned int *words = (const unsigned int*)value;
	int changed = 0;
	for(int i = 0; i < n; i++) {
		if(parameter.cache[i] != words[i]) {
			parameter.cache[i] = words[i];
			changed = 1;
		}
	}
	return changed;
}

void GLShader::setParameterBool(int index,int value) {
	Parameter *parameter = get_parameter(index);
	if(parameter == nullptr) return;
	if(parameter->cache[0] == (unsigned int)value) return;
	parameter->cache[0] = (unsigned int)value;
	if(parameter->location != -1) glUniform1i(parameter->location,value);
	else upload_int(*parameter,&value,1,1);
}

void GLShader::setParameterInt(int index,const int *value,int size) {
	Parameter *parameter = get_parameter(index);
	if(parameter == nullptr || size <= 0 || size > 4) return;
	if(update_cache(*parameter,value,size) == 0) return;
	upload_int(*parameter,value,size,1);
}

void GLShader::setParameterFloat(int index,const float *value,int size) {
	Parameter *parameter = get_parameter(index);
	if(parameter == nullptr || size <= 0) return;
	if(size <= 4) {
		if(update_cache(*parameter,value,size) == 0) return;
		upload_float(*parameter,value,size,1);
	} else if(size == 9 || size == 16) {
		upload_float(*parameter,value,size,1);
	}
}

void GLShader::setParameterFloatArray(int index,const float *value,int size,int num) {
	Parameter *parameter = get_parameter(index);
	if(parameter == nullptr || size <= 0 || num <= 0) return;
	long long n = (long long)size * num;
	if(n <= 4) {
		if(update_cache(*parameter,value,(int)n) == 0) return;
	} else {
		parameter->cache[0] = gl_shader_array;
	}
	upload_float(*parameter,value,size,num);
}

/*
 */
void GLShader::upload_int(Parameter &parameter,const int *value,int size,int num) {
	switch(size) {
		case 1: glUniform1iv(parameter.location,num,value); break;
		case 2: glUniform2iv(parameter.location,num,value); break;
		case 3: glUniform3iv(parameter.location,num,value); break;
		case 4: glUniform4iv(parameter.location,num,value); break;
	}
}

void GLShader::upload_float(Parameter &parameter,const float *value,int size,int num) {
	switch(size) {
		case 1: glUniform1fv(parameter.location,num,value); break;
		case 2: glUniform2fv(parameter.location,num,value); break;
		case 3: glUniform3fv(parameter.location,num,value); break;
		case 4: glUniform4fv(parameter.location,num,value); break;
		case 9: glUniformMatrix3fv(parameter.location,num,GL_FALSE,value); break;
		case 16: glUniformMatrix4fv(parameter.location,num,GL_FALSE,value); break;
	}
}
