/* WidgetDialogColor: the colour chooser.
 *
 * A picking field, a picking strip and a preview on the left; seven rows
 * (H, S, V, R, G, B, A) of a check box, a slider and an edit line, a hex
 * entry and sixteen swatches on the right. The checked row chooses what the
 * strip varies and what the field spans. The colour lives in the sliders,
 * each holding its component times 1000; every change recomputes the other
 * colour model, refills the pictures and fires GUI_CHANGED.
 */

#ifndef __VELMORA_WIDGET_DIALOG_COLOR_H__
#define __VELMORA_WIDGET_DIALOG_COLOR_H__

#include "base/Memory.h"
#include "image/Image.h"
#include "gui/dialogs/WidgetDialog.h"
#include "gui/containers/WidgetGridBox.h"
#include "gui/containers/WidgetGroupBox.h"
#include "gui/widgets/WidgetSprite.h"
#include "gui/widgets/WidgetCheckBox.h"
#include "gui/widgets/WidgetHSlider.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/widgets/WidgetLabel.h"

/*
 */
class WidgetDialogColor : public WidgetDialog {
	public:
		WidgetDialogColor(Gui *gui,const char *title = nullptr);
		~WidgetDialogColor() override;
		
		// the window's frame update, beside the private refresh below
		using WidgetDialog::update;
		
		// components in 0..1
		void setColor(const vec4 &color);
		const vec4 &getColor() const { return color; }
		// "#rrggbb", "rrggbb", "#rrggbbaa" or "rrggbbaa"
		void setWebColor(const char *str);
		const char *getWebColor() const { return web_color.get(); }
		// "#rrggbb;" or "#rrggbbaa;" per swatch
		void setPaletteColors(const char *str);
		const char *getPaletteColors();
		// the exponent of what is shown; never of the colour itself
		void setGamma(float gamma);
		float getGamma() const { return gamma; }
		
		enum {
			ROW_H = 0,
			ROW_S,
			ROW_V,
			ROW_R,
			ROW_G,
			ROW_B,
			ROW_A,
			NUM_ROWS,
			NUM_SWATCHES = 16,
		};
		
		// the widgets a user works with
		WidgetCheckBox *getRowCheckBox(int row) const { return rows[row].checkbox; }
		WidgetHSlider *getRowSlider(int row) const { return rows[row].slider; }
		WidgetEditLine *getRowEditLine(int row) const { return rows[row].editline; }
		WidgetEditLine *getHexEditLine() const { return hex_editline; }
		WidgetSprite *getFieldSprite() const { return field_sprite; }
		WidgetSprite *getStripSprite() const { return strip_sprite; }
		WidgetSprite *getPreviewSprite() const { return preview_sprite; }
		WidgetSprite *getSwatchSprite(int num) const { return palette[num].sprite; }
		const Image &getFieldImage() const { return *field_image; }
		const Image &getStripImage() const { return *strip_image; }
		const Image &getPreviewImage() const { return *preview_image; }
		int getGammaLevel(int level) const { return gamma_table[level & 255]; }
		
		// h in degrees 0..360, s and v in 0..100, r, g, b, a in 0..255
		static void hsv_to_rgb(int h,int s,int v,int &r,int &g,int &b);
		static void rgb_to_hsv(int r,int g,int b,int &h,int &s,int &v);
		static void hsv_to_rgb(float h,float s,float v,float &r,float &g,float &b);
		static void rgb_to_hsv(float r,float g,float b,float &h,float &s,float &v);
		
		// handlers
		void editline_pressed(Widget *widget);
		void checkbox_changed(Widget *widget);
		void button_pressed(Widget *widget);
		void palette_clicked(Widget *widget);
		void drag_drop(Widget *widget,void *data);
		void hex_pressed();
		
	private:
		
		struct Row {
			AutoPtr<WidgetCheckBox> checkbox;
			AutoPtr<WidgetHSlider> slider;
			AutoPtr<WidgetEditLine> editline;
		};
		
		struct Palette {
			vec4 color;
			AutoPtr<WidgetGroupBox> group;
			AutoPtr<WidgetSprite> sprite;
		};
		
		void update();
		void set_hsv(float h,float s,float v);
		void set_rgb(float r,float g,float b);
		void set_alpha(float a);
		vec4 rgb_to_srgb(const vec4 &color) const;
		int get_mode() const;
		int get_int(int row) const;
		float get_float(int row) const;
		void set_rows(int first,int num,const float *values);
		int get_swatch(const Widget *widget) const;
		void fill_field(int mode,int h,int s,int v,int r,int g,int b,int a);
		void fill_strip(int mode,int h,int s,int v,int r,int g,int b,int a);
		void fill_preview(int r,int g,int b,int a);
		
		float gamma;
		vec4 color;
		String web_color;
		String palette_colors;
		unsigned char *sqrt_table;
		unsigned char *gamma_table;
		
		AutoPtr<WidgetHBox> main_hbox;
		AutoPtr<WidgetGridBox> picture_grid;
		AutoPtr<Image> field_image;
		AutoPtr<WidgetGroupBox> field_group;
		AutoPtr<WidgetSprite> field_sprite;
		AutoPtr<Image> strip_image;
		AutoPtr<WidgetGroupBox> strip_group;
		AutoPtr<WidgetSprite> strip_sprite;
		AutoPtr<Image> preview_image;
		AutoPtr<WidgetGroupBox> preview_group;
		AutoPtr<WidgetSprite> preview_sprite;
		AutoPtr<WidgetVBox> controls_vbox;
		AutoPtr<WidgetVBox> rows_vbox;
		AutoPtr<WidgetGridBox> rows_grid;
		Row rows[NUM_ROWS];
		AutoPtr<WidgetVBox> hex_vbox;
		AutoPtr<WidgetHBox> hex_hbox;
		AutoPtr<WidgetLabel> hex_label;
		AutoPtr<WidgetEditLine> hex_editline;
		AutoPtr<WidgetGridBox> palette_grid;
		AutoPtr<Image> checker_image;
		AutoPtr<Image> white_image;
		Palette palette[NUM_SWATCHES];
};

#endif /* __VELMORA_WIDGET_DIALOG_COLOR_H__ */
