/* WidgetSpriteVideo: decoding on the update clock and the YUV drawing.
 */

#include <string.h>

#include "render/Ffp.h"
#include "sound/video/VideoFile.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetSpriteVideo.h"

/*
 */
static size_t padded_size(int width,int height) {
	// Rounds each side up to even: a 5x3 clip counts as 6x4, so the buffer takes 72 bytes rather
	// than 45.
	size_t w = (size_t)((width + 1) / 2) * 2;
	size_t h = (size_t)((height + 1) / 2) * 2;
	return w * h * 3;
}

/*
 */
WidgetSpriteVideo::WidgetSpriteVideo(Gui *gui,const char *name) : WidgetSprite(gui,nullptr), loop(0), state(STATE_STOP),
	video_time(0.0f), video(nullptr), image(nullptr), frame(nullptr) {
	setBlendFunc(GUI_BLEND_NONE,GUI_BLEND_NONE);
	// If loading or image creation fails, video, image and frame all stay null; hasVideo() is then
	// 0 and update() skips decoding.
	video = VideoFile::load(name);
	if(video == nullptr) return;
	image = new Image();
	if(image->create2D(video->getWidth(),video->getHeight(),IMAGE_FORMAT_RGB8,1,1) == 0) {
		delete image;
		image = nullptr;
		delete video;
		video = nullptr;
		return;
	}
	// an odd-sized clip may be written in whole chroma pairs: room for them
	frame = new unsigned char[padded_size(video->getWidth(),video->getHeight())];
	memset(frame,0,padded_size(video->getWidth(),video->getHeight()));
	setImage(*image);
}

WidgetSpriteVideo::~WidgetSpriteVideo() {
	delete video;
	delete image;
	delete [] frame;
}

/*
 */
void WidgetSpriteVideo::setVideoTime(float time) {
	video_time = time;
	if(video && state == STATE_STOP) video->setTime(time);
}

void WidgetSpriteVideo::play() {
	state = STATE_PLAY;
}

void WidgetSpriteVideo::pause() {
	if(state == STATE_PLAY) state = STATE_PAUSE;
	else state = (state == STATE_PAUSE) ? STATE_PLAY : STATE_PAUSE;
}

void WidgetSpriteVideo::stop() {
	// The state must change first: setVideoTime() moves the decoder only while stopped.
	state = STATE_STOP;
	setVideoTime(0.0f);
}

/*
 */
void WidgetSpriteVideo::update(float ifps) {
	if(video && image && state == STATE_PLAY) {
		// lagging frames are skipped without output
		while(video_time > video->getTime() + video->getIFps()) {
			// With 0.04 s frames, a decoder at 1.00 and a clock at 1.10, two frames are dropped
			// and the one at 1.08 is read below.
			if(video->drop() == 0) {
				state = STATE_STOP;
				break;
			}
		}
		if(video_time > video->getTime()) {
			if(video->readYUV(frame)) {
				size_t size = (size_t)image->getWidth() * image->getHeight() * 3;
				memcpy(image->getPixels(),frame,size);
			} else {
				state = STATE_STOP;
			}
			if(loop && state == STATE_STOP) {
				// Still stopped here, so the decoder rewinds along with the clock; calling play()
				// first would reset the clock alone.
				setVideoTime(0.0f);
				play();
			}
			setImage(*image);
		}
		// Advanced after decoding, so this step's time counts from the next update.
		video_time += ifps;
	}
	WidgetSprite::update(ifps);
}

void WidgetSpriteVideo::render() {
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr || ffp->isEnabled() == 0) {
		WidgetSprite::render();
		return;
	}
	ffp->disable();
	ffp->enable(5);
	WidgetSprite::render();
	// Mode 0 is put back so that later drawing does not inherit mode 5.
	ffp->disable();
	ffp->enable(0);
}
