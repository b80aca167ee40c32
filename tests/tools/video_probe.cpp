// video_probe: decodes a video file through the engine's decoder.
//
//   video_probe [--yuv OUT] [--rgb OUT] FILE
//
// Prints "width=64 height=48 fps=29.970 frames=10": the frames are counted
// with readYUV, or readRGB when --rgb is given, until it returns 0, and are
// written to the outputs, 3 bytes per pixel. With both outputs the file is
// loaded and decoded twice. FILE is opened by the path given. A failed load prints the
// engine's error line and exits with 1.

#include <stdio.h>
#include <string.h>

#include <vector>

#include "sound/video/VideoFile.h"

static void usage() {
	fprintf(stderr,"usage: video_probe [--yuv OUT] [--rgb OUT] FILE\n");
}

// every frame through one reader; returns the count, -1 when OUT fails
static int decode(VideoFile *video,int rgb,const char *path) {
	FILE *out = nullptr;
	if(path) {
		out = fopen(path,"wb");
		if(out == nullptr) {
			fprintf(stderr,"video_probe: can't create \"%s\" file\n",path);
			return -1;
		}
	}
	std::vector<unsigned char> frame((size_t)video->getWidth() * video->getHeight() * 3);
	int frames = 0;
	int failed = 0;
	while(rgb ? video->readRGB(frame.data()) : video->readYUV(frame.data())) {
		frames++;
		if(out && fwrite(frame.data(),1,frame.size(),out) != frame.size()) failed = 1;
	}
	if(out && fclose(out) != 0) failed = 1;
	if(failed) {
		fprintf(stderr,"video_probe: can't write \"%s\" file\n",path);
		return -1;
	}
	return frames;
}

int main(int argc,char **argv) {
	const char *yuv = nullptr;
	const char *rgb = nullptr;
	const char *name = nullptr;
	for(int i = 1; i < argc; i++) {
		if(strcmp(argv[i],"--yuv") == 0 && i + 1 < argc) yuv = argv[++i];
		else if(strcmp(argv[i],"--rgb") == 0 && i + 1 < argc) rgb = argv[++i];
		else if(argv[i][0] == '-' && argv[i][1] != '\0') { usage(); return 2; }
		else if(name == nullptr) name = argv[i];
		else { usage(); return 2; }
	}
	if(name == nullptr) {
		usage();
		return 2;
	}
	
	VideoFile *video = VideoFile::load(name);
	if(video == nullptr) return 1;
	
	int frames = 0;
	if(yuv || rgb == nullptr) frames = decode(video,0,yuv);
	if(rgb && frames >= 0) {
		// a fresh decoder, so that both outputs start at the first frame
		if(yuv) {
			delete video;
			video = VideoFile::load(name);
			if(video == nullptr) return 1;
		}
		frames = decode(video,1,rgb);
	}
	if(frames < 0) {
		delete video;
		return 1;
	}
	printf("width=%d height=%d fps=%.3f frames=%d\n",video->getWidth(),video->getHeight(),video->getFps(),frames);
	delete video;
	return 0;
}
