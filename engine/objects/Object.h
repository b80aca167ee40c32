/* Object: the renderable node (types 22 to 38).
 *
 * An object may carry a physics body, which it owns; the spatial trees widen
 * the object's bounds by the body's, and the node base reads the body's
 * velocities and skips the object while physics writes its transform.
 */

#ifndef __VELMORA_OBJECT_H__
#define __VELMORA_OBJECT_H__

#include "world/Node.h"

class Body;
class BodyRigid;

/*
 */
class VELMORA_API Object : public Node {
	public:
		explicit Object(int type);
		virtual ~Object();
		
		// the body is owned; a new one replaces and deletes the old one
		void setBody(Body *body);
		Body *getBody() const { return body; }
		BodyRigid *getBodyRigid() const;
		
	private:
		Body *body;
};

#endif /* __VELMORA_OBJECT_H__ */
