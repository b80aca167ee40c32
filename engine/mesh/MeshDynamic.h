/* MeshDynamic: vertices in a format its user declares and 16-bit indices,
 * refilled as often as every frame.
 *
 * The class holds the CPU data, the append and overwrite operations and the
 * index builders; a back end uploads and draws through the virtual slots.
 * Arrays grow by doubling and keep their storage when cleared.
 */

#ifndef __VELMORA_MESH_DYNAMIC_H__
#define __VELMORA_MESH_DYNAMIC_H__

#include "base/Vector.h"
#include "math/Half.h"

/*
 */
class MeshDynamic {
	public:
		
		// callers pass formats as static arrays of this 16-byte record
		struct Attribute {
			// In bytes from the start of the vertex. setVertexFormat takes the vertex size from
			// the last record alone, so the attribute that ends furthest must come last: a float3
			// at 0 followed by a half4 at 12 gives 12 + 4 * 2 = 20 bytes.
			int offset;
			int type;		// TYPE_FLOAT, TYPE_HALF or TYPE_UCHAR
			int size;		// components, 1 to 4
			int reserved;
		};
		
		enum {
			// The three values index the byte-width table { 4,2,1 } in setVertexFormat, so the
			// order here and the order there must change together.
			TYPE_FLOAT = 0,
			TYPE_HALF,
			TYPE_UCHAR,
		};
		
		enum {
			MODE_STATIC = 0,
			MODE_DYNAMIC,
		};
		
		// Leaves the vertex size at 0, and until setVertexFormat is called every append returns
		// without storing a vertex.
		explicit MeshDynamic(int mode);
		MeshDynamic(int mode,const Attribute *attributes,int num);
		virtual ~MeshDynamic();
		
		int getMode() const { return mode; }
		
		// format
		void setVertexFormat(const Attribute *attributes,int num);
		int getVertexSize() const { return vertex_size; }
		int getNumVertexAttributes() const { return num_attributes; }
		// Points at the object's own copy of the format; a later setVertexFormat may free or
		// overwrite it.
		const Attribute *getVertexAttributes() const { return attributes; }
		
		// vertices
		void clearVertex();
		// Stored bytes divided by the current vertex size. A format change keeps the bytes, so 10
		// vertices of 20 bytes would count as 200 / 16 = 12 after switching to 16; clear the
		// vertices when the layout changes.
		int getNumVertex() const;
		unsigned char *getVertex() const { return (unsigned char*)vertex.get(); }
		void addVertex(const void *v);
		// Returns the first appended vertex for the caller to fill, or null when num is not
		// positive, no format is set or the total would pass 0x7fffffff bytes. A later append may
		// move the storage and leave the pointer stale.
		void *addVertexArray(int num);
		void addVertexArray(const void *v,int num);
		void setVertexArray(const void *v,int num);
		
		// Appends one zeroed vertex, then writes this attribute into it; the remaining attributes
		// follow through the setVertex calls, since a second add would start another vertex.
		// Values are copied unconverted and the declared type is not consulted, so the caller must
		// match it. The vertex stays, zeroed, even if the write is refused.
		void addVertexFloat(int attribute,const float *values,int num);
		void addVertexFloat1(int attribute,float x);
		void addVertexFloat2(int attribute,float x,float y);
		void addVertexFloat3(int attribute,float x,float y,float z);
		void addVertexFloat4(int attribute,float x,float y,float z,float w);
		void addVertexHalf(int attribute,const half *values,int num);
		void addVertexHalf1(int attribute,half x);
		void addVertexHalf2(int attribute,half x,half y);
		void addVertexHalf3(int attribute,half x,half y,half z);
		void addVertexHalf4(int attribute,half x,half y,half z,half w);
		void addVertexUChar(int attribute,const unsigned char *values,int num);
		void addVertexUChar1(int attribute,unsigned char x);
		void addVertexUChar2(int attribute,unsigned char x,unsigned char y);
		void addVertexUChar3(int attribute,unsigned char x,unsigned char y,unsigned char z);
		void addVertexUChar4(int attribute,unsigned char x,unsigned char y,unsigned char z,unsigned char w);
		
