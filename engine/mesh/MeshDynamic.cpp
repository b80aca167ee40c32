/* MeshDynamic: the CPU arrays, the typed vertex writers and the index
 * builders. A typed write that would leave its vertex (no vertex yet, an
 * attribute outside the format, or past the vertex size) writes nothing.
 */

#include <string.h>

#include "mesh/MeshDynamic.h"

static_assert(sizeof(MeshDynamic::Attribute) == 16,"the attribute record is 16 bytes");

/*
 */
MeshDynamic::MeshDynamic(int mode) : mode(mode), attributes(inner_attributes), num_attributes(0), vertex_size(0) {
	
}

MeshDynamic::MeshDynamic(int mode,const Attribute *attributes,int num) : mode(mode), attributes(inner_attributes), num_attributes(0), vertex_size(0) {
	setVertexFormat(attributes,num);
}

MeshDynamic::~MeshDynamic() {
	if(attributes != inner_attributes) delete [] attributes;
}

void MeshDynamic::setTessellation(int) { }
int MeshDynamic::getTessellation() const { return 0; }
int MeshDynamic::getMemoryUsage() const { return 0; }

/*
 */
int MeshDynamic::render(int flush) {
	bind();
	enable();
	if(flush) flushSurface();
	int ret = renderSurface();
	disable();
	unbind();
	return ret;
}

/******************************************************************************\
*
* Format
*
\******************************************************************************/

/* The vertex ends where the last attribute ends; nothing pads it.
 */
void MeshDynamic::setVertexFormat(const Attribute *attr,int num) {
	if(attr == nullptr || num < 1) return;
	if(num > 127) num = 127;
	if(attributes != inner_attributes) delete [] attributes;
	attributes = (num > NUM_INNER_ATTRIBUTES) ? new Attribute[num] : inner_attributes;
	for(int i = 0; i < num; i++) attributes[i] = attr[i];
	num_attributes = (signed char)num;
	const Attribute &last = attributes[num - 1];
	static const int widths[] = { 4,2,1 };
	vertex_size = last.offset;
	if(last.type >= TYPE_FLOAT && last.type <= TYPE_UCHAR) vertex_size += last.size * widths[last.type];
	if(vertex_size < 0) vertex_size = 0;
}

/******************************************************************************\
*
* Vertices
*
\******************************************************************************/

/*
 */
void MeshDynamic::clearVertex() {
	vertex.clear();
}

int MeshDynamic::getNumVertex() const {
	if(vertex_size <= 0) return 0;
	return vertex.size() / vertex_size;
}

unsigned char *MeshDynamic::append_vertices(int num) {
	long long bytes = (long long)num * vertex_size;
	int old = vertex.size();
	if(num <= 0 || bytes <= 0 || bytes > 0x7fffffff - old) return nullptr;
	vertex.reserve(old + (int)bytes);
	vertex.resize(old + (int)bytes);
	if(vertex.size() != old + (int)bytes) {
		vertex.resize(old);
		return nullptr;
	}
	return vertex.get() + old;
}

void MeshDynamic::addVertex(const void *v) {
	addVertexArray(v,1);
}

void *MeshDynamic::addVertexArray(int num) {
	return append_vertices(num);
}

void MeshDynamic::addVertexArray(const void *v,int num) {
	unsigned char *dest = append_vertices(num);
	if(dest == nullptr) return;
	if(v) memcpy(dest,v,(size_t)num * vertex_size);
	else memset(dest,0,(size_t)num * vertex_size);
}

void MeshDynamic::setVertexArray(const void *v,int num) {
	long long bytes = (long long)num * vertex_size;
	if(num < 0 || bytes > 0x7fffffff) return;
	vertex.allocate((int)bytes);
	vertex.resize((int)bytes);
	if(bytes == 0) return;
	if(v) memcpy(vertex.get(),v,(size_t)bytes);
	else memset(vertex.get(),0,(size_t)bytes);
}

/* num values of width bytes at the attribute's offset in the last vertex.
 */
void MeshDynamic::write_last(int attribute,const void *values,int width,int num) {
	int count = getNumVertex();
	if(count == 0 || values == nullptr || num <= 0) return;
	if(attribute < 0 || attribute >= num_attributes) return;
	long long offset = attributes[attribute].offset;
	if(offset < 0 || offset + (long long)width * num > vertex_size) return;
	memcpy(vertex.get() + (size_t)(count - 1) * vertex_size + offset,values,(size_t)width * num);
}

