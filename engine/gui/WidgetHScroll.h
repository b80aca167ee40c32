/* WidgetHScroll: the horizontal scroll bar.
 *
 * Object, frame and step sizes and the value are in the caller's units; the
 * value stays within 0 .. object - frame and a change runs GUI_CHANGED. The
 * knob drags, a press on the track pages by a frame.
 */

#ifndef __VELMORA_WIDGET_HSCROLL_H__
#define __VELMORA_WIDGET_HSCROLL_H__

#include "gui/Widget.h"

/*
 */
class WidgetHScroll : public Widget {
	public:
		WidgetHScroll(Gui *gui,int object_size = 100,int frame_size = 10,int step_size = 1,int value = 0);
		virtual ~WidgetHScroll();
		
		// values below 2 become 1; the object is never smaller than the frame
		void setObjectSize(int size);
		int getObjectSize() const { return object_size; }
		void setFrameSize(int size);
		int getFrameSize() const { return frame_size; }
		void setStepSize(int size);
		int getStepSize() const { return step_size; }
		void setValue(int value);
		int getValue() const { return value; }
		
		virtual void checkCallbacks(int x,int y);
		virtual void arrange();
		virtual void render();
		
	private:
		
		// knob start and length along the bar, in pixels
		void get_knob(int &start,int &length) const;
		
		int object_size;
		int frame_size;
		int step_size;
		int value;
		int drag_value;
		int drag_offset;
};

#endif /* __VELMORA_WIDGET_HSCROLL_H__ */