		// these write into the last vertex
		void setVertexFloat(int attribute,const float *values,int num);
		void setVertexFloat1(int attribute,float x);
		void setVertexFloat2(int attribute,float x,float y);
		void setVertexFloat3(int attribute,float x,float y,float z);
		void setVertexFloat4(int attribute,float x,float y,float z,float w);
		void setVertexHalf(int attribute,const half *values,int num);
		void setVertexHalf1(int attribute,half x);
		void setVertexHalf2(int attribute,half x,half y);
		void setVertexHalf3(int attribute,half x,half y,half z);
		void setVertexHalf4(int attribute,half x,half y,half z,half w);
		void setVertexUChar(int attribute,const unsigned char *values,int num);
		void setVertexUChar1(int attribute,unsigned char x);
		void setVertexUChar2(int attribute,unsigned char x,unsigned char y);
		void setVertexUChar3(int attribute,unsigned char x,unsigned char y,unsigned char z);
		void setVertexUChar4(int attribute,unsigned char x,unsigned char y,unsigned char z,unsigned char w);
		
		// indices
		void clearIndices();
		int getNumIndices() const { return indices.size(); }
		unsigned short *getIndices() const { return (unsigned short*)indices.get(); }
		void addIndex(unsigned short index);
		unsigned short *addIndicesArray(int num);
		void addIndicesArray(const unsigned short *values,int num);
		void setIndicesArray(const unsigned short *values,int num);
		
		// index builders for the vertices appended next
		void addTriangles(int num);
		// Takes its base from the current vertex count, so it must run before the quads' vertices
		// are appended. With 8 vertices stored, one quad gives 8,9,10 and 10,11,8.
		void addQuads(int num);
		// num counts vertices, not triangles: 5 make three triangles around the first one, and
		// fewer than 3 add nothing.
		void addFan(int num);
		// num counts vertices here too. Five give 0,1,2, then 2,1,3, then 2,3,4 from the base; the
		// swapped pair in the second keeps the winding the same.
		void addStrip(int num);
		
		// bind, enable, upload when asked, draw, disable, unbind
		int render(int flush);
		
		virtual void destroy() = 0;
		virtual void setTessellation(int mode);
		virtual int getTessellation() const;
		virtual void bind() = 0;
		virtual void unbind() = 0;
		virtual void enable() = 0;
		virtual void disable() = 0;
		virtual void flushSurface() = 0;
		// render() hands this result back after it has disabled and unbound.
		virtual int renderSurface() = 0;
		virtual int renderInstancedSurface(int num) = 0;
		virtual int renderSurface(int begin,int end) = 0;
		virtual int renderInstancedSurface(int begin,int end,int num) = 0;
		virtual int getMemoryUsage() const;
		
	private:
		
		// A memberwise copy would carry over the attributes pointer, leaving two objects sharing
		// one array or one pointing inside the other.
		MeshDynamic(const MeshDynamic&) = delete;
		MeshDynamic &operator=(const MeshDynamic&) = delete;
		
		enum {
			NUM_INNER_ATTRIBUTES = 16,
		};
		
		// Sums in 64 bits before narrowing, and puts the old size back if the array did not reach
		// the new one.
		unsigned char *append_vertices(int num);
		unsigned short *append_indices(int num);
		void write_last(int attribute,const void *values,int width,int num);
		void add_typed(int attribute,const void *values,int width,int num);
		
		int mode;
		Attribute inner_attributes[NUM_INNER_ATTRIBUTES];
		// Either inner_attributes or a heap array for longer formats; comparing the two decides
		// whether to delete.
		Attribute *attributes;
		// The reason setVertexFormat caps a format at 127 attributes.
		signed char num_attributes;
		int vertex_size;
		Vector<unsigned char,int> vertex;
		Vector<unsigned short,int> indices;
};

#endif /* __VELMORA_MESH_DYNAMIC_H__ */
