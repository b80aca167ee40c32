/* GLFfp: built-in programs, streaming rings and the full-screen triangle.
 */

#include <stdio.h>
#include <string.h>

#include "base/Log.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLFfp.h"

/******************************************************************************\
*
* Built-in programs
*
\******************************************************************************/

/* The texts stay as they are: no version line, float suffixes; the drivers
 * in use compile them, at most with a warning.
 */
static const char *gl_ffp_vertex_shader =
	"attribute vec4 s_attribute_0;\n"
	"attribute vec4 s_attribute_1;\n"
	"attribute vec4 s_attribute_2;\n"
	"attribute vec4 s_attribute_3;\n"
	"attribute vec4 s_attribute_4;\n"
	"attribute vec4 s_attribute_5;\n"
	"attribute vec4 s_attribute_6;\n"
	"void main() {\n"
	"\tgl_Position.x = dot(s_attribute_0,s_attribute_3);\n"
	"\tgl_Position.y = dot(s_attribute_0,s_attribute_4);\n"
	"\tgl_Position.z = dot(s_attribute_0,s_attribute_5);\n"
	"\tgl_Position.w = dot(s_attribute_0,s_attribute_6);\n"
	"\tgl_TexCoord[0] = s_attribute_1;\n"
	"\tgl_FrontColor = s_attribute_2;\n"
	"}\n";

static const char *gl_ffp_fragment_shaders[GLFfp::NUM_MODES] = {
	
	// texture times colour
	"uniform sampler2D s_texture_0;\n"
	"void main() {\n"
	"\tgl_FragData[0] = texture2D(s_texture_0,gl_TexCoord[0].xy) * gl_Color;\n"
	"\tgl_FragData[1] = gl_FragData[0];\n"
	"}\n",
	
	// depth compare at 0.99 times colour
	"uniform sampler2DShadow s_texture_0;\n"
	"void main() {\n"
	"\tgl_FragData[0] = shadow2D(s_texture_0,vec3(gl_TexCoord[0].xy,0.99f)) * gl_Color;\n"
	"\tgl_FragData[1] = gl_FragData[0];\n"
	"}\n",
	
	// two images in one texture, blended by the second one's alpha
	"uniform sampler2D s_texture_0;\n"
	"void main() {\n"
	"\tvec4 color_0 = texture2D(s_texture_0,gl_TexCoord[0].xy + vec2(0.0f,0.0f));\n"
	"\tvec4 color_1 = texture2D(s_texture_0,gl_TexCoord[0].xy + vec2(0.0f,0.5f));\n"
	"\tfloat weight = clamp(color_1.w * gl_TexCoord[0].z + gl_TexCoord[0].w,0.0f,1.0f);\n"
	"\tgl_FragData[0] = vec4(mix(color_1.xyz,color_0.xyz,weight),color_0.w) * gl_Color;\n"
	"\tgl_FragData[1] = gl_FragData[0];\n"
	"}\n",
	
	// colour only
	"void main() {\n"
	"\tgl_FragData[0] = gl_Color;\n"
	"\tgl_FragData[1] = gl_Color;\n"
	"}\n",
	
	// texture raised to 1/2.2 times colour
	"uniform sampler2D s_texture_0;\n"
	"void main() {\n"
	"\tvec4 color = texture2D(s_texture_0,gl_TexCoord[0].xy);\n"
	"\tcolor.xyz = pow(color.xyz,vec3(1.0f / 2.2f));\n"
	"\tgl_FragData[0] = color * gl_Color;\n"
	"\tgl_FragData[1] = gl_FragData[0];\n"
	"}\n",
	
	// limited-range YUV texture (Y 16-235, U and V 16-240) to RGB times colour
	"uniform sampler2D s_texture_0;\n"
	"void main() {\n"
	"\tvec4 yuv = texture2D(s_texture_0,gl_TexCoord[0].xy);\n"
	"\tfloat l = (yuv.x - 0.0627451f) * 1.1643836f;\n"
	"\tvec2 c = (yuv.yz - 0.5019608f) * 1.1383929f;\n"
	"\tvec3 color = vec3(1.40200f * c.y,-0.71414f * c.y - 0.34414f * c.x,1.77200f * c.x) + l;\n"
	"\tgl_FragData[0] = vec4(color,yuv.w) * gl_Color;\n"
	"\tgl_FragData[1] = gl_FragData[0];\n"
	"}\n",
};

