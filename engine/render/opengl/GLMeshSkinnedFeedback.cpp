/* GLMeshSkinnedFeedback: the skinning programs, the feedback slots and the
 * draws from them.
 *
 *   Programs   the two built-in texts, shared by all objects
 *   Buffers    source vertices and indices, per-surface feedback buffers
 *   Skinning   one pass per instance and frame with rasterisation off
 *   Drawing    the slot's vertices through the static mesh's locations
 */

#include <stdint.h>

#include "render/opengl/GLExt.h"
#include "render/opengl/GLMeshBuffers.h"
#include "render/opengl/GLMeshSkinnedFeedback.h"
#include "render/opengl/GLShader.h"
#include "render/opengl/GLWrapper.h"

int GLMeshSkinnedFeedback::counter = 0;
GLShader *GLMeshSkinnedFeedback::quaternion_shader = nullptr;
GLShader *GLMeshSkinnedFeedback::dual_quaternion_shader = nullptr;
int GLMeshSkinnedFeedback::initialized = 0;
int GLMeshSkinnedFeedback::has_arb_draw_instanced = 0;

enum {
	VERTEX_SIZE = 48,
	MAX_SHORT_VERTEX = 65536,
};

// buffer offsets travel as pointers
static const void *offset_pointer(size_t offset) {
	return (const void*)(uintptr_t)offset;
}

/******************************************************************************\
*
* Programs
*
\******************************************************************************/

#define SOURCE_HEAD \
	"attribute vec4 s_attribute_0;\n" \
	"attribute vec4 s_attribute_1;\n" \
	"attribute vec4 s_attribute_2;\n" \
	"attribute vec4 s_attribute_3;\n" \
	"attribute vec4 s_attribute_4;\n" \
	"uniform vec4 mesh_bones[192];\n" \
	"varying vec2 position;\n" \
	"varying vec4 normal;\n" \
	"varying vec4 tangent;\n" \
	"void main() {\n" \
	"\tvec4 weights = s_attribute_2;\n" \
	"\tivec4 bones = ivec4(s_attribute_1);\n"

#define SOURCE_TAIL \
	"   vec4 vertex = vec4(s_attribute_0.x,s_attribute_0.y,s_attribute_3.w,1.0f);\n" \
	"\tposition = vec2(dot(row_0,vertex),dot(row_1,vertex));\n" \
	"\tnormal = vec4(dot(row_0.xyz,s_attribute_3.xyz),dot(row_1.xyz,s_attribute_3.xyz),dot(row_2.xyz,s_attribute_3.xyz),dot(row_2,vertex));\n" \
	"\ttangent = vec4(dot(row_0.xyz,s_attribute_4.xyz),dot(row_1.xyz,s_attribute_4.xyz),dot(row_2.xyz,s_attribute_4.xyz),s_attribute_4.w);\n" \
	"\tgl_Position = s_attribute_0;\n" \
	"}"

static const char quaternion_source[] =
	SOURCE_HEAD
	"\tvec4 row_0,row_1,row_2;\n"
	"\t#define SKINNING(SWIZZLE,OP) {"
	"\t\tvec4 xyz = mesh_bones[bones.SWIZZLE] * weights.SWIZZLE;"
	"\t\tvec4 rot = mesh_bones[bones.SWIZZLE + 1];"
	"\t\tvec3 q0 = rot.xyz * (xyz.w * 2.0f);"
	"\t\tvec2 qx = rot.xw * q0.x;"
	"\t\tvec3 qy = rot.xyw * q0.y;"
	"\t\tvec4 qz = rot.xyzw * q0.z;"
	"\t\trow_0 OP vec4(xyz.w - (qy.y + qz.z),qy.x - qz.w,qz.x + qy.z,xyz.x);"
	"\t\trow_1 OP vec4(qy.x + qz.w,xyz.w - (qx.x + qz.z),qz.y - qx.y,xyz.y);"
	"\t\trow_2 OP vec4(qz.x - qy.z,qz.y + qx.y,xyz.w - (qx.x + qy.y),xyz.z);"
	"\t}\n"
	"\tSKINNING(x,=)\n"
	"\tSKINNING(y,+=)\n"
	"\tSKINNING(z,+=)\n"
	"\tSKINNING(w,+=)\n"
	SOURCE_TAIL;

