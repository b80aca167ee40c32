/* ObjectImpostor: a distant object drawn as a camera-facing picture.
 *
 * For now only what the renderer's impostor atlas uses: the atlas and tile
 * the picture lives in, and the frame the impostor was last seen in. The
 * object itself, its update and its drawing join with the objects module.
 */

#ifndef __VELMORA_OBJECT_IMPOSTOR_H__
#define __VELMORA_OBJECT_IMPOSTOR_H__

#include "base/Base.h"

/*
 */
class ObjectImpostor {
	public:
		ObjectImpostor();
		// gives the tile back to the renderer
		virtual ~ObjectImpostor();
		
		// atlas index and tile position, -1 without a tile
		void setTexture(int texture) { this->texture = texture; }
		int getTexture() const { return texture; }
		void setPosition(int position) { this->position = position; }
		int getPosition() const { return position; }
		
		// the engine frame the frame renderer last saw it in, -1 before that
		int frame;
		
	private:
		ObjectImpostor(const ObjectImpostor&) = delete;
		ObjectImpostor &operator=(const ObjectImpostor&) = delete;
		
		int texture;
		int position;
};

#endif /* __VELMORA_OBJECT_IMPOSTOR_H__ */
