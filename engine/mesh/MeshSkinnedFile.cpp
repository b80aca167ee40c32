/* MeshSkinned: the ".smesh" and ".sanim" files.
 *
 * ".smesh": bones (name, parent), raw frames, surface names, then per surface
 * vertices with packed normals and up to four byte-coded weights, optional
 * texture-coordinate sets and 16- or 32-bit triangle indices.
 * ".sanim": bones, then frames coded against the previous frame: a flags byte
 * per bone and one 16-bit value per changed component.
 *
 * The readers trust nothing: counts are checked against the bytes left before
 * anything is allocated, parents must form a forest, weights name existing
 * bones and indices existing vertices. A refused file leaves the mesh (or the
 * animation) empty.
 */

#include <string.h>

#include "base/Log.h"
#include "filesystem/File.h"
#include "filesystem/FileSave.h"
#include "mesh/MeshSkinned.h"

/*
 */
#define SMESH_MAGIC ('m' | ('s' << 8) | ('0' << 16) | ('8' << 24))
#define SANIM_MAGIC ('a' | ('s' << 8) | ('0' << 16) | ('8' << 24))

static int is_smesh(const char *name) {
	return name && (strstr(name,".smesh") || strstr(name,".SMESH"));
}

static int is_sanim(const char *name) {
	return name && (strstr(name,".sanim") || strstr(name,".SANIM"));
}

static unsigned short encode_unit(float n) {
	float u = (n + 1.0f) * 32767.5f;
	if(!(u > 0.0f)) return 0;
	if(u >= 65535.0f) return 65535;
	return (unsigned short)u;
}

static float decode_unit(unsigned short u) {
	return (float)u * (2.0f / 65535.0f) - 1.0f;
}

namespace {
	
	struct SkinnedFileError {
		const char *message;
	};
	
	class SkinnedReader {
		public:
			SkinnedReader(const File &f) : file(f), size(f.getSize()) { }
			
			long long left() const {
				long long l = (long long)size - file.tell();
				return (l > 0) ? l : 0;
			}
			void read(void *data,unsigned int bytes) const {
				if(bytes && file.read(data,1,bytes) != (int)bytes) throw SkinnedFileError { "truncated data" };
			}
			int readInt() const { int v = 0; read(&v,4); return v; }
			float readFloat() const { float v = 0.0f; read(&v,4); return v; }
			unsigned short readUShort() const { unsigned char b[2]; read(b,2); return (unsigned short)(b[0] | (b[1] << 8)); }
			unsigned char readUChar() const { unsigned char v = 0; read(&v,1); return v; }
			const char *readString() const {
				char *ret = buffer;
				if(file.readString(buffer,sizeof(buffer)) == 0) throw SkinnedFileError { "bad string" };
				return ret;
			}
			// a count of items of at least item_size bytes each that the file must still hold
			int readCount(long long item_size,int max,const char *what) const {
				int num = readInt();
				if(num < 0 || num > max || (long long)num * item_size > left()) throw SkinnedFileError { what };
				return num;
			}
			
		private:
			const File &file;
			int size;
			mutable char buffer[4096];
	};
	
	/* Bones with their parents; a parent outside the list or a loop in the
	 * hierarchy refuses the file.
	 */
	void read_bones(const SkinnedReader &reader,MeshSkinned::Animation *a) {
		int num_bones = reader.readCount(9,32767,"bad bones number");
		a->bones.resize(num_bones);
		for(int i = 0; i < num_bones; i++) {
			MeshSkinned::Bone &bone = a->bones[i];
			const char *name = reader.readString();
			strncpy(bone.name,name,127);
			bone.name[127] = '\0';
			bone.parent = reader.readInt();
			bone.childs.clear();
			if(bone.parent < -1 || bone.parent >= num_bones) throw SkinnedFileError { "bad bone parent" };
		}
		for(int i = 0; i < num_bones; i++) {
			int bone = a->bones[i].parent;
			for(int steps = 0; bone != -1; steps++) {
				if(steps >= num_bones) throw SkinnedFileError { "bad bone hierarchy" };
				bone = a->bones[bone].parent;
			}
		}
		for(int i = 0; i < num_bones; i++) {
			int parent = a->bones[i].parent;
			if(parent != -1) a->bones[parent].childs.append(i);
		}
	}
	
