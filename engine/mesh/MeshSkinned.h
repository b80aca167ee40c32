/* MeshSkinned: the CPU side of a bone-animated mesh.
 *
 * One mesh per file is shared by every object that shows it; each object owns
 * an instance (an index from addInstance) and selects it with setInstance
 * before its calls. An instance blends its layers into a final pose, turns it
 * into bone transforms through the hierarchy and skins its surfaces, each step
 * only when something it depends on changed.
 *
 * Files: ".smesh" holds bones, frames and surfaces; ".sanim" bones and coded
 * frames. Saved games keep an instance's animation state (saveState).
 *
 * Sources: MeshSkinned.cpp (bones, surfaces, slots), MeshSkinnedFile.cpp,
 * MeshSkinnedAnimation.cpp (instances, layers, evaluation, buffers, state),
 * MeshSkinnedQuery.cpp (bounds, positions, intersections).
 */

#ifndef __VELMORA_MESH_SKINNED_H__
#define __VELMORA_MESH_SKINNED_H__

#include "base/Map.h"
#include "base/String.h"
#include "base/Vector.h"
#include "math/MathLib.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"

class Stream;

/*
 */
class MeshSkinned {
	public:
		
		struct Frame {
			// the rotation's default is the identity: its four-float constructor takes an axis and an angle
			Frame() : position(0.0f,0.0f,0.0f,1.0f), rotation() { }
			vec4 position;		// relative to the parent, uniform scale in w
			quat rotation;
		};
		
		struct Bone {
			Bone() : parent(-1) { name[0] = '\0'; }
			char name[128];
			int parent;
			Vector<int,short> childs;
		};
		
		struct Animation {
			Animation() { name[0] = '\0'; }
			~Animation() { clear(); }
			void clear();
			char name[128];
			Vector<Bone,short> bones;
			Vector<int,short> bone_map;		// mesh bone of each animation bone, or -1
			Vector<Frame*,int> frames;		// one array of bones.size() frames each
			private:
				Animation(const Animation&) = delete;
				Animation &operator=(const Animation&) = delete;
		};
		
		struct Weight {
			int bone;
			float weight;
		};
		
		struct Vertex {
			Vertex() : tangent(0.0f,0.0f,0.0f,1.0f), num_weights(0) {
				for(int i = 0; i < 4; i++) { weights[i].bone = 0; weights[i].weight = 0.0f; }
			}
			vec3 position;
			vec3 normal;
			vec4 tangent;
			vec4 texcoord;
			int num_weights;
			Weight weights[4];
		};
		
		struct CoordinateVertex {
			vec3 position;
			int num_weights;
			Weight weights[4];
		};
		
		struct Triangle {
			Triangle() { v[0] = v[1] = v[2] = 0; cv[0] = cv[1] = cv[2] = 0; }
			int v[3];
			int cv[3];
		};
		
		struct SurfaceBone {
			int bone;
			BoundBox bound_box;		// in the bone's bind space
			BoundSphere bound_sphere;
		};
		
		struct Surface {
			Surface() : num_vertex(0), vertex(nullptr), num_cvertex(0), cvertex(nullptr), num_triangles(0), triangles(nullptr) { name[0] = '\0'; }
			char name[128];
			int num_vertex;
			Vertex *vertex;
			int num_cvertex;
			CoordinateVertex *cvertex;
			int num_triangles;
			Triangle *triangles;
			Vector<SurfaceBone,short> bones;
		};
		
		// the packed GPU vertex; bone indices address the surface's bone-transform array
		struct RenderVertex {
			float xy[2];
			half bones[4];
			half weights[4];
			half texcoord[4];
			half normal[4];		// x, y, z, then the position's z
			half tangent[4];
		};
		
		struct Layer {
			Layer() : weight(0.0f), animation(nullptr), time(0.0f), from(-1), to(-1) { }
			float weight;
			Animation *animation;
			float time;
			int from;
			int to;
			Vector<Frame,short> frames;
			Vector<unsigned char,short> flags;
		};
		
		struct Buffer {
			Vector<Frame,short> frames;
			Vector<unsigned char,short> flags;
		};
		
		enum {
			INSTANCE_FREE = 1 << 0,
			INSTANCE_FRAMES = 1 << 1,
			INSTANCE_HIERARCHY = 1 << 2,
		};
		
		enum {
			SURFACE_POSITIONS = 1 << 0,
			SURFACE_BOUNDS = 1 << 1,
			SURFACE_TRANSFORMS = 1 << 2,
			SURFACE_ALL = SURFACE_POSITIONS | SURFACE_BOUNDS | SURFACE_TRANSFORMS,
		};
		
