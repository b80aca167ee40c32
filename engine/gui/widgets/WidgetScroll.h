/* WidgetScroll: what the vertical and horizontal scroll bars share.
 *
 * The value is the offset of a frame in a larger object, 0 to object -
 * frame. Two arrows step it (held: after 0.15 s, every 0.1 s), the track
 * pages by a frame, the thumb drags and the wheel moves three steps. Sizes
 * set since the last frame are clamped in silently at the next render.
 */

#ifndef __VELMORA_WIDGET_SCROLL_H__
#define __VELMORA_WIDGET_SCROLL_H__

#include "gui/Widget.h"

/*
 */
class WidgetScroll : public Widget {
	public:
		~WidgetScroll() override;
		
		// values below 1 become 1; the object is never smaller than the frame
		void setObjectSize(int size);
		int getObjectSize() const { return object_size; }
		void setFrameSize(int size);
		int getFrameSize() const { return frame_size; }
		void setStepSize(int size);
		int getStepSize() const { return step_size; }
		void setValue(int value);
		int getValue() const { return value; }
		// 0 none, 1 and 2 the arrows, 3 and 4 the track, 5 the thumb
		int getPressZone() const { return press_zone; }
		
		// the thumb's length and its offset along the bar, in pixels
		int get_thumb() const;
		int get_position() const;
		
		void checkCallbacks(int x,int y) override;
		void arrange() override;
		void expand(int width,int height) override;
		void render() override;
		
	protected:
		WidgetScroll(int type,Gui *gui,int object_size,int frame_size,int step_size,int value);
		
	private:
		Texture *get_skin() const;
		int get_cap() const;
		int get_length() const;
		void step(long long &v,int zone) const;
		void render_background(int thickness,int cap,float c0,float c1,const vec4 &from,const vec4 &to);
		void render_arrows(int thickness,int cap,int focus_layer,const vec4 &color);
		
		int vertical;
		int object_size;
		int frame_size;
		int step_size;
		int grab_offset;
		int value;
		int press_zone;
		double repeat_time;
};

#endif /* __VELMORA_WIDGET_SCROLL_H__ */
