/* Ffp: the shared vertex and index queues and the batch calls.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "render/Ffp.h"

/*
 */
struct FfpData {
	Ffp *instance;
	
	int num_vertex;
	int capacity_vertex;
	Ffp::Vertex *vertex;
	
	int num_indices;
	int capacity_indices;
	unsigned short *indices;
	
	// the batch's health since its begin: the largest index queued (-1 for
	// none) and whether a builder refused data; a bad batch is not drawn
	int max_index;
	int failed;
	
	// instances alive; the queues go with the last one
	int num_instances;
};

static FfpData *data = nullptr;

// the first refusal of a batch is logged, the following ones would only repeat it
static void ffp_refuse(const char *message) {
	if(data->failed == 0) Log::error("%s",message);
	data->failed = 1;
}

/*
 */
Ffp::Ffp() {
	if(data == nullptr) {
		data = (FfpData*)Memory::allocate(sizeof(FfpData));
		memset(data,0,sizeof(FfpData));
		data->max_index = -1;
	} else {
		// the queues are shared, so the older object stays usable until deleted
		Log::warning("Ffp::Ffp(): another instance exists, the new one replaces it\n");
	}
	data->num_instances++;
	data->instance = this;
}

Ffp::~Ffp() {
	if(data->instance == this) data->instance = nullptr;
	if(--data->num_instances > 0) return;
	Memory::deallocate(data->vertex);
	Memory::deallocate(data->indices);
	Memory::deallocate(data);
	data = nullptr;
}

Ffp *Ffp::get() {
	if(data == nullptr) return nullptr;
	return data->instance;
}

int Ffp::getVertexCapacity() {
	if(data == nullptr) return 0;
	return data->capacity_vertex;
}

int Ffp::getIndicesCapacity() {
	if(data == nullptr) return 0;
	return data->capacity_indices;
}

/******************************************************************************\
*
* Batches
*
\******************************************************************************/

/*
 */
void Ffp::begin_batch() {
	data->num_vertex = 0;
	data->num_indices = 0;
	data->max_index = -1;
	data->failed = 0;
}

int Ffp::check_batch(const char *func) {
	if(data->failed) {
		Log::error("%s: the batch lost data and is not drawn\n",func);
		return 0;
	}
	if(data->max_index >= data->num_vertex) {
		Log::error("%s: index %d names no vertex of the %d queued, the batch is not drawn\n",func,data->max_index,data->num_vertex);
		return 0;
	}
	return 1;
}

/*
 */
void Ffp::beginLines() {
	begin_batch();
}

void Ffp::endLines() {
	if(data->num_vertex == 0 || data->num_indices == 0) return;
	if(check_batch("Ffp::endLines()") == 0) return;
	render_lines(data->vertex,data->num_vertex,data->indices,data->num_indices);
}

void Ffp::beginTriangles() {
	begin_batch();
}

void Ffp::endTriangles() {
	if(data->num_vertex == 0 || data->num_indices == 0) return;
	if(check_batch("Ffp::endTriangles()") == 0) return;
	render_triangles(data->vertex,data->num_vertex,data->indices,data->num_indices);
}

void Ffp::renderScreen() {
	render_screen();
}

/******************************************************************************\
*
* Vertices
*
\******************************************************************************/

/*
 */
int Ffp::getNumVertex() const {
	return data->num_vertex;
}

/* Room for one more vertex, growing the array to twice its capacity but at
 * least 1024; null when the queue is at its limit.
 */
Ffp::Vertex *Ffp::append_vertex() {
	if(data->num_vertex == data->capacity_vertex) {
		if(data->capacity_vertex >= MAX_VERTEX) {
			ffp_refuse("Ffp::addVertex(): the vertex queue is full\n");
			return nullptr;
		}
		int capacity = data->capacity_vertex * 2;
		if(capacity < 1024) capacity = 1024;
		if(capacity > MAX_VERTEX) capacity = MAX_VERTEX;
		Vertex *vertex = (Vertex*)Memory::allocate((unsigned int)(sizeof(Vertex) * capacity));
		if(data->num_vertex) memcpy(vertex,data->vertex,sizeof(Vertex) * data->num_vertex);
		Memory::deallocate(data->vertex);
		data->vertex = vertex;
		data->capacity_vertex = capacity;
	}
	return &data->vertex[data->num_vertex++];
}

