/* Mesh: the ".mesh" file.
 *
 * Header with the mesh bounds and the surface count, the surface headers
 * (name and bounds), then the surface bodies: positions with normals packed
 * in three ushorts, two optional texture-coordinate sets and the triangles'
 * vertex indices, 16-bit below 65536 vertices. Everything derived (tangents,
 * coordinate vertices, planes, edge flags) is rebuilt on load.
 *
 * The readers trust nothing they read: every count is checked against the
 * bytes left before anything is allocated, and every index against the
 * vertex count.
 */

#include <string.h>

#include "base/Log.h"
#include "filesystem/File.h"
#include "filesystem/FileSave.h"
#include "mesh/Mesh.h"

/*
 */
#define MESH_MAGIC ('m' | ('i' << 8) | ('0' << 16) | ('8' << 24))

static const float MESH_NORMAL_SCALE = 32767.5f;

/*
 */
static int mesh_is_file(const char *name) {
	return name && (strstr(name,".mesh") || strstr(name,".MESH"));
}

static unsigned short mesh_encode_normal(float n) {
	float u = (n + 1.0f) * MESH_NORMAL_SCALE;
	if(!(u > 0.0f)) return 0;
	if(u >= 65535.0f) return 65535;
	return (unsigned short)u;
}

static float mesh_decode_normal(unsigned short u) {
	// the float nearest to 1 / 32767.5
	union { unsigned int i; float f; } k = { 0x38000080u };
	return (float)u * k.f - 1.0f;
}

/******************************************************************************\
*
* Entry points
*
\******************************************************************************/

/*
 */
int Mesh::load(const char *name) {
	clear();
	if(mesh_is_file(name)) return load_mesh(name);
	Log::error("Mesh::load(): unknown format of \"%s\" file\n",name ? name : "");
	return 0;
}

int Mesh::info(const char *name) {
	clear();
	if(mesh_is_file(name)) return info_mesh(name);
	return 0;
}

int Mesh::save(const char *name) const {
	if(mesh_is_file(name)) return save_mesh(name);
	Log::error("Mesh::save(): unknown format of \"%s\" file\n",name ? name : "");
	return 0;
}

/*
 */
int Mesh::load_mesh(const char *name) {
	return read_mesh(name,0);
}

int Mesh::info_mesh(const char *name) {
	return read_mesh(name,1);
}

/******************************************************************************\
*
* Reading
*
\******************************************************************************/

namespace {
	
	// a refused file: the message is logged with the file name at the entry point
	struct MeshFileError {
		const char *message;
	};
	
	class MeshReader {
		public:
			MeshReader(const File &f) : file(f) {
				size = file.getSize();
			}
			
			long long left() const {
				long long l = (long long)size - file.tell();
				return (l > 0) ? l : 0;
			}
			
			void read(void *data,unsigned int bytes) const {
				if(bytes && file.read(data,1,bytes) != (int)bytes) throw MeshFileError { "truncated data" };
			}
			int readInt() const {
				int ret = 0;
				read(&ret,sizeof(ret));
				return ret;
			}
			void readFloats(float *f,int num) const {
				read(f,sizeof(float) * num);
			}
			
			// a count of items of the given size that the file must still hold
			int readCount(long long item_size,const char *what) const {
				int num = readInt();
				if(num < 0 || (long long)num * item_size > left()) throw MeshFileError { what };
				return num;
			}
			
		private:
			const File &file;
			int size;
	};
	
	// little-endian field reads from a byte block
	inline float get_float(const unsigned char *p) {
		float f;
		memcpy(&f,p,sizeof(f));
		return f;
	}
	inline unsigned short get_ushort(const unsigned char *p) {
		return (unsigned short)(p[0] | (p[1] << 8));
	}
	inline int get_int(const unsigned char *p) {
		int i;
		memcpy(&i,p,sizeof(i));
		return i;
	}
}

/*
 */
