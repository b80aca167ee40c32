/* ObjectImpostor: a distant object drawn as a camera-facing picture.
 *
 * The object owns its record. The renderer keeps the atlas and tile the
 * picture lives in, the frame the impostor was last seen in and the frame its
 * picture was last drawn in, and chains the records of one pass; the record
 * decides when the picture is stale, builds the quad over the object's bound
 * sphere and draws the impostors of one atlas in one call through a shared
 * streamed mesh.
 */

#ifndef __VELMORA_OBJECT_IMPOSTOR_H__
#define __VELMORA_OBJECT_IMPOSTOR_H__

#include "base/Allocator.h"
#include "base/Base.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "render/RenderResource.h"

class MeshDynamic;
class Object;

/*
 */
class VELMORA_API ObjectImpostor : public Allocator<ObjectImpostor,64> {
	public:
		ObjectImpostor();
		explicit ObjectImpostor(Object *object);
		// gives the tile back to the renderer
		virtual ~ObjectImpostor();
		
		Object *getObject() const { return object; }
		
		// picture size in pixels
		void setSize(int s) { size = s; }
		int getSize() const { return size; }
		
		// atlas index and tile position, -1 without a tile
		void setTexture(int texture) { this->texture = texture; }
		int getTexture() const { return texture; }
		void setPosition(int position) { this->position = position; }
		int getPosition() const { return position; }
		
		// unit vector from the object towards the camera of the picture; zero
		// forces a new picture
		void setDirection(const vec3 &d) { direction = d; }
		const vec3 &getDirection() const { return direction; }
		
		// the engine frame its picture was last drawn in, -1 before that
		void setRenderFrame(int f) { render_frame = f; }
		int getRenderFrame() const { return render_frame; }
		
		// the next impostor of the pass chain
		void setNext(ObjectImpostor *n) { next = n; }
		ObjectImpostor *getNext() const { return next; }
		
		// 1 when the picture must be taken again for the current camera
		int needUpdate() const;
		// new size and direction, a tile for the size, the quad
		void update();
		// draws this impostor and the following ones of the chain on the same
		// atlas; returns how many
		int render();
		// appends this impostor's quad to the batch of the chain head
		void create_mesh(ObjectImpostor *head,MeshDynamic *mesh);
		
		// the rule behind needUpdate for a camera direction and a picture size
		int needUpdate(const vec3 &dir,int size) const;
		// twice the on-screen radius in pixels of a sphere
		static int getProjectedSize(const mat4 &modelview,const mat4 &modelview_projection,const vec3 &center,float radius,int height);
		// the camera-to-centre direction, scaled by 1e8 when degenerate
		static vec3 getDirection(const vec3 &camera,const vec3 &center);
		// the quad over a sphere facing the camera axes, in the given tile
		void setQuad(const vec3 &center,float radius,const vec3 &right,const vec3 &up,int tiles);
		
		// one corner of the quad: world position and atlas coordinates
		struct Vertex {
			float xyz[3];
			float st[2];
		};
		const Vertex &getVertex(int num) const { return vertices[num]; }
		
		// the most vertices a batch holds before it is drawn early
		enum {
			MAX_VERTEX = 8192,
		};
		
		// the engine frame the frame renderer last saw it in, -1 before that
		int frame;
		
	private:
		ObjectImpostor(const ObjectImpostor&) = delete;
		ObjectImpostor &operator=(const ObjectImpostor&) = delete;
		
		// the shared quad mesh, made on first use
		MeshDynamic *get_mesh();
		
		Object *object;
		int size;
		int texture;
		int position;
		vec3 direction;
		int render_frame;
		Vertex vertices[4];
		ObjectImpostor *next;
		RenderManagedPtr<MeshDynamic> mesh;
};

#endif /* __VELMORA_OBJECT_IMPOSTOR_H__ */