static const char dual_quaternion_source[] =
	SOURCE_HEAD
	"\tvec4 q0 = mesh_bones[bones.x];\n"
	"\tvec4 q1 = mesh_bones[bones.x + 1] * weights.x;\n"
	"\tfloat len = length(q0);\n"
	"\tfloat scale = len * weights.x;\n"
	"\tq0 *= (weights.x / len);\n"
	"\t#define SKINNING(SWIZZLE) {"
	"\t\tvec4 q2 = mesh_bones[bones.SWIZZLE];"
	"\t\tvec4 q3 = mesh_bones[bones.SWIZZLE + 1];"
	"\t\tfloat weight = sign(dot(q0,q2)) * weights.SWIZZLE;"
	"\t\tfloat len = length(q2);"
	"\t\tscale += len * weights.SWIZZLE;"
	"\t\tq0 += q2 * (weight / len);"
	"\t\tq1 += q3 * weight;"
	"\t}\n"
	"\tSKINNING(y)\n"
	"\tSKINNING(z)\n"
	"\tSKINNING(w)\n"
	"\tvec4 q2 = q0 * (2.0f / dot(q0,q0));\n"
	"\tq0 *= scale;\n"
	"\tvec4 qq0 = q0 * q2 * 0.5f;\n"
	"\tvec3 q0x = q0.xxx * q2.yzw;\n"
	"\tvec3 q0y = q0.yyz * q2.zww;\n"
	"\tvec3 q1x = q1.xxx * q2.wzy;\n"
	"\tvec3 q1y = q1.yyy * q2.zwx;\n"
	"\tvec3 q1z = q1.zzz * q2.yxw;\n"
	"\tvec3 q1w = q1.www * q2.xyz;\n"
	"\tvec4 row_0 = vec4(qq0.w + qq0.x - qq0.y - qq0.z,q0x.x - q0y.z,q0x.y + q0y.y,q1w.x + q1x.x - q1y.x + q1z.x);\n"
	"\tvec4 row_1 = vec4(q0x.x + q0y.z,qq0.w + qq0.y - qq0.x - qq0.z,q0y.x - q0x.z,q1w.y + q1x.y + q1y.y - q1z.y);\n"
	"\tvec4 row_2 = vec4(q0x.y - q0y.y,q0x.z + q0y.x,qq0.w + qq0.z - qq0.x - qq0.y,q1w.z - q1x.z + q1y.z + q1z.z);\n"
	SOURCE_TAIL;

static GLShader *create_shader(const char *source) {
	GLShader *shader = new GLShader();
	shader->loadVertex(source,"");
	static const GLchar *const varyings[] = { "position", "normal", "tangent" };
	glTransformFeedbackVaryings(shader->getProgramID(),3,varyings,GL_INTERLEAVED_ATTRIBS);
	shader->compile();
	return shader;
}

void GLMeshSkinnedFeedback::create_shaders() {
	quaternion_shader = create_shader(quaternion_source);
	dual_quaternion_shader = create_shader(dual_quaternion_source);
}

/******************************************************************************\
*
* Buffers
*
\******************************************************************************/

/*
 */
GLMeshSkinnedFeedback::GLMeshSkinnedFeedback() : primitive(GL_TRIANGLES), num_vertex(0), vertex_id(0), num_indices(0), indices_id(0), indices_type(0) {
	counter++;
}

GLMeshSkinnedFeedback::GLMeshSkinnedFeedback(const char *name) : primitive(GL_TRIANGLES), num_vertex(0), vertex_id(0), num_indices(0), indices_id(0), indices_type(0) {
	counter++;
	load(name);
}

GLMeshSkinnedFeedback::~GLMeshSkinnedFeedback() {
	clear();
	if(--counter == 0) {
		delete quaternion_shader;
		delete dual_quaternion_shader;
		quaternion_shader = nullptr;
		dual_quaternion_shader = nullptr;
	}
}

