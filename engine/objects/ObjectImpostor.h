/* ObjectImpostor: a distant object drawn as a camera-facing picture.
 *
 * The object owns its record. The renderer keeps the atlas and tile the
 * picture lives in, the frame the impostor was last seen in and the frame its
 * picture was last drawn in, and chains the records of one pass. Drawing the
 * picture joins with the objects module.
 */

#ifndef __VELMORA_OBJECT_IMPOSTOR_H__
#define __VELMORA_OBJECT_IMPOSTOR_H__

#include "base/Allocator.h"
#include "base/Base.h"

class Object;

/*
 */
class ObjectImpostor : public Allocator<ObjectImpostor,64> {
	public:
		ObjectImpostor();
		explicit ObjectImpostor(Object *object);
		// gives the tile back to the renderer
		virtual ~ObjectImpostor();
		
		Object *getObject() const { return object; }
		
		// atlas index and tile position, -1 without a tile
		void setTexture(int texture) { this->texture = texture; }
		int getTexture() const { return texture; }
		void setPosition(int position) { this->position = position; }
		int getPosition() const { return position; }
		
		// the engine frame its picture was last drawn in, -1 before that
		void setRenderFrame(int f) { render_frame = f; }
		int getRenderFrame() const { return render_frame; }
		
		// the next impostor of the pass chain
		void setNext(ObjectImpostor *n) { next = n; }
		ObjectImpostor *getNext() const { return next; }
		
		// the engine frame the frame renderer last saw it in, -1 before that
		int frame;
		
	private:
		ObjectImpostor(const ObjectImpostor&) = delete;
		ObjectImpostor &operator=(const ObjectImpostor&) = delete;
		
		Object *object;
		int texture;
		int position;
		int render_frame;
		ObjectImpostor *next;
};

#endif /* __VELMORA_OBJECT_IMPOSTOR_H__ */
