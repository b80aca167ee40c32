/* VideoFileTheora: Ogg Theora video through libogg and the classic theora_*
 * decoding interface.
 *
 * The file is read in 4 KB portions into the Ogg synchronisation buffer;
 * pages are cut from it and the pages of the Theora logical stream are put
 * into its stream state, whose packets the decoder takes one per frame.
 * Pages of other logical streams (audio) are refused by the stream state and
 * dropped. Seeking restarts from the headers.
 */

#include <limits.h>
#include <string.h>

#include "base/LoadBudget.h"
#include "base/Log.h"
#include "filesystem/File.h"
#include "sound/video/VideoConvert.h"
#include "sound/video/VideoFileTheora.h"

enum {
	THEORA_READ_SIZE = 4096,
	// the largest coded frame, on either side
	THEORA_MAX_SIDE = 4096,
	// frames the decoder holds (the one it makes and two references), 12 bits a pixel
	THEORA_DECODER_FRAMES = 3,
};

/*
 */
VideoFileTheora::VideoFileTheora() : file(nullptr), fps(0.0f), ifps(0.0f),
	sync_inited(0), stream_inited(0), info_inited(0), decoder_inited(0) {
	memset(&sync,0,sizeof(sync));
	memset(&page,0,sizeof(page));
	memset(&packet,0,sizeof(packet));
	memset(&stream,0,sizeof(stream));
	memset(&info,0,sizeof(info));
	memset(&comment,0,sizeof(comment));
	memset(&decoder,0,sizeof(decoder));
}

VideoFileTheora::~VideoFileTheora() {
	if(file) {
		file->close();
		delete file;
		file = nullptr;
	}
	shutdown_theora();
}

/*
 */
int VideoFileTheora::load(const char *name) {
	if(file) {
		file->close();
		delete file;
		file = nullptr;
	}
	shutdown_theora();
	file = new File();
	if(file->open(name,"rb") == 0) {
		Log::error("VideoFileTheora::load(): can't open \"%s\" file\n",name);
		delete file;
		file = nullptr;
		return 0;
	}
	// the frames the header asks for are paid from what the file holds
	LoadBudget::Scope budget(name);
	LoadBudget::addFile(name,file->getDiskSize());
	if(init_theora() == 0) {
		file->close();
		delete file;
		file = nullptr;
		return 0;
	}
	return 1;
}

/*
 */
int VideoFileTheora::read_data() {
	char *buffer = ogg_sync_buffer(&sync,THEORA_READ_SIZE);
	if(buffer == nullptr) return 0;
	int bytes = file->read(buffer,1,THEORA_READ_SIZE);
	if(bytes < 0) bytes = 0;
	ogg_sync_wrote(&sync,bytes);
	return bytes;
}

// the next complete page of the buffer; bytes skipped to find the capture
// pattern again do not end the search
static int theora_cut_page(ogg_sync_state *sync,ogg_page *page) {
	int ret;
	while((ret = ogg_sync_pageout(sync,page)) < 0) { }
	return ret;
}

/*
 */
int VideoFileTheora::init_theora() {
	try {
		read_headers();
	} catch(const char *message) {
		Log::error("VideoFileTheora::init_theora(): %s in \"%s\" file\n",message,file->getName());
		shutdown_theora();
		return 0;
	}
	return 1;
}

void VideoFileTheora::read_headers() {
	ogg_sync_init(&sync);
	sync_inited = 1;
	theora_info_init(&info);
	theora_comment_init(&comment);
	info_inited = 1;
	
	// the beginning-of-stream pages come first: find the Theora one
	int headers = 0;
	int held = 0;
	while(held == 0) {
		if(read_data() == 0) throw "eof";
		while(theora_cut_page(&sync,&page) > 0) {
			if(ogg_page_bos(&page) == 0) {
				held = 1;
				break;
			}
			ogg_stream_state test;
			ogg_stream_init(&test,ogg_page_serialno(&page));
			ogg_stream_pagein(&test,&page);
			if(headers == 0 && ogg_stream_packetout(&test,&packet) > 0 && theora_decode_header(&info,&comment,&packet) >= 0) {
				memcpy(&stream,&test,sizeof(test));
				stream_inited = 1;
				headers = 1;
			} else {
				ogg_stream_clear(&test);
			}
		}
	}
	if(headers == 0) throw "can't find theora stream";
	// a page of another logical stream is refused here
	ogg_stream_pagein(&stream,&page);
	
	// the comment and setup headers
	while(headers < 3) {
		int ret = ogg_stream_packetout(&stream,&packet);
		if(ret < 0) throw "error parsing theora stream headers";
		if(ret > 0) {
			if(theora_decode_header(&info,&comment,&packet) < 0) throw "error decoding theora stream headers";
			headers++;
			continue;
		}
		if(theora_cut_page(&sync,&page) > 0) ogg_stream_pagein(&stream,&page);
		else if(read_data() == 0) throw "eof";
	}
	
	// callers size their frame buffers from these, and divide by the rates
	if(info.fps_numerator == 0 || info.fps_denominator == 0) throw "wrong frame rate in theora stream headers";
	if(info.width == 0 || info.height == 0 || (long long)info.width * info.height * 3 > INT_MAX) throw "wrong frame size in theora stream headers";
	// the picture is a region of the coded frame, whose size is whole
	// macroblocks: what lies outside it is the encoder's padding
	if(info.frame_width == 0 || info.frame_height == 0 ||
		(long long)info.offset_x + info.frame_width > info.width || (long long)info.offset_y + info.frame_height > info.height) {
		throw "wrong frame size in theora stream headers";
	}
	// a few kilobytes can declare a frame of gigabytes, which the decoder
	// would allocate at once: a cap, and the file's budget
	if(info.width > THEORA_MAX_SIDE || info.height > THEORA_MAX_SIDE) throw "frame larger than 4096 x 4096 in theora stream headers";
	long long frames = (long long)info.width * info.height * 3 / 2 * THEORA_DECODER_FRAMES;
	if(LoadBudget::spend(frames) == 0) throw "frame larger than the file can fill in theora stream headers";
	
	if(theora_decode_init(&decoder,&info) != 0) throw "error decoding theora stream headers";
	decoder_inited = 1;
	fps = (float)info.fps_numerator / (float)info.fps_denominator;
	ifps = (float)info.fps_denominator / (float)info.fps_numerator;
}