void MeshDynamic::add_typed(int attribute,const void *values,int width,int num) {
	unsigned char *dest = append_vertices(1);
	if(dest == nullptr) return;
	memset(dest,0,vertex_size);
	write_last(attribute,values,width,num);
}

void MeshDynamic::addVertexFloat(int attribute,const float *values,int num) { add_typed(attribute,values,4,num); }
void MeshDynamic::addVertexFloat1(int attribute,float x) { float v[1] = { x }; addVertexFloat(attribute,v,1); }
void MeshDynamic::addVertexFloat2(int attribute,float x,float y) { float v[2] = { x,y }; addVertexFloat(attribute,v,2); }
void MeshDynamic::addVertexFloat3(int attribute,float x,float y,float z) { float v[3] = { x,y,z }; addVertexFloat(attribute,v,3); }
void MeshDynamic::addVertexFloat4(int attribute,float x,float y,float z,float w) { float v[4] = { x,y,z,w }; addVertexFloat(attribute,v,4); }
void MeshDynamic::addVertexHalf(int attribute,const half *values,int num) { add_typed(attribute,values,2,num); }
void MeshDynamic::addVertexHalf1(int attribute,half x) { half v[1] = { x }; addVertexHalf(attribute,v,1); }
void MeshDynamic::addVertexHalf2(int attribute,half x,half y) { half v[2] = { x,y }; addVertexHalf(attribute,v,2); }
void MeshDynamic::addVertexHalf3(int attribute,half x,half y,half z) { half v[3] = { x,y,z }; addVertexHalf(attribute,v,3); }
void MeshDynamic::addVertexHalf4(int attribute,half x,half y,half z,half w) { half v[4] = { x,y,z,w }; addVertexHalf(attribute,v,4); }
void MeshDynamic::addVertexUChar(int attribute,const unsigned char *values,int num) { add_typed(attribute,values,1,num); }
void MeshDynamic::addVertexUChar1(int attribute,unsigned char x) { unsigned char v[1] = { x }; addVertexUChar(attribute,v,1); }
void MeshDynamic::addVertexUChar2(int attribute,unsigned char x,unsigned char y) { unsigned char v[2] = { x,y }; addVertexUChar(attribute,v,2); }
void MeshDynamic::addVertexUChar3(int attribute,unsigned char x,unsigned char y,unsigned char z) { unsigned char v[3] = { x,y,z }; addVertexUChar(attribute,v,3); }
void MeshDynamic::addVertexUChar4(int attribute,unsigned char x,unsigned char y,unsigned char z,unsigned char w) { unsigned char v[4] = { x,y,z,w }; addVertexUChar(attribute,v,4); }

void MeshDynamic::setVertexFloat(int attribute,const float *values,int num) { write_last(attribute,values,4,num); }
void MeshDynamic::setVertexFloat1(int attribute,float x) { float v[1] = { x }; setVertexFloat(attribute,v,1); }
void MeshDynamic::setVertexFloat2(int attribute,float x,float y) { float v[2] = { x,y }; setVertexFloat(attribute,v,2); }
void MeshDynamic::setVertexFloat3(int attribute,float x,float y,float z) { float v[3] = { x,y,z }; setVertexFloat(attribute,v,3); }
void MeshDynamic::setVertexFloat4(int attribute,float x,float y,float z,float w) { float v[4] = { x,y,z,w }; setVertexFloat(attribute,v,4); }
void MeshDynamic::setVertexHalf(int attribute,const half *values,int num) { write_last(attribute,values,2,num); }
void MeshDynamic::setVertexHalf1(int attribute,half x) { half v[1] = { x }; setVertexHalf(attribute,v,1); }
void MeshDynamic::setVertexHalf2(int attribute,half x,half y) { half v[2] = { x,y }; setVertexHalf(attribute,v,2); }
void MeshDynamic::setVertexHalf3(int attribute,half x,half y,half z) { half v[3] = { x,y,z }; setVertexHalf(attribute,v,3); }
void MeshDynamic::setVertexHalf4(int attribute,half x,half y,half z,half w) { half v[4] = { x,y,z,w }; setVertexHalf(attribute,v,4); }
void MeshDynamic::setVertexUChar(int attribute,const unsigned char *values,int num) { write_last(attribute,values,1,num); }
void MeshDynamic::setVertexUChar1(int attribute,unsigned char x) { unsigned char v[1] = { x }; setVertexUChar(attribute,v,1); }
void MeshDynamic::setVertexUChar2(int attribute,unsigned char x,unsigned char y) { unsigned char v[2] = { x,y }; setVertexUChar(attribute,v,2); }
void MeshDynamic::setVertexUChar3(int attribute,unsigned char x,unsigned char y,unsigned char z) { unsigned char v[3] = { x,y,z }; setVertexUChar(attribute,v,3); }
void MeshDynamic::setVertexUChar4(int attribute,unsigned char x,unsigned char y,unsigned char z,unsigned char w) { unsigned char v[4] = { x,y,z,w }; setVertexUChar(attribute,v,4); }

