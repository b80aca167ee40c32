/* WidgetDialogFile: the widget tree, places and tabs, the listing, the
 * preview and the keys.
 *
 * Sections: construction; paths (setPath, setFile, setFilter, the path
 * drop-down); listing and selection; preview; handlers; tabs; keys.
 */

#include <fcntl.h>
#include <string.h>
#include <unistd.h>
#include <sys/stat.h>

#include "base/Dir.h"
#include "base/Log.h"
#include "math/Sort.h"
#include "engine/App.h"
#include "image/Image.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/dialogs/WidgetDialogFile.h"

// image files that get a thumbnail, and the largest one read for it
static const char *thumbnail_extensions[] = { "tga", "jpg", "png", "dds", "psd" };
static const long long thumbnail_max_size = 4194303;
static const int thumbnail_side = 128;

// a directory path of the file system: PWD, or the process's own directory
static StringStack current_dir() {
	StringStack ret(Dir::getCurrentDir());
	if(ret.size() == 0) {
		char buf[4096];
		if(getcwd(buf,sizeof(buf))) ret = buf;
	}
	if(ret.size() == 0 || ret[ret.size() - 1] != '/') ret.append('/');
	return ret;
}

// the lower-case text after the last ".", empty without one
static StringStack lower_extension(const char *name) {
	const char *dot = strrchr(name,'.');
	if(dot == nullptr) return StringStack();
	return String::lower(dot + 1);
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
WidgetDialogFile::WidgetDialogFile(Gui *gui,const char *str) : WidgetDialog(gui,nullptr) {
	setText(str ? str : (gui ? gui->translate("File Dialog") : "File Dialog"));
	String res = gui ? gui->getResourceName() : "";
	
	main_vbox = new WidgetVBox(gui,0,0);
	addChild(main_vbox,GUI_ALIGN_EXPAND);
	
	path_vbox = new WidgetVBox(gui,0,0);
	main_vbox->addChild(path_vbox,0);
	path_hbox = new WidgetHBox(gui,0,0);
	path_vbox->addChild(path_hbox,GUI_ALIGN_EXPAND);
	path_icon = new WidgetIcon(gui);
	path_icon->setTooltip(gui ? gui->translate("Up directory (backspace)") : "");
	path_icon->setTexture((res + "dialog_file_path.png").get());
	path_icon->setCallback(GUI_CLICKED,MakeWidgetCallback(this,&WidgetDialogFile::path_clicked));
	path_hbox->addChild(path_icon,GUI_ALIGN_LEFT);
	path_gap = new WidgetHBox(gui,2,2);
	path_hbox->addChild(path_gap,GUI_ALIGN_LEFT);
	path_combobox = new WidgetComboBox(gui);
	path_combobox->setCallback(GUI_CHANGED,MakeWidgetCallback(this,&WidgetDialogFile::path_changed));
	path_hbox->addChild(path_combobox,GUI_ALIGN_EXPAND);
	
	body_hbox = new WidgetHBox(gui,0,0);
	main_vbox->addChild(body_hbox,GUI_ALIGN_EXPAND);
	left_vbox = new WidgetVBox(gui,0,0);
	body_hbox->addChild(left_vbox,GUI_ALIGN_EXPAND);
	tabbox = new WidgetTabBox(gui,0,0);
	tabbox->setCallback(GUI_CHANGED,MakeWidgetCallback(this,&WidgetDialogFile::tabs_changed));
	left_vbox->addChild(tabbox,GUI_ALIGN_EXPAND);
	name_vbox = new WidgetVBox(gui,0,0);
	left_vbox->addChild(name_vbox,0);
	name_editline = new WidgetEditLine(gui);
	name_editline->setCallback(GUI_CHANGED,MakeWidgetCallback(this,&WidgetDialogFile::file_changed));
	name_editline->setCallback(GUI_PRESSED,MakeWidgetCallback(this,&WidgetDialogFile::file_pressed));
	name_vbox->addChild(name_editline,GUI_ALIGN_EXPAND);
	
	right_hbox = new WidgetHBox(gui,0,0);
	body_hbox->addChild(right_hbox,0);
	side_vbox = new WidgetVBox(gui,0,0);
	right_hbox->addChild(side_vbox,GUI_ALIGN_EXPAND);
	tab_icons_vbox = new WidgetVBox(gui,0,0);
	side_vbox->addChild(tab_icons_vbox,0);
	tab_icons_hbox = new WidgetHBox(gui,0,0);
	tab_icons_vbox->addChild(tab_icons_hbox,GUI_ALIGN_EXPAND);
	add_icon = new WidgetIcon(gui);
	add_icon->setHeight(getFontSize() + 8);
	add_icon->setTooltip(gui ? gui->translate("Add tab (ctrl+t)") : "");
	add_icon->setTexture((res + "dialog_file_add.png").get());
	add_icon->setCallback(GUI_CLICKED,MakeWidgetCallback(this,&WidgetDialogFile::add_clicked));
	tab_icons_hbox->addChild(add_icon,GUI_ALIGN_EXPAND);
	remove_icon = new WidgetIcon(gui);
	remove_icon->setHeight(getFontSize() + 8);
	remove_icon->setTooltip(gui ? gui->translate("Remove tab (ctrl+w)") : "");
	remove_icon->setTexture((res + "dialog_file_remove.png").get());
	remove_icon->setCallback(GUI_CLICKED,MakeWidgetCallback(this,&WidgetDialogFile::remove_clicked));
	tab_icons_hbox->addChild(remove_icon,GUI_ALIGN_EXPAND);
	preview_scrollbox = new WidgetScrollBox(gui,0,0);
	preview_scrollbox->setHScrollEnabled(0);
	side_vbox->addChild(preview_scrollbox,GUI_ALIGN_EXPAND);
	preview_vbox = new WidgetVBox(gui,0,4);
	preview_scrollbox->addChild(preview_vbox,GUI_ALIGN_CENTER);
	preview_sprite = new WidgetSprite(gui);
	preview_vbox->addChild(preview_sprite,0);
	info_label = new WidgetLabel(gui);
	info_label->setFontRich(1);
	preview_vbox->addChild(info_label,0);
	filter_vbox = new WidgetVBox(gui,0,0);
	side_vbox->addChild(filter_vbox,0);
	filter_combobox = new WidgetComboBox(gui);
	filter_combobox->addItem(gui ? gui->translate("All extensions") : "All extensions");
	filter_combobox->setCallback(GUI_CHANGED,MakeWidgetCallback(this,&WidgetDialogFile::filter_changed));
	filter_vbox->addChild(filter_combobox,GUI_ALIGN_EXPAND);
	
	// replaces the base's handler: no reset and no Ok focus on show
	setCallback(GUI_SHOW,MakeWidgetCallback(this,&WidgetDialogFile::show));
	
	arrange();
	setTabs("");
}

WidgetDialogFile::~WidgetDialogFile() {
	for(int i = 0; i < tabs.size(); i++) delete tabs[i];
	tabs.clear();
	// the owning pointers go in the reverse of their order, the drop-down first
}

/*
 */
WidgetDialogFile::Tab *WidgetDialogFile::tab() const {
	int num = tabbox->getCurrentTab();
	return (num >= 0 && num < tabs.size()) ? tabs[num] : nullptr;
}

WidgetListBox *WidgetDialogFile::getListBox() const {
	Tab *t = tab();
	return t ? t->list_box.get() : nullptr;
}

const char *WidgetDialogFile::getPath() const {
	Tab *t = tab();
	return t ? t->path.get() : "";
}

const char *WidgetDialogFile::getFile() const {
	Tab *t = tab();
	return t ? t->file.get() : "";
}

/******************************************************************************\
*
* Paths
*
\******************************************************************************/

/*
 */
void WidgetDialogFile::setPath(const char *str) {
	Tab *t = tab();
	if(t == nullptr) return;
	String old_file = t->file;
	String path = str ? str : "";
	if(path.size() == 0 || path[0] != '/') path = t->path + path;
	path = String::pathname(path.get());
	
	// the deepest directory that exists; a relative path's first component
	// is taken as it stands
	int size = path.size();
	int pos = 0;
	if(size && path[0] != '/') {
		while(pos < size && path[pos] != '/') pos++;
	}
	while(pos < size) {
		int end = pos + 1;
		while(end < size && path[end] != '/') end++;
		if(end > pos + 1 && Dir::isDir(String::substr(path.get(),0,end).get()) == 0) {
			String prefix = String::substr(path.get(),0,end);
			if(prefix.size() > 1) {
				if(prefix[prefix.size() - 1] == '/') prefix.remove(prefix.size() - 1,1);
				int slash = prefix.rfind('/');
				prefix = (slash >= 0) ? String::substr(prefix.get(),0,slash + 1) : StringStack();
			}
			path = prefix;
			break;
		}
		pos = end;
	}
	
	t->path = path;
	t->file = path + String::basename(old_file.get());
	
	// the tab's title: its last directory
	if(path.size() <= 1) {
		tabbox->setTabText(tabbox->getCurrentTab(),path.get());
	} else {
		String title = String::substr(path.get(),0,path.size() - 1);
		tabbox->setTabText(tabbox->getCurrentTab(),String::basename(title.get()).get());
	}
	
	load_path();
	load_files();
}

/*
 */
void WidgetDialogFile::setFile(const char *str) {
	String file = str ? str : "";
	// an owner's choice in an open place switches to that place
	if(tabbox->isCallbackEnabled(GUI_CHANGED) && tab()) {
		String dir = String::pathname(file.get());
		if(dir != tab()->path) {
			for(int i = 0; i < tabs.size(); i++) {
				if(tabs[i]->path != dir) continue;
				tabbox->setCallbackEnabled(GUI_CHANGED,0);
				tabbox->setCurrentTab(i);
				tabbox->setCallbackEnabled(GUI_CHANGED,1);
				break;
			}
		}
	}
	Tab *t = tab();
	if(t == nullptr) return;
	String name = String::basename(file.get());
	setPath(file.get());
	// a directory's name enters it
	if(name.size() && Dir::isDir((t->path + name).get())) {
		setPath((t->path + name + "/").get());
		name.clear();
	}
	name_editline->setText(name.get());
	select_file(name.get());
	files_changed();
	name_editline->setText(name.get());
	t->file = t->path + name;
}

/*
 */
void WidgetDialogFile::setFilter(const char *str) {
	filter = str ? str : "";
	extensions.clear();
	const char *s = filter.get();
	while(*s) {
		const char *dot = strchr(s,'.');
		int length = dot ? (int)(dot - s) : (int)strlen(s);
		if(length) extensions.append(String::substr(s,0,length));
		s += length;
		if(*s == '.') s++;
	}
	filter_combobox->clear();
	filter_combobox->addItem(gui ? gui->translate("All extensions") : "All extensions");
	for(int i = 0; i < extensions.size(); i++) {
		filter_combobox->addItem((String("*.") + extensions[i]).get());
	}
	load_path();
	load_files();
}

/*
 */
void WidgetDialogFile::load_path() {
	paths.clear();
	path_combobox->clear();
	Tab *t = tab();
	if(t == nullptr) return;
	String s = t->path;
	String c = cut_path(s.get());
	while(c.size()) {
		paths.append(s);
		path_combobox->addItem(c.get());
		s.remove(s.size() - 1,1);
		int slash = s.rfind('/');
		if(slash < 0) break;
		s = String::substr(s.get(),0,slash + 1);
		c.remove(c.size() - 1,1);
		slash = c.rfind('/');
		if(slash < 0) break;
		c = String::substr(c.get(),0,slash + 1);
	}
}

/*
 */
StringStack WidgetDialogFile::cut_path(const char *path) const {
	static const int size = 4096;
	wchar_t *chars = new wchar_t[size];
	int length = String::utf8ToUnicode(path,chars,size);
	Font *font = gui ? gui->getFont() : nullptr;
	int room = path_combobox->getWidth() - path_combobox->getHeight() - (gui ? gui->getBorderWidth() : 0);
	int start = 0;
	int width = 0;
	for(int i = length - 1; i >= 0 && font; i--) {
		width += font->getSize(getFontSize(),chars[i]);
		if(width <= room) continue;
		if(chars[i] == '/') {
			start = i + 1;
		} else {
			start = i;
			for(int j = i + 1; j < length; j++) {
				if(chars[j] == '/') {
					start = j + 1;
					break;
				}
			}
		}
		break;
	}
	StringStack ret = String::unicodeToUtf8(chars + start);
	delete [] chars;
	return ret;
}

/******************************************************************************\
*
* Listing and selection
*
\******************************************************************************/

/*
 */
void WidgetDialogFile::load_files() {
	Tab *t = tab();
	if(t == nullptr) return;
	Vector<String> dirs;
	Vector<String> files;
	Dir dir;
	if(t->path.size() && dir.open(t->path.get())) {
		int skip = t->path.size();
		for(int i = 0; i < dir.getNumDirs(); i++) {
			const char *name = dir.getDirName(i);
			if((int)strlen(name) > skip) dirs.append(String(name + skip));
		}
		for(int i = 0; i < dir.getNumFiles(); i++) {
			const char *name = dir.getFileName(i);
			if((int)strlen(name) > skip) files.append(String(name + skip));
		}
		dir.close();
	}
	if(dirs.size()) quickSort(dirs.begin(),dirs.end());
	if(files.size()) quickSort(files.begin(),files.end());
	
	preview_sprite->setTexture(nullptr);
	info_label->setText("");
	t->scroll_box->setVScrollValue(0);
	WidgetListBox *list = t->list_box;
	list->setCallbackEnabled(GUI_CHANGED,0);
	list->clear();
	for(int i = 0; i < dirs.size(); i++) {
		if(dirs[i][0] != '.') list->addItem(dirs[i].get(),0);
	}
	int current = filter_combobox->getCurrentItem();
	for(int i = 0; i < files.size(); i++) {
		const String &name = files[i];
		if(name[0] == '.') continue;
		if(extensions.size()) {
			if(name.find('.') < 0) continue;
			String ext = lower_extension(name.get());
			int pass = 0;
			if(current > 0 && current <= extensions.size()) pass = (ext == extensions[current - 1]);
			for(int j = 0; current <= 0 && j < extensions.size() && pass == 0; j++) pass = (ext == extensions[j]);
			if(pass == 0) continue;
		}
		list->addItem(name.get(),1);
	}
	list->setCurrentItem(-1);
	list->setCallbackEnabled(GUI_CHANGED,1);
}

/*
 */
void WidgetDialogFile::select_file(const char *name) {
	Tab *t = tab();
	if(t == nullptr) return;
	if(name == nullptr) name = "";
	WidgetListBox *list = t->list_box;
	list->setCallbackEnabled(GUI_CHANGED,0);
	list->setCurrentItem(-1);
	int best = 0;
	int length = (int)strlen(name);
	for(int i = 0; i < list->getNumItems(); i++) {
		const char *item = list->getItemText(i);
		int size = (int)strlen(item);
		// directories never match
		if(size && item[size - 1] == '/') continue;
		int common = 0;
		while(common < length && item[common] && item[common] == name[common]) common++;
		if(common > best) {
			list->setCurrentItem(i);
			best = common;
		}
	}
	if(list->getCurrentItem() >= 0) list->showItem(list->getCurrentItem());
	list->setCallbackEnabled(GUI_CHANGED,1);
}

/******************************************************************************\
*
* Preview
*
\******************************************************************************/

/*
 */
StringStack WidgetDialogFile::size_text(Gui *gui,double size) {
	const char *unit = "B";
	if(size > 1024.0) {
		size /= 1024.0;
		unit = "KB";
		if(size > 1024.0) {
			size /= 1024.0;
			unit = "MB";
		}
	}
	const char *format = gui ? gui->translateFormat("Size: %.1f%s") : "Size: %.1f%s";
	return String::format(format,size,unit);
}

StringStack WidgetDialogFile::dir_text(Gui *gui,int dirs,int files) {
	const char *format = "Empty dir";
	if(dirs && files) format = "<center>Dirs: %d</center><center>Files: %d</center>";
	else if(dirs) format = "Dirs: %d";
	else if(files) format = "Files: %d";
	format = gui ? gui->translateFormat(format) : format;
	if(dirs && files) return String::format(format,dirs,files);
	if(dirs) return String::format(format,dirs);
	if(files) return String::format(format,files);
	return String::format(format);
}

void WidgetDialogFile::thumbnail_size(int width,int height,int &w,int &h) {
	w = width;
	h = height;
	if(width <= thumbnail_side && height <= thumbnail_side) return;
	float k = (float)thumbnail_side / (float)((width > height) ? width : height);
	w = (int)(width * k);
	h = (int)(height * k);
	if(w > thumbnail_side) w = thumbnail_side;
	if(h > thumbnail_side) h = thumbnail_side;
	// a side far shorter than the other still keeps one pixel
	if(w < 1) w = 1;
	if(h < 1) h = 1;
}

/*
 */
void WidgetDialogFile::show_image(const char *name) {
	Image image;
	if(image.load(name) == 0) {
		info_label->setText(gui ? gui->translate("Wrong image") : "Wrong image");
		return;
	}
	int type = image.getType();
	if(type == IMAGE_2D) {
		info_label->setText(String::format("<center>2D %s</center><center>%dx%d %d</center>",image.getFormatName(),
			image.getWidth(),image.getHeight(),image.getNumMipmaps()).get());
	} else if(type == IMAGE_3D) {
		info_label->setText(String::format("<center>3D %s</center><center>%dx%dx%d %d</center>",image.getFormatName(),
			image.getWidth(),image.getHeight(),image.getDepth(),image.getNumMipmaps()).get());
		image.convertToType(IMAGE_2D);
	} else if(type == IMAGE_CUBE) {
		info_label->setText(String::format("<center>Cube %s</center><center>%dx%d %d</center>",image.getFormatName(),
			image.getWidth(),image.getHeight(),image.getNumMipmaps()).get());
		image.convertToType(IMAGE_2D);
	}
	if(image.getType() != IMAGE_2D) return;
	if(image.isCombinedFormat() && image.decombine() == 0) return;
	if(image.isCompressedFormat() && image.decompress() == 0) return;
	if(image.getNumMipmaps() == 1 && image.createMipmaps(IMAGE_FILTER_BOX,1.0f) == 0) return;
	if(image.getWidth() > thumbnail_side || image.getHeight() > thumbnail_side) {
		int w, h;
		thumbnail_size(image.getWidth(),image.getHeight(),w,h);
		if(image.resize(w,h) == 0) return;
	}
	if(image.getWidth() <= thumbnail_side && image.getHeight() <= thumbnail_side) preview_sprite->setImage(image);
}

/******************************************************************************\
*
* Handlers
*
\******************************************************************************/

/*
 */
void WidgetDialogFile::files_changed() {
	Tab *t = tab();
	if(t == nullptr) return;
	const char *current = t->list_box->getCurrentItemText();
	String item = current ? current : "";
	String name = t->path + item;
	int is_dir = item.size() ? Dir::isDir(name.get()) : 0;
	int is_file = item.size() ? Dir::isFile(name.get()) : 0;
	preview_sprite->setTexture(nullptr);
	info_label->setText("");
	if(is_dir) {
		Dir dir;
		if(dir.open(name.get())) {
			info_label->setText(dir_text(gui,dir.getNumDirs(),dir.getNumFiles()).get());
			dir.close();
		}
	} else if(is_file) {
		// a user typing is never overwritten
		if(name_editline->isFocused() == 0) {
			t->file = name;
			name_editline->setCallbackEnabled(GUI_CHANGED,0);
			name_editline->setText(item.get());
			name_editline->setCallbackEnabled(GUI_CHANGED,1);
		}
		// only a regular file is read, and opening never waits
		int fd = ::open(name.get(),O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
		if(fd < 0) return;
		struct stat st;
		int regular = (fstat(fd,&st) == 0 && S_ISREG(st.st_mode));
		::close(fd);
		if(regular == 0) return;
		long long size = (long long)st.st_size;
		String ext = lower_extension(item.get());
		int image = 0;
		for(unsigned int i = 0; i < sizeof(thumbnail_extensions) / sizeof(thumbnail_extensions[0]); i++) {
			if(ext == thumbnail_extensions[i]) image = 1;
		}
		if(image && size <= thumbnail_max_size) show_image(name.get());
		else info_label->setText(size_text(gui,(double)size).get());
	}
}

/*
 */
void WidgetDialogFile::file_changed() {
	Tab *t = tab();
	if(t == nullptr) return;
	int old = t->list_box->getCurrentItem();
	select_file(name_editline->getText());
	if(t->list_box->getCurrentItem() != old) files_changed();
	t->file = t->path + name_editline->getText();
}

/*
 */
void WidgetDialogFile::file_pressed() {
	String text = name_editline->getText();
	tabbox->setCallbackEnabled(GUI_CHANGED,0);
	setFile(text.get());
	tabbox->setCallbackEnabled(GUI_CHANGED,1);
	Tab *t = tab();
	if(t == nullptr) return;
	text = name_editline->getText();
	if(text.size() == 0) return;
	// completion of a typed beginning
	const char *item = t->list_box->getCurrentItemText();
	if(item && strncmp(item,text.get(),text.size()) == 0) {
		String full = item;
		name_editline->setText(full.get());
		t->file = t->path + full;
	}
	ok_button->runCallback(GUI_CLICKED);
}

/*
 */
void WidgetDialogFile::files_double_clicked() {
	Tab *t = tab();
	if(t == nullptr) return;
	const char *current = t->list_box->getCurrentItemText();
	if(current == nullptr || *current == '\0') return;
	String name = t->path + current;
	if(Dir::isDir(name.get())) {
		setPath(name.get());
		files_changed();
	} else if(Dir::isFile(name.get())) {
		t->file = name;
		ok_button->runCallback(GUI_CLICKED);
	}
}

/*
 */
void WidgetDialogFile::path_changed() {
	int item = path_combobox->getCurrentItem();
	if(item >= 0 && item < paths.size()) setPath(String(paths[item]).get());
}

void WidgetDialogFile::path_clicked() {
	setPath("../");
}

/*
 */
void WidgetDialogFile::reload(int &scroll) {
	Tab *t = tab();
	load_path();
	scroll = t ? t->scroll_box->getVScrollValue() : 0;
	load_files();
	if(t) t->scroll_box->setVScrollValue(scroll);
}

void WidgetDialogFile::filter_changed() {
	int scroll = 0;
	reload(scroll);
	select_file(name_editline->getText());
}

void WidgetDialogFile::show() {
	String text = name_editline->getText();
	int scroll = 0;
	reload(scroll);
	name_editline->setText(text.get());
	select_file(text.get());
	files_changed();
	name_editline->setText(text.get());
	if(isChild(Gui::getFocus())) name_editline->setFocus();
}

void WidgetDialogFile::tabs_changed() {
	Tab *t = tab();
	if(t == nullptr) return;
	String name = String::basename(t->file.get());
	int scroll = 0;
	reload(scroll);
	name_editline->setText(name.get());
	select_file(name.get());
	files_changed();
	name_editline->setText(name.get());
	t->file = t->path + name;
}

/******************************************************************************\
*
* Tabs
*
\******************************************************************************/

/*
 */
void WidgetDialogFile::add_tab() {
	Tab *t = new Tab();
	tabbox->addTab("tab");
	t->scroll_box = new WidgetScrollBox(gui,0,0);
	t->scroll_box->setWidth(320);
	t->scroll_box->setHeight(256);
	tabbox->addChild(t->scroll_box,GUI_ALIGN_EXPAND);
	t->list_box = new WidgetListBox(gui);
	t->list_box->setCallback(GUI_CHANGED,MakeWidgetCallback(this,&WidgetDialogFile::files_changed));
	t->list_box->setCallback(GUI_DOUBLE_CLICKED,MakeWidgetCallback(this,&WidgetDialogFile::files_double_clicked));
	t->scroll_box->addChild(t->list_box,GUI_ALIGN_EXPAND);
	t->list_box->setTexture((String(gui ? gui->getResourceName() : "") + "dialog_file_list.png").get());
	t->scroll_box->arrange();
	tabs.append(t);
	remove_icon->setEnabled(tabs.size() > 1);
}

void WidgetDialogFile::remove_tab() {
	int num = tabbox->getCurrentTab();
	if(num < 0 || num >= tabs.size()) return;
	delete tabs[num];
	tabs.remove(num,1);
	tabbox->removeTab(num);
	remove_icon->setEnabled(tabs.size() > 1);
}

void WidgetDialogFile::add_clicked() {
	Tab *t = tab();
	String file = t ? t->file : String();
	add_tab();
	tabbox->setCallbackEnabled(GUI_CHANGED,0);
	setFile(file.get());
	tabbox->setCallbackEnabled(GUI_CHANGED,1);
}

void WidgetDialogFile::remove_clicked() {
	if(tabs.size() < 2) return;
	remove_tab();
}

/*
 */
const char *WidgetDialogFile::getTabs() {
	tabs_text.clear();
	for(int i = 0; i < tabs.size(); i++) {
		tabs_text += tabs[i]->file;
		tabs_text += ";";
	}
	if(tab()) tabs_text += tab()->file;
	return tabs_text.get();
}

void WidgetDialogFile::setTabs(const char *str) {
	for(int i = 0; i < tabs.size(); i++) delete tabs[i];
	tabs.clear();
	tabbox->clear();
	
	Vector<String> entries;
	const char *s = str ? str : "";
	while(*s) {
		const char *end = strchr(s,';');
		int length = end ? (int)(end - s) : (int)strlen(s);
		if(length) entries.append(String::substr(s,0,length));
		s += length;
		if(*s == ';') s++;
	}
	
	// every entry but the last opens a tab; the last names the current one
	if(entries.size() >= 2) {
		for(int i = 0; i < entries.size() - 1; i++) {
			add_tab();
			tabbox->setCallbackEnabled(GUI_CHANGED,0);
			setFile(entries[i].get());
			tabbox->setCallbackEnabled(GUI_CHANGED,1);
		}
		const String &last = entries[entries.size() - 1];
		for(int i = 0; i < tabs.size(); i++) {
			if(tabs[i]->file != last) continue;
			tabbox->setCurrentTab(i);
			tabbox->setCallbackEnabled(GUI_CHANGED,0);
			setFile(last.get());
			tabbox->setCallbackEnabled(GUI_CHANGED,1);
			break;
		}
	}
	if(tabs.size() == 0) {
		add_tab();
		tabs[0]->path = current_dir();
		setPath("");
	}
}

/******************************************************************************\
*
* Keys
*
\******************************************************************************/

/*
 */
int WidgetDialogFile::keyPress(unsigned int key) {
	App *app = App::get();
	Tab *t = tab();
	if(app && t && isChild(Gui::getFocus())) {
		Widget *focus = Gui::getFocus();
		if(app->clearKeyState(APP_KEY_TAB)) {
			if(focus == name_editline) t->list_box->setFocus();
			else name_editline->setFocus();
			Gui::setKeyMovedFocus(Gui::getFocus());
		} else if(app->clearKeyState(APP_KEY_RETURN)) {
			if(focus == t->scroll_box || focus == t->list_box) files_double_clicked();
		} else if(name_editline->isFocused() == 0 && app->clearKeyState(APP_KEY_BACKSPACE)) {
			setPath("../");
		} else if(app->clearKeyState(APP_KEY_ESC)) {
			cancel_button->runCallback(GUI_CLICKED);
		} else {
			// typing always lands in the name line, the arrows in the list
			if(key == APP_KEY_UP || key == APP_KEY_DOWN || key == APP_KEY_PGUP || key == APP_KEY_PGDOWN) t->list_box->setFocus();
			else name_editline->setFocus();
			if(app->getKeyState(APP_KEY_CTRL)) {
				if(app->clearKeyState('t')) add_icon->runCallback(GUI_CLICKED);
				if(app->clearKeyState('w')) remove_icon->runCallback(GUI_CLICKED);
			}
		}
	}
	return WidgetWindow::keyPress(key);
}