void GLMeshSkinnedFeedback::create_surface(Surface *s) {
	MeshSkinned::create_surface(s);
	if(initialized == 0) {
		has_arb_draw_instanced = GLExt::hasDrawInstanced();
		initialized = 1;
	}
	GLSurface gs;
	gs.surface = nullptr;
	gs.num_vertex = 0;
	gs.base_vertex = 0;
	gs.num_indices = 0;
	gs.indices_offset = 0;
	gs.slots = new Map<int,GLBufferIndex>();
	gs.buffers = new Vector<GLBuffer>();
	gl_surfaces.append(gs);
	// the surface array may have moved
	for(int i = 0; i < gl_surfaces.size() && i < surfaces.size(); i++) gl_surfaces[i].surface = &surfaces[i];
}

void GLMeshSkinnedFeedback::forget() {
	num_vertex = 0;
	vertex_id = 0;
	num_indices = 0;
	indices_id = 0;
	indices_type = 0;
	for(int i = 0; i < gl_surfaces.size(); i++) {
		gl_surfaces[i].slots->clear();
		gl_surfaces[i].buffers->clear();
	}
}

void GLMeshSkinnedFeedback::clear() {
	if(vertex_id && glIsBuffer(vertex_id)) glDeleteBuffers(1,&vertex_id);
	if(indices_id && glIsBuffer(indices_id)) glDeleteBuffers(1,&indices_id);
	for(int i = 0; i < gl_surfaces.size(); i++) {
		Vector<GLBuffer> &buffers = *gl_surfaces[i].buffers;
		for(int j = 0; j < buffers.size(); j++) {
			if(buffers[j].buffer_id && glIsBuffer(buffers[j].buffer_id)) glDeleteBuffers(1,&buffers[j].buffer_id);
		}
	}
	forget();
	for(int i = 0; i < gl_surfaces.size(); i++) {
		delete gl_surfaces[i].slots;
		delete gl_surfaces[i].buffers;
	}
	gl_surfaces.clear();
	MeshSkinned::clear();
}

/* The context is gone: the shared programs are made again on the next
 * skinning request, the buffers on the next bind.
 */
void GLMeshSkinnedFeedback::destroy() {
	if(quaternion_shader) quaternion_shader->destroy();
	if(dual_quaternion_shader) dual_quaternion_shader->destroy();
	delete quaternion_shader;
	delete dual_quaternion_shader;
	quaternion_shader = nullptr;
	dual_quaternion_shader = nullptr;
	forget();
}

void GLMeshSkinnedFeedback::flush() {
	if(vertex_id) return;
	GLint array = 0;
	GLint element = 0;
	dlglGetIntegerv(GL_ARRAY_BUFFER_BINDING,&array);
	dlglGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING,&element);
	create_mesh();
	glBindBuffer(GL_ARRAY_BUFFER,(GLuint)array);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,(GLuint)element);
}

void GLMeshSkinnedFeedback::setTessellation(int mode) {
	primitive = (mode) ? GL_PATCHES : GL_TRIANGLES;
}

int GLMeshSkinnedFeedback::getTessellation() const {
	return (primitive == GL_PATCHES);
}

int GLMeshSkinnedFeedback::getNumFeedbackBuffers(int surface) const {
	return gl_surfaces[surface].buffers->size();
}

GLuint GLMeshSkinnedFeedback::getFeedbackBuffer(int surface,int buffer) const {
	return (*gl_surfaces[surface].buffers)[buffer].buffer_id;
}

/* Indices count from each surface's own first vertex: the feedback slots
 * hold one surface each.
 */
void GLMeshSkinnedFeedback::create_mesh() {
	glMeshLayoutSurfaces(gl_surfaces,surfaces,num_vertex,num_indices);
	if(num_vertex == 0) return;
	
	RenderVertex *vertex = new RenderVertex[num_vertex];
	int *indices = new int[(num_indices > 0) ? num_indices : 1];
	for(int i = 0; i < gl_surfaces.size(); i++) {
		GLSurface &s = gl_surfaces[i];
		MeshSkinned::create_mesh(&surfaces[i],vertex + s.base_vertex,indices + s.indices_offset,0);
	}
	
	int index_size = glMeshCreateBuffers(vertex,num_vertex,VERTEX_SIZE,indices,num_indices,vertex_id,indices_id,indices_type);
	for(int i = 0; i < gl_surfaces.size(); i++) gl_surfaces[i].indices_offset *= index_size;
	
	delete [] vertex;
	delete [] indices;
}