// the size of the compiler's and linker's log buffers
enum {
	GL_FFP_LOG_SIZE = 32768,
};

/******************************************************************************\
*
* GLFfp
*
\******************************************************************************/

/*
 */
GLFfp::GLFfp() : enabled(0), programs_built(0),
	vertex_capacity(0), vertex_offset(0), vertex_array(0), vertex_buffer(0),
	indices_capacity(0), indices_offset(0), indices_buffer(0),
	screen_vertex_array(0), screen_vertex_buffer(0) {
	// identity until the first setOrtho or setTransform
	for(int i = 0; i < 16; i++) transform[i] = (i % 5 == 0) ? 1.0f : 0.0f;
	for(int i = 0; i < NUM_MODES; i++) programs[i] = 0;
}

/* Only objects this drawer made are asked about, so a drawer that never drew
 * makes no OpenGL call at all.
 */
GLFfp::~GLFfp() {
	for(int i = 0; i < NUM_MODES; i++) {
		if(programs[i] && glIsProgram(programs[i])) glDeleteProgram(programs[i]);
	}
	GLuint arrays[2] = { vertex_array, screen_vertex_array };
	for(int i = 0; i < 2; i++) {
		if(arrays[i] && glIsVertexArray(arrays[i])) glDeleteVertexArrays(1,&arrays[i]);
	}
	GLuint buffers[3] = { vertex_buffer, indices_buffer, screen_vertex_buffer };
	for(int i = 0; i < 3; i++) {
		if(buffers[i] && glIsBuffer(buffers[i])) glDeleteBuffers(1,&buffers[i]);
	}
}

/*
 */
int GLFfp::isEnabled() const {
	return enabled;
}

void GLFfp::enable(int mode) {
	enabled = 1;
	if(programs_built == 0) create_programs();
	if(vertex_array == 0) create_buffers();
	if(mode >= 0 && mode < NUM_MODES) glUseProgram(programs[mode]);
	glBindVertexArray(vertex_array);
	glBindBuffer(GL_ARRAY_BUFFER,vertex_buffer);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_buffer);
}

void GLFfp::disable() {
	enabled = 0;
	glBindVertexArray(0);
	glUseProgram(0);
}

/*
 */
void GLFfp::setOrtho(int width,int height) {
	for(int i = 0; i < 16; i++) transform[i] = 0.0f;
	transform[0] = 2.0f / width;
	transform[5] = -2.0f / height;
	transform[12] = -1.0f;
	transform[13] = 1.0f;
	transform[15] = 1.0f;
	if(enabled) send_transform();
}

void GLFfp::setTransform(const float *m) {
	for(int i = 0; i < 16; i++) transform[i] = m[i];
	if(enabled) send_transform();
}

void GLFfp::getTransform(float *m) {
	for(int i = 0; i < 16; i++) m[i] = transform[i];
}

// row i of the column-major matrix to attribute 3 + i
void GLFfp::send_transform() {
	for(int i = 0; i < 4; i++) {
		glVertexAttrib4f(3 + i,transform[i],transform[i + 4],transform[i + 8],transform[i + 12]);
	}
}

/*
 */
int GLFfp::getVertexRingCapacity() const {
	return vertex_capacity;
}

int GLFfp::getVertexRingOffset() const {
	return vertex_offset;
}

int GLFfp::getIndexRingOffset() const {
	return indices_offset;
}

GLuint GLFfp::getProgram(int mode) const {
	if(mode < 0 || mode >= NUM_MODES) return 0;
	return programs[mode];
}

/******************************************************************************\
*
* Programs
*
\******************************************************************************/

/* 0 when the text does not compile, after logging why.
 */
GLuint GLFfp::create_shader(GLenum type,const char *src) {
	GLuint shader = glCreateShader(type);
	glShaderSource(shader,1,&src,nullptr);
	glCompileShader(shader);
	GLint status = 0;
	glGetShaderiv(shader,GL_COMPILE_STATUS,&status);
	if(status == 0) {
		char *log = new char[GL_FFP_LOG_SIZE];
		log[0] = '\0';
		glGetShaderInfoLog(shader,GL_FFP_LOG_SIZE,nullptr,log);
		log[GL_FFP_LOG_SIZE - 1] = '\0';
		Log::error("GLFfp::create_shader(): can't create shader\n%s",log);
		delete [] log;
		glDeleteShader(shader);
		return 0;
	}
	return shader;
}

/* Built once per drawer: a mode whose program failed keeps handle 0, and
 * enabling it makes program 0 current.
 */
