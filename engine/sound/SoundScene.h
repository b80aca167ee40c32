/* SoundScene: the sources heard at a point and the reverb zones around it.
 *
 * The renderer fills it once a render for the listener (and for a source's
 * position in its reverb pass). Zones come innermost first. The lists hold
 * node pointers valid until the world changes, and keep their storage
 * between queries.
 */

#ifndef __VELMORA_SOUND_SCENE_H__
#define __VELMORA_SOUND_SCENE_H__

#include "base/Vector.h"
#include "math/Vec3.h"

class Node;
class SoundSource;
class SoundReverb;

/*
 */
class VELMORA_API SoundScene {
	public:
		SoundScene();
		virtual ~SoundScene();
		
		void clear();
		
		void getIntersection(const vec3 &point);
		
		int getNumSources() const { return sources.size(); }
		SoundSource *getSource(int num) const { return sources[num]; }
		const Vector<SoundSource*> &getSources() const { return sources; }
		
		int getNumReverbs() const { return reverbs.size(); }
		SoundReverb *getReverb(int num) const { return reverbs[num]; }
		const Vector<SoundReverb*> &getReverbs() const { return reverbs; }
		
		// nested zones come innermost first
		static void sortReverbs(Vector<SoundReverb*> &reverbs);
		
	private:
		SoundScene(const SoundScene&) = delete;
		SoundScene &operator=(const SoundScene&) = delete;
		
		Vector<SoundSource*> sources;
		Vector<SoundReverb*> reverbs;
		Vector<Node*> nodes;
};

#endif /* __VELMORA_SOUND_SCENE_H__ */