int Mesh::read_mesh(const char *name,int header_only) {
	const char *func = header_only ? "Mesh::info_mesh()" : "Mesh::load_mesh()";
	
	File file;
	if(file.open(name,"rb") == 0) {
		Log::error("%s: can't open \"%s\" file\n",func,name);
		return 0;
	}
	
	int magic = 0;
	if(file.read(&magic,sizeof(int),1) != 1 || magic != MESH_MAGIC) {
		Log::error("%s: wrong magic 0x%04x in \"%s\" file\n",func,(unsigned int)magic,name);
		file.close();
		return 0;
	}
	
	MeshReader reader(file);
	unsigned char *block = nullptr;
	try {
		float bounds[10];
		reader.readFloats(bounds,10);
		bound_box.set(vec3(bounds[0],bounds[1],bounds[2]),vec3(bounds[3],bounds[4],bounds[5]));
		bound_sphere.set(vec3(bounds[6],bounds[7],bounds[8]),bounds[9]);
		
		// a surface header takes at least a five-byte name and ten floats: 45 bytes
		int num_surfaces = reader.readInt();
		if(num_surfaces < 0 || num_surfaces > 32767 || (long long)num_surfaces * 45 > reader.left()) {
			throw MeshFileError { "bad surfaces number" };
		}
		surfaces.reserve(num_surfaces);
		for(int i = 0; i < num_surfaces; i++) {
			const char *surface_name = file.readString();
			Surface &s = append_surface(surface_name);
			reader.readFloats(bounds,10);
			s.bound_box.set(vec3(bounds[0],bounds[1],bounds[2]),vec3(bounds[3],bounds[4],bounds[5]));
			s.bound_sphere.set(vec3(bounds[6],bounds[7],bounds[8]),bounds[9]);
		}
		
		if(header_only) {
			for(int i = 0; i < surfaces.size(); i++) create_surface(&surfaces[i]);
			file.close();
			return 1;
		}
		
		for(int i = 0; i < surfaces.size(); i++) {
			Surface &s = surfaces[i];
			
			int num_vertex = reader.readCount(18,"bad vertices number");
			block = new unsigned char[(size_t)num_vertex * 18 + 1];
			reader.read(block,(unsigned int)num_vertex * 18);
			s.vertex = new Vertex[num_vertex];
			s.num_vertex = num_vertex;
			for(int j = 0; j < num_vertex; j++) {
				const unsigned char *p = block + j * 18;
				Vertex &v = s.vertex[j];
				v.position = vec3(get_float(p + 0),get_float(p + 4),get_float(p + 8));
				v.normal = normalize(vec3(mesh_decode_normal(get_ushort(p + 12)),mesh_decode_normal(get_ushort(p + 14)),mesh_decode_normal(get_ushort(p + 16))));
				v.texcoord = vec4(0.0f,0.0f,0.0f,0.0f);
			}
			delete [] block;
			block = nullptr;
			
			for(int set = 0; set < 2; set++) {
				int num = reader.readCount(8,"bad texture coordinates number");
				if(num > num_vertex) throw MeshFileError { "bad texture coordinates number" };
				block = new unsigned char[(size_t)num * 8 + 1];
				reader.read(block,(unsigned int)num * 8);
				for(int j = 0; j < num; j++) {
					vec4 &t = s.vertex[j].texcoord;
					t[set * 2 + 0] = get_float(block + j * 8 + 0);
					t[set * 2 + 1] = get_float(block + j * 8 + 4);
				}
				delete [] block;
				block = nullptr;
			}
			
			int index_size = (num_vertex < 65536) ? 2 : 4;
			int num_triangles = reader.readCount(index_size * 3,"bad triangles number");
			block = new unsigned char[(size_t)num_triangles * index_size * 3 + 1];
			reader.read(block,(unsigned int)(num_triangles * index_size * 3));
			s.triangles = new Triangle[num_triangles];
			s.num_triangles = num_triangles;
			for(int j = 0; j < num_triangles * 3; j++) {
				int index = (index_size == 2) ? get_ushort(block + j * 2) : get_int(block + j * 4);
				if(index < 0 || index >= num_vertex) throw MeshFileError { "bad index" };
				s.triangles[j / 3].v[j % 3] = index;
			}
			delete [] block;
			block = nullptr;
			
			create_surface(&s);
		}
	}
	catch(const MeshFileError &error) {
		Log::error("%s: %s in \"%s\" file\n",func,error.message,name);
		delete [] block;
		clear();
		file.close();
		return 0;
	}
	catch(const char *error) {
		Log::error("%s: bad surface name in \"%s\" file\n",func,name);
		delete [] block;
		clear();
		file.close();
		return 0;
	}
	
	file.close();
	return 1;
}