		struct InstanceSurface {
			InstanceSurface() : flags(SURFACE_ALL), transforms(nullptr), positions(nullptr), planes(nullptr) { }
			unsigned char flags;
			vec4 *transforms;		// two per surface bone
			vec3 *positions;		// one per coordinate vertex
			vec4 *planes;			// one per triangle
			BoundBox bound_box;
			BoundSphere bound_sphere;
		};
		
		struct Instance {
			Instance() : flags(INSTANCE_FRAMES | INSTANCE_HIERARCHY), layer(0) { }
			unsigned char flags;
			int layer;
			Vector<Layer,short> layers;
			Vector<Frame,short> frames;
			Vector<float,short> weights;
			Vector<unsigned char,short> frame_flags;
			Vector<Buffer,short> buffers;
			Vector<mat4,short> bone_transforms;
			Vector<mat4,short> skin_transforms;
			Vector<InstanceSurface,short> surfaces;
			BoundBox bound_box;
			BoundSphere bound_sphere;
		};
		
		MeshSkinned();
		explicit MeshSkinned(const char *name);
		virtual ~MeshSkinned();
		
		// files
		int load(const char *name);
		int load_smesh(const char *name);
		int load_sanim(const char *name);
		int load_animation(const char *name,Animation *animation);
		int load_smesh(const char *name,Animation *animation);
		int load_sanim(const char *name,Animation *animation);
		int save(const char *name) const;
		int save_smesh(const char *name) const;
		int save_sanim(const char *name) const;
		
		// bones and frames
		int getNumBones() const { return animation.bones.size(); }
		const char *getBoneName(int bone) const { return animation.bones[bone].name; }
		int getBoneParent(int bone) const { return animation.bones[bone].parent; }
		int getNumBoneChilds(int bone) const { return animation.bones[bone].childs.size(); }
		int getBoneChild(int bone,int child) const { return animation.bones[bone].childs[child]; }
		int findBone(const char *name) const;
		void addBone(const char *name,int parent);
		void addFrame(const Frame *frames);
		// one frame per bone, from Memory::allocate: the caller frees it with Memory::deallocate
		Frame *getFrame(int frame) const;
		
		// surfaces (indices are not checked)
		int getNumSurfaces() const { return surfaces.size(); }
		const char *getSurfaceName(int surface) const { return surfaces[surface].name; }
		int findSurface(const char *name) const;
		int getNumVertex(int surface) const { return surfaces[surface].num_vertex; }
		Vertex *getVertex(int surface) const { return surfaces[surface].vertex; }
		int getNumCoordinateVertex(int surface) const { return surfaces[surface].num_cvertex; }
		CoordinateVertex *getCoordinateVertex(int surface) const { return surfaces[surface].cvertex; }
		int getNumTriangles(int surface) const { return surfaces[surface].num_triangles; }
		Triangle *getTriangles(int surface) const { return surfaces[surface].triangles; }
		int getNumBoneTransforms(int surface) const { return surfaces[surface].bones.size() * 2; }
		int getNumSurfaceBones(int surface) const { return surfaces[surface].bones.size(); }
		int getSurfaceBone(int surface,int bone) const { return surfaces[surface].bones[bone].bone; }
		
		void addTriangleSurface(const char *name,const Vertex *vertex,int num_vertex,int optimize);
		void addMeshSurface(const char *name,const MeshSkinned *mesh,int surface);
		
		// instances
		int getNumInstances() const { return instances.size(); }
		void setInstance(int instance) { current_instance = instance; }
		int getInstance() const { return current_instance; }
		int addInstance();
		void removeInstance(int instance);
		void setNumInstances(int count);
		
		// layers of the current instance
		void setNumLayers(int count);
		int getNumLayers() const;
		int addLayer();
		void removeLayer(int layer);
		void setLayer(int layer);
		int getLayer() const;
		void setWeight(float weight);
		float getWeight() const;
		int setAnimation(const char *name);
		const char *getAnimation() const;
		int getNumFrames() const;
		void setFrame(float time,int from = -1,int to = -1);
		float getFrameTime() const;
		int getFrameFrom() const;
		int getFrameTo() const;
		void setFrameBoneTransform(int bone,const mat4 &transform);
		mat4 getFrameBoneTransform(int bone) const;
		int isFrameBoneTransform(int bone) const;
		
