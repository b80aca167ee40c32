/* Ffp: the immediate-mode drawing interface.
 *
 * Code that draws a few lines, quads or a full-screen pass without a mesh of
 * its own queues vertices and 16-bit indices into one shared buffer and hands
 * the batch to the back end in one call. The back end derives from Ffp, makes
 * the one instance when its context is ready and supplies the programs, the
 * transform and the drawing; the base does all the queuing, with no virtual
 * call per vertex. Main thread only.
 *
 * A batch: beginLines() or beginTriangles(), then the builders, then the
 * matching end. Indices come first and name the vertices added right after
 * them, counted from the start of the batch:
 *
 *	ffp->beginTriangles();
 *	ffp->addQuads(1);
 *	ffp->addVertex(x0,y0,0.0f); ffp->setTexCoord(0.0f,0.0f,0.0f,0.0f); ffp->setColor(rgba);
 *	... three more vertices ...
 *	ffp->endTriangles();
 *
 * A batch whose builders had to refuse data (queue limit, an index outside
 * 16 bits) or whose indices name a vertex it does not hold is not drawn: the
 * end logs an error instead of letting the back end read past its vertices.
 */

#ifndef __VELMORA_FFP_H__
#define __VELMORA_FFP_H__

#include "base/Base.h"

/*
 */
class Ffp {
	public:
		
		// the back end reads these records directly: 32 bytes, fixed offsets
		struct Vertex {
			float xyz[3];				// position
			float texcoord[4];			// s, t, p, q
			unsigned char color[4];		// r, g, b, a; 255 is 1.0
		};
		
		enum {
			// the queues never grow past these, so that their byte sizes stay
			// far inside 32 bits; a batch can address only 65536 vertices anyway
			MAX_VERTEX = 1 << 24,
			MAX_INDICES = 1 << 24,
		};
		
		Ffp();
		virtual ~Ffp();
		
		// the instance, or null when none exists
		static Ffp *get();
		
		virtual int isEnabled() const = 0;
		// mode 0 to 5: the program that colours the following batches
		virtual void enable(int mode) = 0;
		virtual void disable() = 0;
		
		// pixel coordinates, origin at the top left, y downwards
		virtual void setOrtho(int width,int height) = 0;
		// 16 floats, column-major; positions are (x, y, z, 1)
		virtual void setTransform(const float *m) = 0;
		virtual void getTransform(float *m) = 0;
		
		// begin empties both queues and keeps their storage; end draws the
		// queued batch when it holds vertices and indices and keeps it, so an
		// end can be repeated until the next begin
		virtual void beginLines();
		virtual void endLines();
		virtual void beginTriangles();
		virtual void endTriangles();
		
		// one triangle covering the whole viewport, coordinates 0 to 1 across it
		virtual void renderScreen();
		
		int getNumVertex() const;
		int getNumIndices() const;
		
		// position (x, y, z), texture coordinates 0 and colour white
		void addVertex(float x,float y,float z) const;
		// the first min(n, 3) coordinates from v, the others 0
		void addVertex(const float *v,int n) const;
		void addVertex(const Vertex &v) const;
		void addVertex(const Vertex *v,int n) const;
		
		// these change the last queued vertex; with none queued they do nothing
		void setTexCoord(float s,float t,float p,float q) const;
		// coordinate i from v[i] for i < n, else 0
		void setTexCoord(const float *v,int n) const;
		// components are clamped to 0 to 1, then times 255 truncated
		void setColor(float r,float g,float b,float a) const;
		// component i from v[i] for i < n, else 1.0 (255)
		void setColor(const float *v,int n) const;
		void setColor(const unsigned char *v,int n) const;
		// the low 8 bits of each
		void setColor(int r,int g,int b,int a) const;
		// r in the least significant byte, a in the most significant one
		void setColor(int rgba) const;
		
		void addIndex(int i) const;
		void addIndices(int i0,int i1) const;
		void addIndices(int i0,int i1,int i2) const;
		void addIndices(int i0,int i1,int i2,int i3) const;
		
		// indices for the next n primitives, numbered from the current vertex
		// count: two per line, three per triangle, two triangles per quad
		void addLines(int n) const;
		void addTriangles(int n) const;
		void addQuads(int n) const;
		
	protected:
		
		// queue capacities, for back ends that size their own storage
		static int getVertexCapacity();
		static int getIndicesCapacity();
		
		// nothing is to be drawn when either count is 0
		virtual void render_lines(Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices) = 0;
		virtual void render_triangles(Vertex *vertex,int num_vertex,unsigned short *indices,int num_indices) = 0;
		virtual void render_screen() = 0;
		
	private:
		
		Ffp(const Ffp&) = delete;
		Ffp &operator=(const Ffp&) = delete;
		
		static void begin_batch();
		static int check_batch(const char *func);
		static Vertex *append_vertex();
		static int append_indices(int num,const char *message);
		void add_primitives(int n,const int *pattern,int num_indices,int num_vertex,const char *message) const;
};

static_assert(sizeof(Ffp::Vertex) == 32,"Ffp::Vertex must be 32 bytes");
static_assert(offsetof(Ffp::Vertex,xyz) == 0,"Ffp::Vertex position at byte 0");
static_assert(offsetof(Ffp::Vertex,texcoord) == 12,"Ffp::Vertex texture coordinates at byte 12");
static_assert(offsetof(Ffp::Vertex,color) == 28,"Ffp::Vertex colour at byte 28");

#endif /* __VELMORA_FFP_H__ */