void GLFfp::create_programs() {
	programs_built = 1;
	
	GLuint vertex = create_shader(GL_VERTEX_SHADER,gl_ffp_vertex_shader);
	GLuint fragments[NUM_MODES];
	for(int i = 0; i < NUM_MODES; i++) {
		fragments[i] = create_shader(GL_FRAGMENT_SHADER,gl_ffp_fragment_shaders[i]);
	}
	
	for(int i = 0; i < NUM_MODES; i++) {
		programs[i] = 0;
		// a stage that did not compile was logged; linking without it would
		// make a program of the fixed pipeline's, which is no mode of ours
		if(vertex == 0 || fragments[i] == 0) continue;
		
		GLuint program = glCreateProgram();
		glAttachShader(program,vertex);
		glAttachShader(program,fragments[i]);
		for(int j = 0; j < 7; j++) {
			char name[32];
			snprintf(name,sizeof(name),"s_attribute_%d",j);
			glBindAttribLocation(program,j,name);
		}
		glLinkProgram(program);
		GLint status = 0;
		glGetProgramiv(program,GL_LINK_STATUS,&status);
		if(status == 0) {
			char *log = new char[GL_FFP_LOG_SIZE];
			log[0] = '\0';
			glGetProgramInfoLog(program,GL_FFP_LOG_SIZE,nullptr,log);
			log[GL_FFP_LOG_SIZE - 1] = '\0';
			Log::error("GLFfp::create_programs(): can't create shader\n%s",log);
			delete [] log;
			glDeleteProgram(program);
			continue;
		}
		
		GLint old_program = 0;
		dlglGetIntegerv(GL_CURRENT_PROGRAM,&old_program);
		glUseProgram(program);
		GLint location = glGetUniformLocation(program,"s_texture_0");
		if(location >= 0) glUniform1i(location,0);
		glUseProgram((GLuint)old_program);
		
		programs[i] = program;
	}
	
	if(vertex) glDeleteShader(vertex);
	for(int i = 0; i < NUM_MODES; i++) {
		if(fragments[i]) glDeleteShader(fragments[i]);
	}
}

/******************************************************************************\
*
* Buffers
*
\******************************************************************************/

/* The 32-byte vertex of the bound buffer on attributes 0 to 2.
 */
void GLFfp::set_layout() {
	glVertexAttribPointer(0,3,GL_FLOAT,GL_FALSE,sizeof(Vertex),(const void*)offsetof(Vertex,xyz));
	glVertexAttribPointer(1,4,GL_FLOAT,GL_FALSE,sizeof(Vertex),(const void*)offsetof(Vertex,texcoord));
	glVertexAttribPointer(2,4,GL_UNSIGNED_BYTE,GL_TRUE,sizeof(Vertex),(const void*)offsetof(Vertex,color));
	glEnableVertexAttribArray(0);
	glEnableVertexAttribArray(1);
	glEnableVertexAttribArray(2);
}

/* Both rings empty at 1024 entries, and the full-screen triangle. Leaves no
 * vertex array object bound; the callers bind what they draw with.
 */
void GLFfp::create_buffers() {
	
	vertex_capacity = 1024;
	vertex_offset = 0;
	indices_capacity = 1024;
	indices_offset = 0;
	
	glGenVertexArrays(1,&vertex_array);
	glBindVertexArray(vertex_array);
	
	glGenBuffers(1,&vertex_buffer);
	glBindBuffer(GL_ARRAY_BUFFER,vertex_buffer);
	glBufferData(GL_ARRAY_BUFFER,(GLsizeiptr)vertex_capacity * sizeof(Vertex),nullptr,GL_STREAM_DRAW);
	
	glGenBuffers(1,&indices_buffer);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_buffer);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER,(GLsizeiptr)indices_capacity * sizeof(unsigned short),nullptr,GL_STREAM_DRAW);
	
	set_layout();
	
	// covers the clip square with coordinates 0 to 1 across it
	Vertex screen[3];
	memset(screen,0,sizeof(screen));
	static const float xy[3][2] = { { -1.0f, -1.0f }, { 3.0f, -1.0f }, { -1.0f, 3.0f } };
	static const float st[3][2] = { { 0.0f, 0.0f }, { 2.0f, 0.0f }, { 0.0f, 2.0f } };
	for(int i = 0; i < 3; i++) {
		screen[i].xyz[0] = xy[i][0];
		screen[i].xyz[1] = xy[i][1];
		screen[i].texcoord[0] = st[i][0];
		screen[i].texcoord[1] = st[i][1];
		memset(screen[i].color,255,sizeof(screen[i].color));
	}
	
	glGenVertexArrays(1,&screen_vertex_array);
	glBindVertexArray(screen_vertex_array);
	glGenBuffers(1,&screen_vertex_buffer);
	glBindBuffer(GL_ARRAY_BUFFER,screen_vertex_buffer);
	glBufferData(GL_ARRAY_BUFFER,sizeof(screen),screen,GL_STATIC_DRAW);
	set_layout();
	
	glBindVertexArray(0);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