	void read_smesh_frames(const SkinnedReader &reader,MeshSkinned::Animation *a) {
		int num_bones = a->bones.size();
		long long frame_size = (long long)num_bones * 32;
		int num_frames = reader.readCount(frame_size > 0 ? frame_size : 1,0x7fffffff,"bad frames number");
		a->frames.allocate(num_frames);
		for(int i = 0; i < num_frames; i++) {
			MeshSkinned::Frame *frames = new MeshSkinned::Frame[num_bones > 0 ? num_bones : 1];
			a->frames.append(frames);
			for(int j = 0; j < num_bones; j++) {
				float f[8];
				reader.read(f,sizeof(f));
				frames[j].position = vec4(f[0],f[1],f[2],f[3]);
				frames[j].rotation = quat::fromComponents(f[4],f[5],f[6],f[7]);
			}
		}
	}
	
	void read_sanim_frames(const SkinnedReader &reader,MeshSkinned::Animation *a) {
		int num_bones = a->bones.size();
		float min[4],range[4];
		for(int i = 0; i < 4; i++) min[i] = reader.readFloat();
		for(int i = 0; i < 4; i++) range[i] = reader.readFloat();
		int num_frames = reader.readCount(num_bones > 0 ? num_bones : 1,0x7fffffff,"bad frames number");
		a->frames.allocate(num_frames);
		MeshSkinned::Frame default_frame;
		for(int f = 0; f < num_frames; f++) {
			MeshSkinned::Frame *frames = new MeshSkinned::Frame[num_bones > 0 ? num_bones : 1];
			a->frames.append(frames);
			for(int b = 0; b < num_bones; b++) {
				MeshSkinned::Frame frame = (f == 0) ? default_frame : a->frames[f - 1][b];
				unsigned char flags = reader.readUChar();
				for(int c = 0; c < 4; c++) {
					if(flags & (1 << c)) frame.position[c] = range[c] * (1.0f / 65535.0f) * reader.readUShort() + min[c];
				}
				for(int c = 0; c < 4; c++) {
					if(flags & (1 << (c + 4))) frame.rotation[c] = decode_unit(reader.readUShort());
				}
				if(flags & 0xf0) {
					quat &q = frame.rotation;
					float k = Math::rsqrtf(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
					q = quat::fromComponents(q.x * k,q.y * k,q.z * k,q.w * k);
				}
				frames[b] = frame;
			}
		}
	}
}

/******************************************************************************\
*
* Entry points
*
\******************************************************************************/

/*
 */
int MeshSkinned::load(const char *name) {
	clear();
	if(is_smesh(name)) return load_smesh(name);
	if(is_sanim(name)) return load_sanim(name);
	Log::error("MeshSkinned::load(): unknown format of \"%s\" file\n",name ? name : "");
	return 0;
}

int MeshSkinned::load_animation(const char *name,Animation *a) {
	if(is_smesh(name)) return load_smesh(name,a);
	if(is_sanim(name)) return load_sanim(name,a);
	Log::error("MeshSkinned::load(): unknown format of \"%s\" file\n",name ? name : "");
	return 0;
}

int MeshSkinned::save(const char *name) const {
	if(is_smesh(name)) return save_smesh(name);
	if(is_sanim(name)) return save_sanim(name);
	Log::error("MeshSkinned::save(): unknown format of \"%s\" file\n",name ? name : "");
	return 0;
}

/******************************************************************************\
*
* Reading
*
\******************************************************************************/

/* Opens the file and checks the magic; 0 after logging when either fails.
 */
static int open_file(File &file,const char *name,int magic,const char *func) {
	if(name == nullptr || file.open(name,"rb") == 0) {
		Log::error("%s: can't open \"%s\" file\n",func,name ? name : "");
		return 0;
	}
	int value = 0;
	if(file.read(&value,4,1) != 1 || value != magic) {
		Log::error("%s: wrong magic 0x%04x in \"%s\" file\n",func,(unsigned int)value,name);
		file.close();
		return 0;
	}
	return 1;
}

/*
 */
int MeshSkinned::load_smesh(const char *name,Animation *a) {
	const char *func = "MeshSkinned::load_smesh()";
	a->clear();
	File file;
	if(open_file(file,name,SMESH_MAGIC,func) == 0) return 0;
	SkinnedReader reader(file);
	try {
		strncpy(a->name,name,127);
		a->name[127] = '\0';
		read_bones(reader,a);
		read_smesh_frames(reader,a);
	}
	catch(const SkinnedFileError &error) {
		Log::error("%s: %s in \"%s\" file\n",func,error.message,name);
		a->clear();
		file.close();
		return 0;
	}
	file.close();
	return 1;
}

int MeshSkinned::load_sanim(const char *name,Animation *a) {
	const char *func = "MeshSkinned::load_sanim()";
	a->clear();
	File file;
	if(open_file(file,name,SANIM_MAGIC,func) == 0) return 0;
	SkinnedReader reader(file);
	try {
		strncpy(a->name,name,127);
		a->name[127] = '\0';
		read_bones(reader,a);
		read_sanim_frames(reader,a);
	}
	catch(const SkinnedFileError &error) {
		Log::error("%s: %s in \"%s\" file\n",func,error.message,name);
		a->clear();
		file.close();
		return 0;
	}
	file.close();
	return 1;
}

/*
 */
int MeshSkinned::load_sanim(const char *name) {
	clear();
	if(load_sanim(name,&animation) == 0) {
		clear();
		return 0;
	}
	animation.bone_map.resize(animation.bones.size());
	for(int i = 0; i < animation.bones.size(); i++) animation.bone_map[i] = i;
	create_offsets();
	addInstance();
	return 1;
}

/*
 */
int MeshSkinned::load_smesh(const char *name) {
	const char *func = "MeshSkinned::load_smesh()";
	clear();
	File file;
	if(open_file(file,name,SMESH_MAGIC,func) == 0) return 0;
	SkinnedReader reader(file);
	try {
		strncpy(animation.name,name,127);
		animation.name[127] = '\0';
		read_bones(reader,&animation);
		int num_bones = animation.bones.size();
		animation.bone_map.resize(num_bones);
		for(int i = 0; i < num_bones; i++) animation.bone_map[i] = i;
		read_smesh_frames(reader,&animation);
		create_offsets();
		
		int num_surfaces = reader.readCount(5,32767,"bad surfaces number");
		for(int i = 0; i < num_surfaces; i++) append_surface(reader.readString());
		
		for(int i = 0; i < num_surfaces; i++) {
			Surface &s = surfaces[i];
			
			// position, normal and a weight count at least
			int num_vertex = reader.readCount(19,0x7fffffff,"bad vertices number");
			s.vertex = new Vertex[num_vertex > 0 ? num_vertex : 1];
			s.num_vertex = num_vertex;
			for(int j = 0; j < num_vertex; j++) {
				Vertex &v = s.vertex[j];
				unsigned char data[19];
				reader.read(data,sizeof(data));
				float p[3];
				memcpy(p,data,12);
				v.position = vec3(p[0],p[1],p[2]);
				vec3 n;
				for(int k = 0; k < 3; k++) n[k] = decode_unit((unsigned short)(data[12 + k * 2] | (data[13 + k * 2] << 8)));
				v.normal = normalize(n);
				v.texcoord = vec4(0.0f,0.0f,0.0f,0.0f);
				int num_weights = data[18];
				if(num_weights > 4) throw SkinnedFileError { "bad weights number" };
				v.num_weights = num_weights;
				float sum = 0.0f;
				for(int k = 0; k < 4; k++) {
					v.weights[k].bone = 0;
					v.weights[k].weight = 0.0f;
					if(k >= num_weights) continue;
					unsigned char w[3];
					reader.read(w,3);
					int bone = w[0] | (w[1] << 8);
					if(bone >= num_bones) throw SkinnedFileError { "bad weight bone" };
					v.weights[k].bone = bone;
					v.weights[k].weight = w[2] * (1.0f / 255.0f);
					sum += v.weights[k].weight;
				}
				// weights that are all zero go whole to the first bone
				if(num_weights > 0 && sum == 0.0f) {
					v.weights[0].weight = 1.0f;
					sum = 1.0f;
				}
				if(sum > 0.0f) {
					float isum = 1.0f / sum;
					for(int k = 0; k < 4; k++) v.weights[k].weight *= isum;
				}
			}
			
			for(int set = 0; set < 2; set++) {
				int num = reader.readCount(8,num_vertex,"bad texture coordinates number");
				for(int j = 0; j < num; j++) {
					float t[2];
					reader.read(t,8);
					s.vertex[j].texcoord[set * 2 + 0] = t[0];
					s.vertex[j].texcoord[set * 2 + 1] = t[1];
				}
			}
			
			int index_size = (num_vertex < 65536) ? 2 : 4;
			int num_triangles = reader.readCount(index_size * 3,0x7fffffff,"bad triangles number");
			s.triangles = new Triangle[num_triangles > 0 ? num_triangles : 1];
			s.num_triangles = num_triangles;
			for(int j = 0; j < num_triangles; j++) {
				for(int k = 0; k < 3; k++) {
					int index = (index_size == 2) ? reader.readUShort() : reader.readInt();
					if(index < 0 || index >= num_vertex) throw SkinnedFileError { "bad index" };
					s.triangles[j].v[k] = index;
				}
			}
			
			create_surface(&s);
		}
	}
	catch(const SkinnedFileError &error) {
		Log::error("%s: %s in \"%s\" file\n",func,error.message,name);
		clear();
		file.close();
		return 0;
	}
	
	addInstance();
	file.close();
	return 1;
}

/******************************************************************************\
*
* Writing
*
\******************************************************************************/

static void write_bones(const File &file,const MeshSkinned::Animation &a) {
	file.writeInt(a.bones.size());
	for(int i = 0; i < a.bones.size(); i++) {
		file.writeString(a.bones[i].name);
		file.writeInt(a.bones[i].parent);
	}
}

/* Frames of no bones take no bytes, and the readers refuse a frame count
 * that the bytes left don't bound: such a mesh is refused before any file
 * is touched, so that nothing unreadable is written.
 */
static int has_bone_frames(const MeshSkinned::Animation &a,const char *func,const char *name) {
	if(a.bones.size() > 0 || a.frames.size() == 0) return 1;
	Log::error("%s: can't save %d frames without bones into \"%s\" file\n",func,a.frames.size(),name);
	return 0;
}

/*
 */
int MeshSkinned::save_smesh(const char *name) const {
	if(has_bone_frames(animation,"MeshSkinned::save_smesh()",name) == 0) return 0;
	FileSave file;
	if(file.open(name) == 0) {
		Log::error("MeshSkinned::save_smesh(): can't create \"%s\" file\n",name);
		return 0;
	}
	file.writeInt(SMESH_MAGIC);
	write_bones(file,animation);
	int num_bones = animation.bones.size();
	file.writeInt(animation.frames.size());
	for(int i = 0; i < animation.frames.size(); i++) {
		for(int j = 0; j < num_bones; j++) {
			const Frame &f = animation.frames[i][j];
			float data[8] = { f.position.x,f.position.y,f.position.z,f.position.w,f.rotation.x,f.rotation.y,f.rotation.z,f.rotation.w };
			file.writeFloatArray(data,8);
		}
	}
	file.writeInt(surfaces.size());
	for(int i = 0; i < surfaces.size(); i++) file.writeString(surfaces[i].name);
	
	for(int i = 0; i < surfaces.size(); i++) {
		const Surface &s = surfaces[i];
		file.writeInt(s.num_vertex);
		for(int j = 0; j < s.num_vertex; j++) {
			const Vertex &v = s.vertex[j];
			file.writeFloat(v.position.x);
			file.writeFloat(v.position.y);
			file.writeFloat(v.position.z);
			for(int k = 0; k < 3; k++) file.writeUShort(encode_unit(v.normal[k]));
			int num_weights = (v.num_weights < 0) ? 0 : (v.num_weights > 4) ? 4 : v.num_weights;
			file.writeUChar((unsigned char)num_weights);
			float m = 1e-6f;
			for(int k = 0; k < num_weights; k++) if(v.weights[k].weight > m) m = v.weights[k].weight;
			float scale = 255.0f / m;
			for(int k = 0; k < num_weights; k++) {
				file.writeUShort((unsigned short)(v.weights[k].bone & 0xffff));
				float w = v.weights[k].weight * scale;
				file.writeUChar((w > 0.0f) ? (w >= 255.0f ? 255 : (unsigned char)w) : 0);
			}
		}
		for(int set = 0; set < 2; set++) {
			int used = 0;
			for(int j = 0; j < s.num_vertex && used == 0; j++) {
				const vec4 &t = s.vertex[j].texcoord;
				if(fabsf(t[set * 2 + 0]) >= 1e-6f || fabsf(t[set * 2 + 1]) >= 1e-6f) used = 1;
			}
			file.writeInt(used ? s.num_vertex : 0);
			for(int j = 0; used && j < s.num_vertex; j++) {
				file.writeFloat(s.vertex[j].texcoord[set * 2 + 0]);
				file.writeFloat(s.vertex[j].texcoord[set * 2 + 1]);
			}
		}
		file.writeInt(s.num_triangles);
		for(int j = 0; j < s.num_triangles; j++) {
			for(int k = 0; k < 3; k++) {
				if(s.num_vertex <= 65535) file.writeUShort((unsigned short)(s.triangles[j].v[k] & 0xffff));
				else file.writeInt(s.triangles[j].v[k]);
			}
		}
	}
	// a failed write fails the commit, which leaves the old file
	if(file.commit() == 0) {
		Log::error("MeshSkinned::save_smesh(): can't write \"%s\" file\n",name);
		return 0;
	}
	return 1;
}

/* Positions are coded within their range over all frames, rotations within
 * [-1, 1]; a component equal to the previous frame's is left out.
 */
int MeshSkinned::save_sanim(const char *name) const {
	if(has_bone_frames(animation,"MeshSkinned::save_sanim()",name) == 0) return 0;
	FileSave file;
	if(file.open(name) == 0) {
		Log::error("MeshSkinned::save_sanim(): can't create \"%s\" file\n",name);
		return 0;
	}
	file.writeInt(SANIM_MAGIC);
	write_bones(file,animation);
	int num_bones = animation.bones.size();
	vec4 min(1e8f,1e8f,1e8f,1e8f);
	vec4 max(-1e8f,-1e8f,-1e8f,-1e8f);
	for(int i = 0; i < animation.frames.size(); i++) {
		for(int j = 0; j < num_bones; j++) {
			min = ::min(min,animation.frames[i][j].position);
			max = ::max(max,animation.frames[i][j].position);
		}
	}
	vec4 range = max - min + vec4(1.0f,1.0f,1.0f,1.0f);
	for(int c = 0; c < 4; c++) file.writeFloat(min[c]);
	for(int c = 0; c < 4; c++) file.writeFloat(range[c]);
	file.writeInt(animation.frames.size());
	for(int i = 0; i < animation.frames.size(); i++) {
		for(int j = 0; j < num_bones; j++) {
			const Frame &f = animation.frames[i][j];
			unsigned char flags = 255;
			if(i > 0) {
				const Frame &p = animation.frames[i - 1][j];
				flags = 0;
				for(int c = 0; c < 4; c++) {
					if(fabsf(f.position[c] - p.position[c]) >= 1e-6f) flags |= 1 << c;
					if(fabsf(f.rotation[c] - p.rotation[c]) >= 1e-6f) flags |= 1 << (c + 4);
				}
			}
			file.writeUChar(flags);
			for(int c = 0; c < 4; c++) {
				if((flags & (1 << c)) == 0) continue;
				float u = (f.position[c] - min[c]) / range[c] * 65535.0f;
				file.writeUShort((u > 0.0f) ? (u >= 65535.0f ? 65535 : (unsigned short)u) : 0);
			}
			for(int c = 0; c < 4; c++) {
				if(flags & (1 << (c + 4))) file.writeUShort(encode_unit(f.rotation[c]));
			}
		}
	}
	// a failed write fails the commit, which leaves the old file
	if(file.commit() == 0) {
		Log::error("MeshSkinned::save_sanim(): can't write \"%s\" file\n",name);
		return 0;
	}
	return 1;
}