static void ffp_set_vertex(Ffp::Vertex *vertex,float x,float y,float z) {
	vertex->xyz[0] = x;
	vertex->xyz[1] = y;
	vertex->xyz[2] = z;
	vertex->texcoord[0] = 0.0f;
	vertex->texcoord[1] = 0.0f;
	vertex->texcoord[2] = 0.0f;
	vertex->texcoord[3] = 0.0f;
	vertex->color[0] = 255;
	vertex->color[1] = 255;
	vertex->color[2] = 255;
	vertex->color[3] = 255;
}

void Ffp::addVertex(float x,float y,float z) const {
	Vertex *vertex = append_vertex();
	if(vertex) ffp_set_vertex(vertex,x,y,z);
}

void Ffp::addVertex(const float *v,int n) const {
	Vertex *vertex = append_vertex();
	if(vertex == nullptr) return;
	ffp_set_vertex(vertex,0.0f,0.0f,0.0f);
	for(int i = 0; i < n && i < 3; i++) vertex->xyz[i] = v[i];
}

void Ffp::addVertex(const Vertex &v) const {
	// v may lie in the queue itself, which growing would free
	Vertex copy = v;
	Vertex *vertex = append_vertex();
	if(vertex) *vertex = copy;
}

/* Many vertices at once: the array grows to twice (capacity + n), at least
 * 1024, so that a run of such calls reallocates rarely.
 */
void Ffp::addVertex(const Vertex *v,int n) const {
	if(n <= 0) return;
	if(n > MAX_VERTEX - data->num_vertex) {
		ffp_refuse("Ffp::addVertex(): the vertex queue is full\n");
		return;
	}
	if(data->capacity_vertex < data->num_vertex + n) {
		int capacity = (data->capacity_vertex + n) * 2;
		if(capacity < 1024) capacity = 1024;
		if(capacity > MAX_VERTEX) capacity = MAX_VERTEX;
		Vertex *vertex = (Vertex*)Memory::allocate((unsigned int)(sizeof(Vertex) * capacity));
		if(data->num_vertex) memcpy(vertex,data->vertex,sizeof(Vertex) * data->num_vertex);
		Memory::deallocate(data->vertex);
		data->vertex = vertex;
		data->capacity_vertex = capacity;
	}
	memcpy(data->vertex + data->num_vertex,v,sizeof(Vertex) * n);
	data->num_vertex += n;
}

/******************************************************************************\
*
* Attributes of the last vertex
*
\******************************************************************************/

/* The last queued vertex; null, with a warning, when there is none.
 */
static Ffp::Vertex *ffp_last_vertex(const char *func) {
	if(data->num_vertex == 0) {
		Log::warning("%s: no vertex is queued\n",func);
		return nullptr;
	}
	return &data->vertex[data->num_vertex - 1];
}

// clamped first: converting an out-of-range float to a byte is undefined
static unsigned char ffp_float_to_byte(float value) {
	double v = value * 255.0;
	if(!(v > 0.0)) return 0;
	if(v >= 255.0) return 255;
	return (unsigned char)v;
}

/*
 */
void Ffp::setTexCoord(float s,float t,float p,float q) const {
	Vertex *vertex = ffp_last_vertex("Ffp::setTexCoord()");
	if(vertex == nullptr) return;
	vertex->texcoord[0] = s;
	vertex->texcoord[1] = t;
	vertex->texcoord[2] = p;
	vertex->texcoord[3] = q;
}

void Ffp::setTexCoord(const float *v,int n) const {
	Vertex *vertex = ffp_last_vertex("Ffp::setTexCoord()");
	if(vertex == nullptr) return;
	for(int i = 0; i < 4; i++) vertex->texcoord[i] = (i < n) ? v[i] : 0.0f;
}

void Ffp::setColor(float r,float g,float b,float a) const {
	Vertex *vertex = ffp_last_vertex("Ffp::setColor()");
	if(vertex == nullptr) return;
	vertex->color[0] = ffp_float_to_byte(r);
	vertex->color[1] = ffp_float_to_byte(g);
	vertex->color[2] = ffp_float_to_byte(b);
	vertex->color[3] = ffp_float_to_byte(a);
}

void Ffp::setColor(const float *v,int n) const {
	Vertex *vertex = ffp_last_vertex("Ffp::setColor()");
	if(vertex == nullptr) return;
	for(int i = 0; i < 4; i++) vertex->color[i] = (i < n) ? ffp_float_to_byte(v[i]) : 255;
}

void Ffp::setColor(const unsigned char *v,int n) const {
	Vertex *vertex = ffp_last_vertex("Ffp::setColor()");
	if(vertex == nullptr) return;
	for(int i = 0; i < 4; i++) vertex->color[i] = (i < n) ? v[i] : 255;
}