/******************************************************************************\
*
* Skinning
*
\******************************************************************************/

/*
 */
int GLMeshSkinnedFeedback::createSurface(int frame,int surface) {
	int instance = getInstance();
	return createInstancedSurface(&instance,1,frame,surface);
}

int GLMeshSkinnedFeedback::createSurface(int instance,int frame,int surface) {
	return createInstancedSurface(&instance,1,frame,surface);
}

/* Each instance is skinned at most once a frame, into the first slot that
 * no instance claimed in this frame.
 */
int GLMeshSkinnedFeedback::createInstancedSurface(const int *list,int num,int frame,int surface) {
	if(vertex_id == 0) create_mesh();
	GLSurface &s = gl_surfaces[surface];
	if(s.num_vertex == 0) return 0;
	if(quaternion_shader == nullptr) create_shaders();
	
	int *instances = const_cast<int*>(list);
	Vector<GLBuffer> &buffers = *s.buffers;
	for(int i = 0; i < num;) {
		Map<int,GLBufferIndex>::Iterator it = s.slots->find(instances[i]);
		if(it != s.slots->end() && it->data.frame == frame) {
			num--;
			if(i < num) instances[i] = instances[num];
			continue;
		}
		GLBufferIndex index;
		index.frame = frame;
		int found = 0;
		for(int j = 0; j < buffers.size() && found == 0; j++) {
			for(int k = 0; k < NUM_SLOTS; k++) {
				if(buffers[j].frames[k] != frame) {
					buffers[j].frames[k] = frame;
					index.buffer = j;
					index.offset = k * s.num_vertex * FEEDBACK_SIZE;
					found = 1;
					break;
				}
			}
		}
		if(found == 0) {
			GLBuffer buffer;
			for(int k = 0; k < NUM_SLOTS; k++) buffer.frames[k] = -1;
			buffer.frames[0] = frame;
			glGenBuffers(1,&buffer.buffer_id);
			glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER,buffer.buffer_id);
			glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER,(GLsizeiptr)s.num_vertex * FEEDBACK_SIZE * NUM_SLOTS,nullptr,GL_STATIC_DRAW);
			glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER,0);
			buffers.append(buffer);
			index.buffer = buffers.size() - 1;
			index.offset = 0;
		}
		s.slots->append(instances[i],index);
		i++;
	}
	if(num == 0) return 0;
	
	GLint program = 0;
	dlglGetIntegerv(GL_CURRENT_PROGRAM,&program);
	GLShader *shader = (getDualQuaternion()) ? dual_quaternion_shader : quaternion_shader;
	shader->bind();
	
	glBindBuffer(GL_ARRAY_BUFFER,vertex_id);
	glVertexAttribPointer(4,4,GL_HALF_FLOAT,0,VERTEX_SIZE,offset_pointer(40));
	glVertexAttribPointer(3,4,GL_HALF_FLOAT,0,VERTEX_SIZE,offset_pointer(32));
	glVertexAttribPointer(2,4,GL_HALF_FLOAT,0,VERTEX_SIZE,offset_pointer(16));
	glVertexAttribPointer(1,4,GL_HALF_FLOAT,0,VERTEX_SIZE,offset_pointer(8));
	glVertexAttribPointer(0,2,GL_FLOAT,0,VERTEX_SIZE,offset_pointer(0));
	for(int i = 0; i < 5; i++) glEnableVertexAttribArray(i);
	dlglEnable(GL_RASTERIZER_DISCARD);
	
	for(int i = 0; i < num; i++) {
		const GLBufferIndex &index = s.slots->find(instances[i])->data;
		glBindBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER,0,buffers[index.buffer].buffer_id,index.offset,(GLsizeiptr)s.num_vertex * FEEDBACK_SIZE);
		glBeginTransformFeedback(GL_POINTS);
		int parameter = shader->findParameter("mesh_bones",0);
		if(parameter != -1) shader->setParameterFloatArray(parameter,(const float*)getBoneTransforms(instances[i],surface),4,getNumBoneTransforms(surface));
		dlglDrawArrays(GL_POINTS,s.base_vertex,s.num_vertex);
		glEndTransformFeedback();
	}
	
	dlglDisable(GL_RASTERIZER_DISCARD);
	for(int i = 4; i >= 0; i--) glDisableVertexAttribArray(i);
	glUseProgram((GLuint)program);
	
	return num * s.num_vertex;
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
void GLMeshSkinnedFeedback::bind() {
	if(vertex_id == 0) create_mesh();
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,indices_id);
}