/******************************************************************************\
*
* Writing
*
\******************************************************************************/

/*
 */
int Mesh::save_mesh(const char *name) const {
	FileSave file;
	if(file.open(name) == 0) {
		Log::error("Mesh::save_mesh(): can't create \"%s\" file\n",name);
		return 0;
	}
	
	file.writeInt(MESH_MAGIC);
	const vec3 &min = bound_box.getMin();
	const vec3 &max = bound_box.getMax();
	vec3 center = bound_sphere.getCenter();
	float header[10] = { min.x,min.y,min.z,max.x,max.y,max.z,center.x,center.y,center.z,bound_sphere.getRadius() };
	file.writeFloatArray(header,10);
	file.writeInt(surfaces.size());
	
	for(int i = 0; i < surfaces.size(); i++) {
		const Surface &s = surfaces[i];
		file.writeString(s.name);
		const vec3 &smin = s.bound_box.getMin();
		const vec3 &smax = s.bound_box.getMax();
		vec3 scenter = s.bound_sphere.getCenter();
		float bounds[10] = { smin.x,smin.y,smin.z,smax.x,smax.y,smax.z,scenter.x,scenter.y,scenter.z,s.bound_sphere.getRadius() };
		file.writeFloatArray(bounds,10);
	}
	
	for(int i = 0; i < surfaces.size(); i++) {
		const Surface &s = surfaces[i];
		
		file.writeInt(s.num_vertex);
		Vector<unsigned char> block;
		block.resize(s.num_vertex * 18);
		for(int j = 0; j < s.num_vertex; j++) {
			unsigned char *p = block.get() + j * 18;
			const Vertex &v = s.vertex[j];
			memcpy(p + 0,&v.position.x,4);
			memcpy(p + 4,&v.position.y,4);
			memcpy(p + 8,&v.position.z,4);
			for(int k = 0; k < 3; k++) {
				unsigned short u = mesh_encode_normal(v.normal[k]);
				p[12 + k * 2] = (unsigned char)(u & 0xff);
				p[13 + k * 2] = (unsigned char)(u >> 8);
			}
		}
		file.write(block.get(),1,(unsigned int)block.size());
		
		for(int set = 0; set < 2; set++) {
			int used = 0;
			for(int j = 0; j < s.num_vertex && used == 0; j++) {
				const vec4 &t = s.vertex[j].texcoord;
				if(fabsf(t[set * 2 + 0]) >= 1e-6f || fabsf(t[set * 2 + 1]) >= 1e-6f) used = 1;
			}
			if(used == 0) {
				file.writeInt(0);
				continue;
			}
			file.writeInt(s.num_vertex);
			Vector<float> coords;
			coords.resize(s.num_vertex * 2);
			for(int j = 0; j < s.num_vertex; j++) {
				coords[j * 2 + 0] = s.vertex[j].texcoord[set * 2 + 0];
				coords[j * 2 + 1] = s.vertex[j].texcoord[set * 2 + 1];
			}
			file.writeFloatArray(coords.get(),coords.size());
		}
		
		file.writeInt(s.num_triangles);
		if(s.num_vertex < 65536) {
			Vector<unsigned short> indices;
			indices.resize(s.num_triangles * 3);
			for(int j = 0; j < s.num_triangles; j++) {
				for(int k = 0; k < 3; k++) indices[j * 3 + k] = (unsigned short)(s.triangles[j].v[k] & 0xffff);
			}
			file.writeUShortArray(indices.get(),indices.size());
		} else {
			Vector<int> indices;
			indices.resize(s.num_triangles * 3);
			for(int j = 0; j < s.num_triangles; j++) {
				for(int k = 0; k < 3; k++) indices[j * 3 + k] = s.triangles[j].v[k];
			}
			file.writeIntArray(indices.get(),indices.size());
		}
	}
	
	// a failed write fails the commit, which leaves the old file
	if(file.commit() == 0) {
		Log::error("Mesh::save_mesh(): can't write \"%s\" file\n",name);
		return 0;
	}
	return 1;
}