void Ffp::setColor(int r,int g,int b,int a) const {
	Vertex *vertex = ffp_last_vertex("Ffp::setColor()");
	if(vertex == nullptr) return;
	vertex->color[0] = (unsigned char)(r & 0xff);
	vertex->color[1] = (unsigned char)(g & 0xff);
	vertex->color[2] = (unsigned char)(b & 0xff);
	vertex->color[3] = (unsigned char)(a & 0xff);
}

void Ffp::setColor(int rgba) const {
	Vertex *vertex = ffp_last_vertex("Ffp::setColor()");
	if(vertex == nullptr) return;
	unsigned int value = (unsigned int)rgba;
	vertex->color[0] = (unsigned char)(value & 0xff);
	vertex->color[1] = (unsigned char)((value >> 8) & 0xff);
	vertex->color[2] = (unsigned char)((value >> 16) & 0xff);
	vertex->color[3] = (unsigned char)((value >> 24) & 0xff);
}

/******************************************************************************\
*
* Indices
*
\******************************************************************************/

/*
 */
int Ffp::getNumIndices() const {
	return data->num_indices;
}

/* Whether num more indices fit under the limit; a group that does not fit is
 * refused whole rather than cut in the middle of a primitive.
 */
int Ffp::append_indices(int num,const char *message) {
	if(num > MAX_INDICES - data->num_indices) {
		ffp_refuse(message);
		return 0;
	}
	return 1;
}

/* The array doubles when full, starting at 1024. An index that does not fit
 * 16 bits would name another vertex once stored, so it spoils the batch.
 */
void Ffp::addIndex(int i) const {
	if(i < 0 || i > 0xffff) {
		if(data->failed == 0) Log::error("Ffp::addIndex(): index %d does not fit 16 bits\n",i);
		data->failed = 1;
		return;
	}
	if(data->num_indices == data->capacity_indices) {
		if(data->capacity_indices >= MAX_INDICES) {
			ffp_refuse("Ffp::addIndex(): the index queue is full\n");
			return;
		}
		int capacity = (data->capacity_indices) ? data->capacity_indices * 2 : 1024;
		if(capacity > MAX_INDICES) capacity = MAX_INDICES;
		unsigned short *indices = (unsigned short*)Memory::allocate((unsigned int)(sizeof(unsigned short) * capacity));
		if(data->num_indices) memcpy(indices,data->indices,sizeof(unsigned short) * data->num_indices);
		Memory::deallocate(data->indices);
		data->indices = indices;
		data->capacity_indices = capacity;
	}
	data->indices[data->num_indices++] = (unsigned short)i;
	if(i > data->max_index) data->max_index = i;
}

void Ffp::addIndices(int i0,int i1) const {
	if(append_indices(2,"Ffp::addIndices(): the index queue is full\n") == 0) return;
	addIndex(i0);
	addIndex(i1);
}

void Ffp::addIndices(int i0,int i1,int i2) const {
	if(append_indices(3,"Ffp::addIndices(): the index queue is full\n") == 0) return;
	addIndex(i0);
	addIndex(i1);
	addIndex(i2);
}

void Ffp::addIndices(int i0,int i1,int i2,int i3) const {
	if(append_indices(4,"Ffp::addIndices(): the index queue is full\n") == 0) return;
	addIndex(i0);
	addIndex(i1);
	addIndex(i2);
	addIndex(i3);
}

/*
 */
/* Every primitive of a group takes the next vertices: lines 2, triangles 3,
 * quads 4 (as two triangles).
 */
void Ffp::add_primitives(int n,const int *pattern,int num_indices,int num_vertex,const char *message) const {
	if(n <= 0) return;
	if(n > MAX_INDICES / num_indices) {
		ffp_refuse(message);
		return;
	}
	if(append_indices(n * num_indices,message) == 0) return;
	int base = data->num_vertex;
	for(int k = 0; k < n; k++) {
		for(int i = 0; i < num_indices; i++) addIndex(base + k * num_vertex + pattern[i]);
	}
}

void Ffp::addLines(int n) const {
	static const int pattern[] = { 0, 1 };
	add_primitives(n,pattern,2,2,"Ffp::addLines(): the index queue is full\n");
}

void Ffp::addTriangles(int n) const {
	static const int pattern[] = { 0, 1, 2 };
	add_primitives(n,pattern,3,3,"Ffp::addTriangles(): the index queue is full\n");
}

void Ffp::addQuads(int n) const {
	static const int pattern[] = { 0, 1, 2, 2, 3, 0 };
	add_primitives(n,pattern,6,4,"Ffp::addQuads(): the index queue is full\n");
}
