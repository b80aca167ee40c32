/* WidgetDialogFile: the file chooser.
 *
 * It browses the host's file system (never the data packages) and only reads
 * it: a path bar with an up icon and a drop-down of the directory and its
 * ancestors, tabs that are independent places each with its own directory,
 * file and listing, a name line, and a side column with the tab icons, a
 * preview of the chosen entry and an extension filter. Directory paths end
 * with "/"; names compare byte by byte.
 */

#ifndef __VELMORA_WIDGET_DIALOG_FILE_H__
#define __VELMORA_WIDGET_DIALOG_FILE_H__

#include "gui/dialogs/WidgetDialog.h"
#include "gui/widgets/WidgetIcon.h"
#include "gui/widgets/WidgetComboBox.h"
#include "gui/containers/WidgetTabBox.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/containers/WidgetScrollBox.h"
#include "gui/widgets/WidgetListBox.h"
#include "gui/widgets/WidgetSprite.h"
#include "gui/widgets/WidgetLabel.h"

/*
 */
class WidgetDialogFile : public WidgetDialog {
	public:
		WidgetDialogFile(Gui *gui,const char *str = nullptr);
		~WidgetDialogFile() override;
		
		// a relative path is taken from the current directory; a missing
		// part falls back to the deepest directory that exists
		void setPath(const char *path);
		const char *getPath() const;
		// chooses a file, moving to its directory; a directory is entered
		void setFile(const char *file);
		const char *getFile() const;
		// ".png.jpg" lists files with those (lower-case) extensions
		void setFilter(const char *filter);
		const char *getFilter() const { return filter.get(); }
		// each tab's file and ";", then the current tab's file again
		void setTabs(const char *tabs);
		const char *getTabs();
		
		int keyPress(unsigned int key) override;
		
		// what the dialog shows; the list is the current tab's
		WidgetListBox *getListBox() const;
		WidgetEditLine *getNameEditLine() const { return name_editline; }
		WidgetTabBox *getTabBox() const { return tabbox; }
		WidgetComboBox *getPathComboBox() const { return path_combobox; }
		WidgetComboBox *getFilterComboBox() const { return filter_combobox; }
		WidgetIcon *getAddIcon() const { return add_icon; }
		WidgetIcon *getRemoveIcon() const { return remove_icon; }
		WidgetSprite *getPreviewSprite() const { return preview_sprite; }
		WidgetLabel *getInfoLabel() const { return info_label; }
		
		// handlers
		void show();
		void path_clicked();
		void path_changed();
		void tabs_changed();
		void file_changed();
		void file_pressed();
		void files_changed();
		void files_double_clicked();
		void add_clicked();
		void remove_clicked();
		void filter_changed();
		
		// the preview's texts
		static StringStack size_text(Gui *gui,double size);
		static StringStack dir_text(Gui *gui,int dirs,int files);
		// the thumbnail size of a width x height image, each side at least 1
		static void thumbnail_size(int width,int height,int &w,int &h);
		
	private:
		
		struct Tab {
			String path;
			String file;
			AutoPtr<WidgetScrollBox> scroll_box;
			AutoPtr<WidgetListBox> list_box;
		};
		
		Tab *tab() const;
		void add_tab();
		void remove_tab();
		void load_path();
		void load_files();
		void select_file(const char *name);
		StringStack cut_path(const char *path) const;
		void show_image(const char *name);
		void reload(int &scroll);
		
		String tabs_text;
		String filter;
		Vector<String> paths;
		Vector<String> extensions;
		
		AutoPtr<WidgetVBox> main_vbox;
		AutoPtr<WidgetVBox> path_vbox;
		AutoPtr<WidgetHBox> path_hbox;
		AutoPtr<WidgetHBox> path_gap;
		AutoPtr<WidgetIcon> path_icon;
		AutoPtr<WidgetComboBox> path_combobox;
		AutoPtr<WidgetHBox> body_hbox;
		AutoPtr<WidgetVBox> left_vbox;
		AutoPtr<WidgetTabBox> tabbox;
		AutoPtr<WidgetVBox> name_vbox;
		AutoPtr<WidgetEditLine> name_editline;
		AutoPtr<WidgetHBox> right_hbox;
		AutoPtr<WidgetVBox> side_vbox;
		AutoPtr<WidgetVBox> tab_icons_vbox;
		AutoPtr<WidgetHBox> tab_icons_hbox;
		AutoPtr<WidgetIcon> add_icon;
		AutoPtr<WidgetIcon> remove_icon;
		AutoPtr<WidgetScrollBox> preview_scrollbox;
		AutoPtr<WidgetVBox> preview_vbox;
		AutoPtr<WidgetSprite> preview_sprite;
		AutoPtr<WidgetLabel> info_label;
		AutoPtr<WidgetVBox> filter_vbox;
		AutoPtr<WidgetComboBox> filter_combobox;
		
		Vector<Tab*> tabs;
};

#endif /* __VELMORA_WIDGET_DIALOG_FILE_H__ */
