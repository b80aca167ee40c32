/* ObjectMeshSkinned: an object drawn from an animated skinned mesh.
 *
 * The mesh, its bones and animations are a named resource shared by every
 * object of the file; each object owns one instance inside it (layers, pose
 * buffers, evaluated pose, skinning matrices) and adds playback: a time in
 * frames, a speed, looping and a play/pause/stop state advanced once a frame.
 * In controlled mode the bones copy the equally named bones of a skinned
 * parent. The mesh's current instance is shared state: every call selects
 * this object's instance first.
 */

#ifndef __VELMORA_OBJECT_MESH_SKINNED_H__
#define __VELMORA_OBJECT_MESH_SKINNED_H__

#include "objects/Object.h"
#include "render/RenderResource.h"

class MeshSkinned;

/*
 */
class VELMORA_API ObjectMeshSkinned : public Object {
	public:
		// playback states, as files and states store them
		enum {
			STATE_PLAY = 0,
			STATE_PAUSE,
			STATE_STOP,
		};
		
		ObjectMeshSkinned();
		// a mesh that fails to load stays empty: no surfaces, no bones
		explicit ObjectMeshSkinned(const char *name);
		~ObjectMeshSkinned() override;
		
		// the mesh with the object's instance selected; null without a mesh
		MeshSkinned *getMesh() const;
		int getInstance() const { return instance_id; }
		const char *getMeshName() const { return mesh_file.get(); }
		
		// playback
		void play();
		void pause();
		void stop();
		int isPlaying() const { return state == STATE_PLAY; }
		int isPaused() const { return state == STATE_PAUSE; }
		int isStopped() const { return state == STATE_STOP; }
		int getState() const { return state; }
		void setLoop(int l) { loop = l; }
		int getLoop() const { return loop; }
		// a change of direction keeps the shown frame
		void setSpeed(float speed);
		float getSpeed() const { return speed; }
		void setTime(float t) { time = t; }
		float getTime() const { return time; }
		void setControlled(int controlled);
		int isControlled() const { return controlled; }
		
		// the instance's animation, frames and layers
		int setAnimation(const char *name) const;
		const char *getAnimation() const;
		void setFrame(float time,int from = -1,int to = -1);
		int getNumFrames() const;
		float getFrameTime() const;
		int getFrameFrom() const;
		int getFrameTo() const;
		void setNumLayers(int num) const;
		int getNumLayers() const;
		int addLayer() const;
		void removeLayer(int layer) const;
		void setLayer(int layer) const;
		int getLayer() const;
		void setWeight(float weight) const;
		float getWeight() const;
		
		// pose buffers
		void setNumBuffers(int num) const;
		int getNumBuffers() const;
		int addBuffer() const;
		void removeBuffer(int buffer) const;
		void clearBuffer(int buffer) const;
		void copyBuffer(int dest,int src) const;
		void getBuffer(int buffer,int layer) const;
		void setBuffer(int buffer,int layer) const;
		void inverseBuffer(int dest,int src) const;
		void lerpBuffer(int dest,int src0,int src1,float k) const;
		void mulBuffer(int dest,int src0,int src1,float k) const;
		
		// skeleton
		int getNumBones() const;
		// -1 when the mesh has no such bone
		int findBone(const char *name) const;
		const char *getBoneName(int bone) const;
		int getBoneParent(int bone) const;
		int getNumBoneChilds(int bone) const;
		int getBoneChild(int bone,int child) const;
		
		// bone transforms in the object's space, or the world's
		mat4 getBoneTransform(int bone) const;
		void setBoneTransform(int bone,const mat4 &transform);
		void setBoneChildsTransform(int bone,const mat4 &transform);
		mat4 getWorldBoneTransform(int bone) const;
		void setWorldBoneTransform(int bone,const mat4 &transform);
		void setWorldBoneChildsTransform(int bone,const mat4 &transform);
		mat4 getFrameBoneTransform(int bone) const;
		void setFrameBoneTransform(int bone,const mat4 &transform);
		int isFrameBoneTransform(int bone) const;
		
		// surfaces and the animated bounds
		int getNumSurfaces() const override;
		const char *getSurfaceName(int surface) const override;
		int findSurface(const char *name) const override;
		using Object::getResource;
		int getResource(int surface) const override { return mesh_handle.getID(); }
		int getNumTriangles(int surface) const override;
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		const BoundBox &getBoundBox(int surface) const override;
		const BoundSphere &getBoundSphere(int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const override;
		using Object::getIntersection;
		// a skinned vertex of the surface; 0 on a surface without vertices
		int getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int surface) override;
		
		// drawing: create skins ahead of a pass, render draws; both return
		// how many chained surfaces they handled
		int hasCreate() const override { return 1; }
		int create(ObjectSurface *surface) override;
		int render(int pass,ObjectSurface *surface) override;
		int hasShadow() const override { return 1; }
		int renderShadow(int pass,ObjectSurface *surface) override { return render(pass,surface); }
		int hasQuery() const override { return 1; }
		// the skeleton as lines
		void renderVisualizer() override;
		
		void update(float ifps) override;
		
		ObjectMeshSkinned *copy(ObjectMeshSkinned *dest) const;
		Node *clone() const override;
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		// the mesh without selecting, and with this instance selected; null
		// without a mesh or an instance
		MeshSkinned *get_mesh() const;
		MeshSkinned *get_instance() const;
		// the named mesh and a new instance in it; an instance held before
		// leaves its mesh first
		void bind_mesh();
		void update_bones();
		
		String mesh_file;
		mutable RenderManagedPtr<MeshSkinned> mesh_handle;
		int instance_id;
		int loop;
		float speed;
		int controlled;
		int state;
		float time;
		ObjectMeshSkinned *control_parent;
		Vector<int,short> bone_map;
};

#endif /* __VELMORA_OBJECT_MESH_SKINNED_H__ */
