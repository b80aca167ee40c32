/* FontRich: the plain one-run layout.
 */

#include "base/String.h"
#include "gui/Font.h"
#include "gui/fonts/FontRich.h"

/*
 */
FontRich::FontRich() : font(0), size(0), shift(0) {
	
}

FontRich::~FontRich() {
	text.destroy();
}

/*
 */
void FontRich::parse(Gui *gui,Font *f,int s,int wrap,const vec4 &c,const char *str,int &width,int &height) {
	(void)gui;
	(void)wrap;
	text.clear();
	font = f;
	size = s;
	color = c;
	shift = 1 - s / 4;
	if(f == NULL || str == NULL || *str == '\0') return;
	while(*str) {
		wchar_t code = 0;
		str += String::utf8ToUnicode(str,code);
		text.append(code);
	}
	text.append(0);
	int w = 0;
	int h = 0;
	f->getSize(s,text.get(),w,h);
	if(width < w) width = w;
	if(height < s) height = s;
}

/*
 */
void FontRich::setColor(const vec4 &c) {
	color = c;
}

/*
 */
void FontRich::render(int x,int y) {
	if(font == NULL || text.size() == 0) return;
	font->setColor(color.x,color.y,color.z,color.w);
	font->puts(x,y + shift,size,text.get());
}