void GLFfp::render_lines(Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices) {
	render(GL_LINES,vertex,num_vertex,indices,num_indices);
}

void GLFfp::render_triangles(Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices) {
	render(GL_TRIANGLES,vertex,num_vertex,indices,num_indices);
}

/* One batch through the rings. A ring grows to four times a batch that takes
 * more than half of it and restarts, orphaning its storage, when the batch
 * does not fit behind the offset; the vertex ring also restarts before a
 * rebased index would pass 16 bits.
 */
void GLFfp::render(GLenum primitive,Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices) {
	if(num_vertex <= 0 || num_indices <= 0) return;
	
	if(vertex_array == 0) create_buffers();
	if(enabled == 0) {
		glBindVertexArray(vertex_array);
		glBindBuffer(GL_ARRAY_BUFFER,vertex_buffer);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_buffer);
	}
	
	// vertices
	if(vertex_capacity < num_vertex * 2) {
		vertex_capacity = num_vertex * 4;
		glBufferData(GL_ARRAY_BUFFER,(GLsizeiptr)vertex_capacity * sizeof(Vertex),nullptr,GL_STREAM_DRAW);
		vertex_offset = 0;
	}
	GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
	if(vertex_offset + num_vertex > vertex_capacity || (vertex_offset > 0 && vertex_offset + num_vertex > MAX_RING_VERTEX)) {
		vertex_offset = 0;
		flags = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
	}
	void *dest = glMapBufferRange(GL_ARRAY_BUFFER,(GLintptr)vertex_offset * sizeof(Vertex),(GLsizeiptr)num_vertex * sizeof(Vertex),flags);
	if(dest) {
		memcpy(dest,vertex,(size_t)num_vertex * sizeof(Vertex));
		glUnmapBuffer(GL_ARRAY_BUFFER);
	} else {
		Log::error("GLFfp::render(): can't map vertices buffer\n");
	}
	
	// indices, rebased onto the batch's place in the vertex ring
	if(indices_capacity < num_indices * 2) {
		indices_capacity = num_indices * 4;
		glBufferData(GL_ELEMENT_ARRAY_BUFFER,(GLsizeiptr)indices_capacity * sizeof(unsigned short),nullptr,GL_STREAM_DRAW);
		indices_offset = 0;
	}
	flags = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
	if(indices_offset + num_indices > indices_capacity) {
		indices_offset = 0;
		flags = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
	}
	unsigned short *dest_indices = (unsigned short*)glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER,
		(GLintptr)indices_offset * sizeof(unsigned short),(GLsizeiptr)num_indices * sizeof(unsigned short),flags);
	if(dest_indices) {
		unsigned short base = (unsigned short)vertex_offset;
		for(int i = 0; i < num_indices; i++) dest_indices[i] = (unsigned short)(indices[i] + base);
		glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
		// the range holds no indices of this batch otherwise: nothing to draw
		glDrawRangeElements(primitive,vertex_offset,vertex_offset + num_vertex,num_indices,GL_UNSIGNED_SHORT,
			(const void*)((size_t)indices_offset * sizeof(unsigned short)));
	} else {
		Log::error("GLFfp::render(): can't map indices buffer\n");
	}
	
	vertex_offset += num_vertex;
	indices_offset += num_indices;
	
	if(enabled == 0) glBindVertexArray(0);
}

/*
 */
void GLFfp::render_screen() {
	if(vertex_array == 0) create_buffers();
	glBindVertexArray(screen_vertex_array);
	glBindBuffer(GL_ARRAY_BUFFER,screen_vertex_buffer);
	dlglDrawArrays(GL_TRIANGLES,0,3);
	if(enabled) {
		glBindVertexArray(vertex_array);
		glBindBuffer(GL_ARRAY_BUFFER,vertex_buffer);
	} else {
		glBindVertexArray(0);
	}
}