		// bone transforms in mesh space, overrides last until the next blend
		mat4 getBoneTransform(int bone);
		void setBoneTransform(int bone,const mat4 &transform);
		void setBoneChildsTransform(int bone,const mat4 &transform);
		const vec4 *getBoneTransforms(int instance,int surface);
		const vec4 *getBoneTransforms(int surface);
		
		// pose buffers of the current instance
		int getNumBuffers() const;
		void setNumBuffers(int count);
		int addBuffer();
		void removeBuffer(int buffer);
		void clearBuffer(int buffer);
		void getBuffer(int buffer,int layer);
		void setBuffer(int buffer,int layer);
		void copyBuffer(int destination,int source);
		void lerpBuffer(int destination,int first,int second,float k);
		void mulBuffer(int destination,int first,int second,float k);
		void inverseBuffer(int destination,int source);
		
		// animation state of the current instance in a saved game
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
		// posed geometry of the current instance
		const BoundBox &getBoundBox();
		const BoundSphere &getBoundSphere();
		const BoundBox &getBoundBox(int surface);
		const BoundSphere &getBoundSphere(int surface);
		const vec3 *getCoordinateVertexPositions(int instance,int surface);
		const vec3 *getCoordinateVertexPositions(int surface);
		const vec4 *getTrianglePlanes(int instance,int surface);
		const vec4 *getTrianglePlanes(int surface);
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface);
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface);
		int getIntersection(const vec3 &p0,const vec3 &p1,int surface);
		
		// skinning with the transforms as they stand
		void getCoordinateVertexSurface(vec3 &position,int instance,int vertex,int surface) const;
		void getCoordinateVertexSurface(vec3 &position,int vertex,int surface) const;
		void getVertexSurface(Vertex &vertex,int instance,int index,int surface) const;
		void getVertexSurface(Vertex &vertex,int index,int surface) const;
		void getTriangleSurface(Vertex *vertices,int instance,int surface) const;
		void getTriangleSurface(Vertex *vertices,int surface) const;
		
		// drawing through the back end's slots
		int render(int surface);
		int render(int instance,int surface);
		int renderInstanced(int instance,int surface);
		
		virtual void clear();
		virtual void destroy();
		virtual void flush();
		virtual void setDualQuaternion(int mode);
		virtual int getDualQuaternion() const;
		virtual int createSurface(int frame,int surface);
		virtual int createSurface(int instance,int frame,int surface);
		virtual int createInstancedSurface(const int *instances,int count,int frame,int surface);
		virtual void setTessellation(int mode);
		virtual int getTessellation() const;
		virtual void bind();
		virtual void unbind();
		virtual void enable();
		virtual void disable();
		virtual int renderSurface(int surface);
		virtual int renderSurface(int instance,int surface);
		virtual int renderInstancedSurface(int instance,int surface);
		virtual int getMemoryUsage() const;
		
	protected:
		
		MeshSkinned(const MeshSkinned&) = delete;
		MeshSkinned &operator=(const MeshSkinned&) = delete;
		
		virtual void create_surface(Surface *s);
		void create_triangle_surface(Surface *s);
		int create_mesh(const Surface *s,RenderVertex *vertex,int *indices,int offset) const;
		int find_bone(const Surface *s,int bone) const;
		
		void create_offsets();
		void create_childs(Animation *a);
		Surface &append_surface(const char *name);
		void free_surfaces();
		void free_instances();
		
		void update_frames(Instance *instance);
		void update_hierarchy(Instance *instance);
		void update_transforms(Instance *instance,int surface);
		void update_surface(Instance *instance,int surface);
		void update_bounds(Instance *instance,int surface);
		void update_instance(Instance *instance);
		void reset_layer(Layer &layer);
		void skin_position(vec3 &ret,const Instance *instance,const Weight *weights,int num) const;
		void skin_direction(vec3 &ret,const Instance *instance,const Weight *weights,int num) const;
		int find_intersection(Instance *instance,const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface);
		
		Instance *instance() const { return instances[current_instance]; }
		Layer &layer() const { Instance *i = instance(); return i->layers[i->layer]; }
		
		int dual_quaternion;
		Animation animation;
		Map<String,Animation*> animations;
		Vector<mat4,short> offsets;
		Vector<Surface,short> surfaces;
		int current_instance;
		Vector<Instance*,int> instances;
};

int MeshSkinnedVertexCompare(const MeshSkinned::Vertex &a,const MeshSkinned::Vertex &b);
int MeshSkinnedCoordinateVertexCompare(const MeshSkinned::CoordinateVertex &a,const MeshSkinned::CoordinateVertex &b);

#endif /* __VELMORA_MESH_SKINNED_H__ */