/******************************************************************************\
*
* Indices
*
\******************************************************************************/

/*
 */
void MeshDynamic::clearIndices() {
	indices.clear();
}

unsigned short *MeshDynamic::append_indices(int num) {
	int old = indices.size();
	if(num <= 0 || num > 0x7fffffff - old) return nullptr;
	indices.reserve(old + num);
	indices.resize(old + num);
	if(indices.size() != old + num) {
		indices.resize(old);
		return nullptr;
	}
	return indices.get() + old;
}

void MeshDynamic::addIndex(unsigned short index) {
	unsigned short *dest = append_indices(1);
	if(dest) *dest = index;
}

unsigned short *MeshDynamic::addIndicesArray(int num) {
	return append_indices(num);
}

void MeshDynamic::addIndicesArray(const unsigned short *values,int num) {
	unsigned short *dest = append_indices(num);
	if(dest == nullptr) return;
	if(values) memcpy(dest,values,sizeof(unsigned short) * num);
	else memset(dest,0,sizeof(unsigned short) * num);
}

void MeshDynamic::setIndicesArray(const unsigned short *values,int num) {
	if(num < 0) return;
	indices.allocate(num);
	indices.resize(num);
	if(num == 0) return;
	if(values) memcpy(indices.get(),values,sizeof(unsigned short) * num);
	else memset(indices.get(),0,sizeof(unsigned short) * num);
}

/* Index values wrap at 16 bits, as the arrays store them.
 */
void MeshDynamic::addTriangles(int num) {
	if(num <= 0 || num > 0x7fffffff / 3) return;
	int base = getNumVertex();
	unsigned short *dest = append_indices(num * 3);
	if(dest == nullptr) return;
	for(int i = 0; i < num * 3; i++) *dest++ = (unsigned short)(base + i);
}

void MeshDynamic::addQuads(int num) {
	if(num <= 0 || num > 0x7fffffff / 6) return;
	int base = getNumVertex();
	unsigned short *dest = append_indices(num * 6);
	if(dest == nullptr) return;
	for(int i = 0; i < num; i++) {
		int q = base + i * 4;
		*dest++ = (unsigned short)(q);
		*dest++ = (unsigned short)(q + 1);
		*dest++ = (unsigned short)(q + 2);
		*dest++ = (unsigned short)(q + 2);
		*dest++ = (unsigned short)(q + 3);
		*dest++ = (unsigned short)(q);
	}
}

void MeshDynamic::addFan(int num) {
	if(num <= 2 || num > 0x7fffffff / 3) return;
	int base = getNumVertex();
	unsigned short *dest = append_indices(num * 3 - 6);
	if(dest == nullptr) return;
	for(int i = 2; i < num; i++) {
		*dest++ = (unsigned short)(base);
		*dest++ = (unsigned short)(base + i - 1);
		*dest++ = (unsigned short)(base + i);
	}
}

/* Two triangles a step; with an odd count the last step's second triangle
 * would name the vertex after the strip, so it is left out.
 */
void MeshDynamic::addStrip(int num) {
	if(num <= 2 || num > 0x7fffffff / 3) return;
	int base = getNumVertex();
	int count = (num - 2) * 3;
	unsigned short *dest = append_indices(count);
	if(dest == nullptr) return;
	for(int i = 2; i < num; i += 2) {
		int e = base + i - 2;
		*dest++ = (unsigned short)(e);
		*dest++ = (unsigned short)(e + 1);
		*dest++ = (unsigned short)(e + 2);
		if(i + 1 >= num) break;
		*dest++ = (unsigned short)(e + 2);
		*dest++ = (unsigned short)(e + 1);
		*dest++ = (unsigned short)(e + 3);
	}
}
