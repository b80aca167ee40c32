/* ALSoundRenderer: the sound scene as OpenAL state.
 *
 * At most 30 times a second it places the listener at the editor's or the
 * game's player, gives pooled AL sources to every ambient source and to the
 * sound sources around the listener, starts, follows and stops them, and,
 * with EFX effect slots, drives occlusion filters and reverb zones.
 *
 *   ALSoundRenderer.cpp        listener, sources, voices
 *   ALSoundRendererReverb.cpp  occlusion and reverb passes
 */

#ifndef __VELMORA_AL_SOUND_RENDERER_H__
#define __VELMORA_AL_SOUND_RENDERER_H__

#include "base/Map.h"
#include "base/Vector.h"
#include "math/Vec3.h"
#include "sound/SoundRenderer.h"
#include "sound/SoundScene.h"

class ALSound;
class ALSampleStream;
class SampleStatic;
class SoundReverb;

/*
 */
class ALSoundRenderer : public SoundRenderer {
	public:
		struct SourceState {
			SourceState();
			unsigned int source;
			unsigned int direct_filter;
			unsigned int send_0_filter;
			unsigned int send_1_filter;
			float occlusion;
			vec3 direct;
			vec3 send_0;
			vec3 send_1;
			SoundReverb *reverb;
			// the sample bound to the voice, told when it goes
			SampleStatic *sample_static;
			ALSampleStream *sample_stream;
		};
		
		explicit ALSoundRenderer(ALSound *sound);
		~ALSoundRenderer() override;
		
		void render() override;
		
		void remove_ambient_source(AmbientSource *source) override;
		void remove_sound_source(SoundSource *source) override;
		int has_ambient_source(const AmbientSource *source) const override;
		int has_sound_source(const SoundSource *source) const override;
		
		// what the renderer holds, for reports and tests
		float getRenderTime() const { return render_time; }
		const vec3 &getListenerPosition() const { return listener_position; }
		const SoundScene &getListenerScene() const { return listener_scene; }
		int getNumEffectSlots() const { return effect_slots.size(); }
		unsigned int getEffectID(int num) const { return effects[num]; }
		unsigned int getEffectSlotID(int num) const { return effect_slots[num]; }
		const SourceState *getSoundSourceState(const SoundSource *source) const;
		const SourceState *getAmbientSourceState(const AmbientSource *source) const;
		int getNumSoundSourceStates() const { return sound_states.size(); }
		int getNumAmbientSourceStates() const { return ambient_states.size(); }
		
		// the zone values as the effects get them, clamped into the EFX ranges
		static void getReverbParameters(const SoundReverb *reverb,float *values);
		static void clampReverbParameters(float *values);
		
	private:
		// the zone that holds a zone slot: a zone keeps its slot while its
		// tail rings after its last voice, and a slot taken away fades out;
		// for pair 0, the listener's last zone, while it rings out
		struct ZoneSlot {
			ZoneSlot();
			SoundReverb *reverb;	// compared only: the zone may be gone
			float ring;				// seconds the tail rings after the last voice
			float gain;				// the slot's output level, below 0 while it waits silent
			int fading;				// also set for a pass once freed, while its effect goes
		};
		
		void render_world();
		void render_sound_sources();
		void render_ambient_sources();
		
		template <class Source> int is_starting(const Source *source) const;
		template <class Source> void play_source(Source *source,SourceState &state);
		template <class Source> void stop_source(Source *source,SourceState &state);
		// 0 when the source stopped itself and its state is gone
		template <class Source> int update_source(Source *source,SourceState &state);
		void set_sound_source_parameters(SoundSource *source,SourceState &state);
		void set_ambient_source_parameters(AmbientSource *source,SourceState &state);
		void clear_source_parameters(SourceState &state);
		
		void render_source_reverbs();
		void render_listener_reverbs();
		void render_environment_reverbs();
		void take_zone_slots(const Vector<SoundReverb*> &chosen,const Map<SoundReverb*,int> &unchosen,float elapsed);
		static float ring_time(const float *values);
		static int ring_out(ZoneSlot &zone,float elapsed);
		void release_filter(unsigned int &filter);
		void set_effect(unsigned int effect,const float *values,float gain);
		
		ALSound *al_sound;
		float render_time;
		float zone_time;		// engine time since the last reverb passes
		double render_clock;	// the sound clock at the last render
		vec3 listener_position;
		vec3 listener_velocity;
		vec3 listener_direction;
		vec3 listener_up;
		SoundScene listener_scene;
		SoundScene probe_scene;
		Vector<unsigned int> effects;
		Vector<unsigned int> effect_slots;
		Vector<ZoneSlot> zone_slots;	// by pair, as effect_slots, the listener's too
		Map<AmbientSource*,SourceState> ambient_states;
		Map<SoundSource*,SourceState> sound_states;
		Vector<unsigned int> starting;	// voices set up in this render, started at its end
};

#endif /* __VELMORA_AL_SOUND_RENDERER_H__ */