void VideoFileTheora::shutdown_theora() {
	if(decoder_inited) theora_clear(&decoder);
	if(info_inited) {
		theora_comment_clear(&comment);
		theora_info_clear(&info);
	}
	if(stream_inited) ogg_stream_clear(&stream);
	if(sync_inited) ogg_sync_clear(&sync);
	decoder_inited = info_inited = stream_inited = sync_inited = 0;
	memset(&decoder,0,sizeof(decoder));
	memset(&info,0,sizeof(info));
	fps = 0.0f;
	ifps = 0.0f;
}

/*
 */
int VideoFileTheora::getWidth() const {
	return info_inited ? (int)info.frame_width : 0;
}

int VideoFileTheora::getHeight() const {
	return info_inited ? (int)info.frame_height : 0;
}

float VideoFileTheora::getFps() const {
	return fps;
}

float VideoFileTheora::getIFps() const {
	return ifps;
}

/*
 */
int VideoFileTheora::setTime(float time) {
	if(file == nullptr) return 0;
	shutdown_theora();
	if(file->seekSet(0) == 0) return 0;
	if(init_theora() == 0) return 0;
	while(getTime() < time) {
		if(drop() == 0) return 0;
	}
	return 1;
}

float VideoFileTheora::getTime() const {
	if(decoder_inited == 0) return 0.0f;
	return (float)theora_granule_time(const_cast<theora_state*>(&decoder),decoder.granulepos);
}

/*
 */
int VideoFileTheora::next_packet() {
	if(decoder_inited == 0) return 0;
	for(;;) {
		int ret = ogg_stream_packetout(&stream,&packet);
		if(ret > 0) return 1;
		// a gap: the next call goes on after it
		if(ret < 0) continue;
		if(theora_cut_page(&sync,&page) > 0) ogg_stream_pagein(&stream,&page);
		else if(read_data() == 0) return 0;
	}
}

int VideoFileTheora::drop() {
	if(next_packet() == 0) return 0;
	theora_decode_packetin(&decoder,&packet);
	return 1;
}

int VideoFileTheora::read_frame(unsigned char *data,int rgb) {
	if(next_packet() == 0) return 0;
	// a refused packet leaves the caller's frame as it was
	if(theora_decode_packetin(&decoder,&packet) != 0) return 1;
	yuv_buffer yuv;
	if(theora_decode_YUVout(&decoder,&yuv) != 0) return 1;
	
	// the picture region of the planes, with the chroma planes at their
	// real ratio (4:2:0, 4:2:2 or 4:4:4); Theora's values are limited-range
	int x_shift = (yuv.uv_width < yuv.y_width) ? 1 : 0;
	int y_shift = (yuv.uv_height < yuv.y_height) ? 1 : 0;
	int x = (int)info.offset_x;
	int y = (int)info.offset_y;
	if(yuv.y == nullptr || yuv.u == nullptr || yuv.v == nullptr) return 1;
	if(yuv.y_width < x + (int)info.frame_width || yuv.y_height < y + (int)info.frame_height) return 1;
	if(yuv.uv_width < ((x + (int)info.frame_width + x_shift) >> x_shift)) return 1;
	if(yuv.uv_height < ((y + (int)info.frame_height + y_shift) >> y_shift)) return 1;
	VideoPlanes planes;
	planes.y = yuv.y + (long)yuv.y_stride * y + x;
	planes.u = yuv.u + (long)yuv.uv_stride * (y >> y_shift) + (x >> x_shift);
	planes.v = yuv.v + (long)yuv.uv_stride * (y >> y_shift) + (x >> x_shift);
	planes.y_stride = yuv.y_stride;
	planes.uv_stride = yuv.uv_stride;
	planes.width = (int)info.frame_width;
	planes.height = (int)info.frame_height;
	planes.x_shift = x_shift;
	planes.y_shift = y_shift;
	planes.x_phase = x & x_shift;
	planes.y_phase = y & y_shift;
	planes.limited = 1;
	
	if(rgb) video_convert_rgb(planes,data);
	else video_convert_yuv(planes,data);
	return 1;
}

int VideoFileTheora::readYUV(unsigned char *data) {
	return read_frame(data,0);
}

int VideoFileTheora::readRGB(unsigned char *data) {
	return read_frame(data,1);
}
