/* WidgetDialogImage: shows one image with its name, size, type and format.
 *
 * The picture sits in a scroll box under an information grid: the left
 * button pans it, the right one zooms, the zoom box picks a scale and four
 * toggles hide channels. The dialog keeps its own copy, converted for
 * display to a 2D image of 8-bit channels where it can.
 */

#ifndef __VELMORA_WIDGET_DIALOG_IMAGE_H__
#define __VELMORA_WIDGET_DIALOG_IMAGE_H__

#include "image/Image.h"
#include "gui/dialogs/WidgetDialog.h"
#include "gui/containers/WidgetGridBox.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/widgets/WidgetIcon.h"
#include "gui/widgets/WidgetComboBox.h"
#include "gui/containers/WidgetScrollBox.h"
#include "gui/widgets/WidgetSprite.h"

/*
 */
class WidgetDialogImage : public WidgetDialog {
	public:
		WidgetDialogImage(Gui *gui,const char *title = nullptr);
		~WidgetDialogImage() override;
		
		// the window's frame update, beside the private refresh below
		using WidgetDialog::update;
		
		// an image file; a failed load leaves the empty dialog
		void setTexture(const char *name);
		const char *getTexture() const { return texture.get(); }
		void setImage(const Image &image);
		const Image &getImage() const { return image; }
		
		// what the dialog shows
		const char *getNameText() const { return name_label->getText(); }
		const char *getTypeText() const { return type_label->getText(); }
		const char *getSizeText() const { return size_label->getText(); }
		float getZoom() const { return zoom; }
		WidgetIcon *getMaskIcon(int channel) const { return mask_icons[channel & 3]; }
		int isMaskShown(int channel) const { return mask_icons[channel & 3]->getParent() == mask_hbox.get(); }
		WidgetComboBox *getZoomComboBox() const { return zoom_combobox; }
		WidgetScrollBox *getScrollBox() const { return scroll_box; }
		WidgetSprite *getSprite() const { return sprite; }
		
		// handlers
		void mask_clicked();
		void zoom_clicked();
		void image_pressed();
		
		// the size text of a block of n bytes: "(300.0b)", "(1.0Kb)", "(3.0Mb)"
		static StringStack size_text(size_t n);
		
	private:
		
		void update();
		void update_sprite();
		void update_image();
		void update_scale(float z);
		
		String texture;
		Image image;
		AutoPtr<WidgetVBox> vbox;
		AutoPtr<WidgetGridBox> info_grid;
		AutoPtr<WidgetLabel> name_caption;
		AutoPtr<WidgetLabel> name_label;
		AutoPtr<WidgetVBox> fillers[2];
		AutoPtr<WidgetLabel> type_caption;
		AutoPtr<WidgetLabel> type_label;
		AutoPtr<WidgetLabel> size_caption;
		AutoPtr<WidgetLabel> size_label;
		AutoPtr<WidgetLabel> mask_caption;
		AutoPtr<WidgetHBox> mask_hbox;
		AutoPtr<WidgetIcon> mask_icons[4];
		AutoPtr<WidgetLabel> zoom_caption;
		AutoPtr<WidgetComboBox> zoom_combobox;
		AutoPtr<WidgetScrollBox> scroll_box;
		AutoPtr<WidgetSprite> sprite;
		int margin;
		float zoom;
};

#endif /* __VELMORA_WIDGET_DIALOG_IMAGE_H__ */
