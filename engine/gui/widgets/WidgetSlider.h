/* WidgetSlider: what the vertical and horizontal sliders share.
 *
 * A value between two bounds picked by dragging a button along a track,
 * clicking the track or turning the wheel; attached labels and edit lines
 * show it. The two classes below differ only in their axis and skin.
 */

#ifndef __VELMORA_WIDGET_SLIDER_H__
#define __VELMORA_WIDGET_SLIDER_H__

#include "gui/Widget.h"

/*
 */
class WidgetSlider : public Widget {
	public:
		~WidgetSlider() override;
		
		// bounds are stored as given; the value is clamped where it is set
		void setMinValue(int v) { min_value = v; }
		int getMinValue() const { return min_value; }
		void setMaxValue(int v) { max_value = v; }
		int getMaxValue() const { return max_value; }
		void setValue(int value);
		int getValue() const { return value; }
		int isDragging() const { return dragging; }
		
		void checkCallbacks(int x,int y) override;
		void arrange() override;
		void expand(int width,int height) override;
		void render() override;
		
		// value to text into the attached labels and edit lines
		void update_attaches();
		
	protected:
		WidgetSlider(int type,Gui *gui,int min,int max,int value);
		
		void set_button_size(int size);
		int get_button_size() const { return button_size; }
		
	private:
		Texture *get_skin() const;
		int get_length() const;
		int get_position() const;
		void render_background(int thickness,int cap,float c0,float c1,const vec4 &from,const vec4 &to);
		
		int vertical;
		int button_size;
		int min_value;
		int max_value;
		int grab_offset;
		// where the press was, until the mouse first leaves it: a press
		// held still is no drag and keeps the value
		int grab_mouse;
		int grab_still;
		int value;
		int dragging;
};

#endif /* __VELMORA_WIDGET_SLIDER_H__ */