void GLMeshSkinnedFeedback::unbind() {
	
}

void GLMeshSkinnedFeedback::enable() {
	for(int i = 0; i < 4; i++) glEnableVertexAttribArray(i);
}

void GLMeshSkinnedFeedback::disable() {
	for(int i = 3; i >= 0; i--) glDisableVertexAttribArray(i);
}

// the slot's vertices through the static mesh's locations; 0 without a slot
int GLMeshSkinnedFeedback::set_attributes(int instance,int surface) {
	const GLSurface &s = gl_surfaces[surface];
	if(s.num_vertex == 0) return 0;
	Map<int,GLBufferIndex>::Iterator it = s.slots->find(instance);
	if(it == s.slots->end()) return 0;
	const GLBufferIndex &index = it->data;
	glBindBuffer(GL_ARRAY_BUFFER,vertex_id);
	glVertexAttribPointer(1,4,GL_HALF_FLOAT,0,VERTEX_SIZE,offset_pointer((size_t)s.base_vertex * VERTEX_SIZE + 24));
	glBindBuffer(GL_ARRAY_BUFFER,(*s.buffers)[index.buffer].buffer_id);
	glVertexAttribPointer(3,4,GL_FLOAT,0,FEEDBACK_SIZE,offset_pointer((size_t)index.offset + 24));
	glVertexAttribPointer(2,4,GL_FLOAT,0,FEEDBACK_SIZE,offset_pointer((size_t)index.offset + 8));
	glVertexAttribPointer(0,2,GL_FLOAT,0,FEEDBACK_SIZE,offset_pointer((size_t)index.offset));
	return 1;
}

int GLMeshSkinnedFeedback::renderSurface(int surface) {
	return renderSurface(getInstance(),surface);
}

int GLMeshSkinnedFeedback::renderSurface(int instance,int surface) {
	if(set_attributes(instance,surface) == 0) return 0;
	const GLSurface &s = gl_surfaces[surface];
	glDrawRangeElements(primitive,0,s.num_vertex,s.num_indices,indices_type,offset_pointer(s.indices_offset));
	return s.num_indices / 3;
}

int GLMeshSkinnedFeedback::renderInstancedSurface(int instance,int surface) {
	if(set_attributes(instance,surface) == 0) return 0;
	const GLSurface &s = gl_surfaces[surface];
	if(has_arb_draw_instanced) {
		glDrawElementsInstanced(primitive,s.num_indices,indices_type,offset_pointer(s.indices_offset),1);
	} else {
		glVertexAttrib1f(4,0.0f);
		glDrawRangeElements(primitive,0,s.num_vertex,s.num_indices,indices_type,offset_pointer(s.indices_offset));
	}
	return s.num_indices / 3;
}

/* One slot's worth per feedback buffer, as the buffers are counted for the
 * budget.
 */
int GLMeshSkinnedFeedback::getMemoryUsage() const {
	long long size = (num_vertex > MAX_SHORT_VERTEX) ? 4 : 2;
	long long ret = size * num_indices + (long long)num_vertex * VERTEX_SIZE;
	for(int i = 0; i < gl_surfaces.size(); i++) {
		const GLSurface &s = gl_surfaces[i];
		ret += (long long)s.num_vertex * s.buffers->size() * FEEDBACK_SIZE;
	}
	return (ret > 0x7fffffff) ? 0x7fffffff : (int)ret;
}
