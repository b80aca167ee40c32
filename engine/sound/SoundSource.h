/* SoundSource: a positional sound of the scene graph.
 *
 * The node plays one sample from its position and orientation, heard up to
 * its maximum distance (the radius of its bounds), within a cone, with the
 * room and air factors of the reverb effects. It keeps its playback state;
 * while it plays, its position follows the root's clock: "time" then holds
 * the clock stamp of position 0. It registers with the sound root while it
 * lives; the back end's renderer finds it through the sound scene.
 */

#ifndef __VELMORA_SOUND_SOURCE_H__
#define __VELMORA_SOUND_SOURCE_H__

#include "base/String.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "world/Node.h"
#include "sound/SoundManager.h"

/*
 */
class VELMORA_API SoundSource : public Node {
	public:
		SoundSource();
		SoundSource(const char *name,int stream);
		~SoundSource() override;
		
		const char *getSampleName() const { return sample_name.get(); }
		int isStream() const { return stream; }
		
		void setLoop(int loop);
		int getLoop() const { return loop; }
		void setOcclusion(int occlusion);
		int getOcclusion() const { return occlusion; }
		// keeps the playing position
		void setPitch(float pitch);
		float getPitch() const { return pitch; }
		void setGain(float gain);
		float getGain() const { return gain; }
		void setRoomRolloff(float rolloff);
		float getRoomRolloff() const { return room_rolloff; }
		void setAirAbsorption(float absorption);
		float getAirAbsorption() const { return air_absorption; }
		void setMinDistance(float distance);
		float getMinDistance() const override;
		// moves the bounds at once
		void setMaxDistance(float distance);
		float getMaxDistance() const override;
		
		// half-angles in degrees; the inner one never exceeds the outer one
		void setConeInnerAngle(float angle);
		float getConeInnerAngle() const { return cone_inner_angle; }
		void setConeOuterAngle(float angle);
		float getConeOuterAngle() const { return cone_outer_angle; }
		void setConeOuterGain(float gain);
		float getConeOuterGain() const { return cone_outer_gain; }
		void setConeOuterGainHF(float gain);
		float getConeOuterGainHF() const { return cone_outer_gain_hf; }
		
		void play();
		void pause();
		void stop();
		int isPlaying() const { return state == 0; }
		int isPaused() const { return state == 1; }
		int isStopped() const { return state == 2; }
		
		// playing position in seconds, inside the sample
		void setTime(float time);
		float getTime() const;
		float getLength() const;
		
		// the sample the stream flag selects, fetched once a frame; null for the other
		SampleStatic *getSampleStatic() const;
		SampleStream *getSampleStream() const;
		
		// the clock and the position of the last setTime while playing
		double get_start_clock() const { return start_clock; }
		float get_start_time() const { return start_time; }
		
		void update(float ifps) override;
		
		int isWorldBounds() const override;
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		
		void renderHandler() override;
		void renderVisualizer() override;
		
		// every setting, the state and the position; not the sample
		SoundSource *copy(SoundSource *source) const;
		SoundSource *clone() const override;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
	protected:
		void update_transform() override;
		
	private:
		void init();
		// lets the renderer go before the handle of the selected kind is replaced
		void set_sample(const char *name,int stream);
		void update_bounds();
		
		String sample_name;
		int stream;
		int loop;
		int occlusion;
		float pitch;
		float gain;
		float room_rolloff;
		float air_absorption;
		float min_distance;
		float max_distance;
		float cone_inner_angle;
		float cone_outer_angle;
		float cone_outer_gain;
		float cone_outer_gain_hf;
		int state;
		// a stamp of the sound clock while playing, so a double as the clock is
		double time;
		// the clock and the position of the last setTime while playing: a voice
		// started after it starts there, not where the clock has gone since
		double start_clock;
		float start_time;
		mutable SoundManagedPtr<SampleStatic> sample_static;
		mutable SoundManagedPtr<SampleStream> sample_stream;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_SOUND_SOURCE_H__ */
