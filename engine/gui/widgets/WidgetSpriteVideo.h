/* WidgetSpriteVideo: a video file played on the Gui's update clock.
 *
 * Frames are decoded as Y, U, V bytes onto layer 0 and converted while
 * drawing. Play, pause, stop, looping and seeking; no sound.
 */

#ifndef __VELMORA_WIDGET_SPRITE_VIDEO_H__
#define __VELMORA_WIDGET_SPRITE_VIDEO_H__

#include "gui/widgets/WidgetSprite.h"

class VideoFile;

/*
 */
class WidgetSpriteVideo : public WidgetSprite {
	public:
		WidgetSpriteVideo(Gui *gui,const char *name);
		~WidgetSpriteVideo() override;
		
		void setLoop(int l) { loop = l; }
		int getLoop() const { return loop; }
		// a stopped decoder follows at once; a playing one catches up
		void setVideoTime(float time);
		float getVideoTime() const { return video_time; }
		
		void play();
		// playing and paused swap; stopped becomes paused
		void pause();
		void stop();
		int isPlaying() const { return state == STATE_PLAY; }
		int isPaused() const { return state == STATE_PAUSE; }
		int isStopped() const { return state == STATE_STOP; }
		int hasVideo() const { return video != nullptr; }
		
		void update(float ifps) override;
		void render() override;
		
	private:
		enum {
			STATE_PLAY = 0,
			STATE_PAUSE,
			STATE_STOP,
		};
		
		int loop;
		int state;
		float video_time;
		VideoFile *video;
		Image *image;
		// what the decoder writes: rows of whole chroma pairs
		unsigned char *frame;
};

#endif /* __VELMORA_WIDGET_SPRITE_VIDEO_H__ */
