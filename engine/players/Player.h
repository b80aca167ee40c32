/* Player: the camera node.
 *
 * The node the game moves each frame and the renderer looks through: a
 * perspective lens, the view matrices that follow the node's transform, an
 * offset applied in front of the view and the post materials of this view.
 */

#ifndef __VELMORA_PLAYER_H__
#define __VELMORA_PLAYER_H__

#include "world/Node.h"
#include "physics/shapes/Shape.h"

class Controls;

/*
 */
class VELMORA_API Player : public Node {
		
	public:
		
		explicit Player(int type = PLAYER_DUMMY);
		~Player() override;
		
		// the lens; each setter rebuilds the projection
		void setFov(float fov);
		float getFov() const { return fov; }
		void setZNear(float znear);
		float getZNear() const { return znear; }
		void setZFar(float zfar);
		float getZFar() const { return zfar; }
		
		// kept until the lens changes again
		void setProjection(const mat4 &p) { projection = p; }
		const mat4 &getProjection() const { return projection; }
		
		// world to eye and back; replaced whenever the node moves
		void setModelview(const mat4 &m);
		const mat4 &getModelview() const { return modelview; }
		const mat4 &getIModelview() const { return imodelview; }
		
		void setOffset(const mat4 &o) { offset = o; }
		const mat4 &getOffset() const { return offset; }
		
		// the moving kinds' up direction, kept unit length
		void setUp(const vec3 &up);
		const vec3 &getUp() const { return up; }
		
		// world units a second; the sound listener moves with it
		void setVelocity(const vec3 &v) { velocity = v; }
		const vec3 &getVelocity() const { return velocity; }
		
		// comma-separated post materials of this view
		void setMaterials(const char *m) { materials = (m) ? m : ""; }
		const char *getMaterials() const { return materials.get(); }
		
		// with 0, or without controls, the moving kinds ignore input
		void setControlled(int c) { controlled = c; }
		int isControlled() const { return controlled; }
		
		// not owned; controls deleted by their owner read as none
		void setControls(Controls *c) { controls = c; controls_id = -1; }
		Controls *getControls() const;
		
		// the controls of one frame, once per engine frame
		void update(float ifps) override;
		virtual void updateControls(float ifps);
		
		// 1 when a body the physics steps carries the player: it moves by the
		// game clock, as that body does, whoever updates it; a plain camera
		// moves by the frame time it is given
		virtual int isGameClock() const { return 0; }
		
		void renderHandler() override;
		void renderVisualizer() override;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		int restoreHierarchy(const Stream &stream) override;
		
	protected:
		
		// the controls of one frame; the plain player has none
		virtual void update_controls(float ifps);
		
		void update_transform() override;
		
		void copy(Player *player) const;
		
		// what a push-out does beside moving the point
		class PushOut {
			public:
				virtual ~PushOut() { }
				// the shape where the point says
				virtual void place(const vec3 &point) = 0;
				// each contact of a pass, after its push
				virtual void touch(const Shape::Contact &contact) { (void)contact; }
				// after a pass that had contacts
				virtual void pushed() { }
		};
		
		// up to four passes of placing the shape, gathering its contacts and
		// moving the point out by the mean of their pushes; a given velocity
		// loses its part along each normal; the list keeps the last pass's
		static void push_out(Shape *shape,Vector<Shape::Contact> &contacts,vec3 &point,vec3 *velocity,PushOut &hooks);
		
	private:
		
		void update_projection();
		
		float fov;
		float znear;
		float zfar;
		mat4 projection;
		mat4 modelview;
		mat4 imodelview;
		mat4 offset;
		vec3 up;
		vec3 velocity;
		String materials;
		int controlled;
		Controls *controls;
		int controls_frame;
		// the saved id of controls a world state brings back after this
		// node (a script's), -1 when none waits
		int controls_id;
};

/* A fixed camera: wherever its transform puts it.
 */
class VELMORA_API PlayerDummy : public Player {
		
	public:
		
		PlayerDummy();
		~PlayerDummy() override;
		
		PlayerDummy *clone() const override;
};

#endif /* __VELMORA_PLAYER_H__ */
