/* WorldTransform: a node that plays a ".spline" track and moves its
 * children with it. A node made without a file plays an empty track and
 * never moves.
 */

#ifndef __VELMORA_WORLD_TRANSFORM_H__
#define __VELMORA_WORLD_TRANSFORM_H__

#include "base/String.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "world/Node.h"

class Spline;

/*
 */
class VELMORA_API WorldTransform : public Node {
		
	public:
		
		enum {
			STATE_PLAY = 0,
			STATE_PAUSE,
			STATE_STOP,
		};
		
		WorldTransform();
		explicit WorldTransform(const char *name);
		~WorldTransform() override;
		
		// the stored name only; load replaces the track
		void setSplineName(const char *name);
		const char *getSplineName() const { return spline_name.get(); }
		int load(const char *name);
		int save(const char *name);
		
		void setRadius(float radius);
		float getRadius() const { return radius; }
		void setLoop(int loop) { this->loop = loop; }
		int getLoop() const { return loop; }
		void setSpeed(float speed) { this->speed = speed; }
		float getSpeed() const { return speed; }
		
		void play();
		void pause();
		void stop();
		int isPlaying() const { return state == STATE_PLAY; }
		int isPaused() const { return state == STATE_PAUSE; }
		int isStopped() const { return state == STATE_STOP; }
		int getState() const { return state; }
		
		// moves the node to the time in any state
		void setFrame(float time);
		float getFrame() const { return time; }
		
		Spline *getSpline() const { return spline; }
		
		void update(float ifps) override;
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		void renderVisualizer() override;
		
		WorldTransform *clone() const override;
		WorldTransform *copy(WorldTransform *node) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	private:
		
		void load_spline(const char *name);
		
		String spline_name;
		Spline *spline;
		float radius;
		int loop;
		float speed;
		int state;
		float time;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_WORLD_TRANSFORM_H__ */
