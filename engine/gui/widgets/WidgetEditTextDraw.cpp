/* WidgetEditText: background, selection band, tokens and colour codes,
 * cursor bar and the request to show the cursor.
 */

#include <string.h>

#include "base/Log.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetEditText.h"

/*
 */
static int is_separator(wchar_t c) {
	unsigned int b = (unsigned int)c & 0xff;
	// The zero that ends each line counts as a separator, so the last token of a line is flushed
	// inside the loop of render() and needs no extra step after it.
	if(b == 0) return 1;
	return strchr(" \t,.=:;()[]{}<>+-*/%!&|^\"'",(int)b) != nullptr;
}

/*
 */
void WidgetEditText::render(int x0,int y0,int x1,int y1) {
	(void)x0;
	(void)x1;
	if(gui == nullptr) return;
	int fs = get_font_size();
	int W = getWidth();
	int N = lines.size();
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	float fade = get_clicked_fade();
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	if(background) {
		render_quad_begin(gui->getTexture(Gui::TEXTURE_EDITOR));
		render_quad(0,0,fade * 0.5f,0.0f,W,getHeight(),(1.0f + fade) * 0.5f,1.0f,get_color(1));
		render_quad_end();
	}
	
	// selection band
	if(selection_position != -1 && (selection_line != cursor_line || selection_position != cursor_position)) {
		// Up and Down change cursor_line alone, so cursor_position may lie past the end of the new
		// line; it is brought back before the two ends are compared and measured.
		clamp_positions();
		int fl = cursor_line, fp = cursor_position, ll = selection_line, lp = selection_position;
		if(ll < fl || (ll == fl && lp < fp)) {
			fl = selection_line; fp = selection_position;
			ll = cursor_line; lp = cursor_position;
		}
		vec4 sc = get_selection_color(fade,1);
		render_quad_begin(gui->getTexture(Gui::TEXTURE_SELECTION));
		if(fl == ll) {
			render_quad(get_line_size(fl,fp),fl * fs,0.0f,0.0f,get_line_size(fl,lp),(fl + 1) * fs,0.5f,1.0f,sc);
		} else {
			// A selection starting at the end of a non-empty line gets no band there, as the quad
			// runs from W to W. On an empty line fp is 0 and the band covers the full width.
			int fx = (fp > 0 && fp == get_length(fl)) ? W : get_line_size(fl,fp);
			render_quad(fx,fl * fs,0.0f,0.0f,W,(fl + 1) * fs,0.5f,1.0f,sc);
			// only the lines in the window cost drawing
			int from = fl + 1;
			if(from < y0 / fs - 1) from = y0 / fs - 1;
			for(int l = from; l < ll && l * fs <= y1; l++) render_quad(0,l * fs,0.0f,0.0f,W,(l + 1) * fs,0.5f,1.0f,sc);
			int lx = (lp == get_length(ll)) ? W : get_line_size(ll,lp);
			// The texture is cut in step with the band: a last line selected over a quarter of W
			// uses s up to 0.125 rather than 0.5.
			float s1 = (W > 0) ? lx * 0.5f / W : 0.0f;
			render_quad(0,ll * fs,0.0f,0.0f,lx,(ll + 1) * fs,s1,1.0f,sc);
		}
		render_quad_end();
	}
	
	// text: the window and one line of margin
	vec4 text_color = get_text_color(fade,1);
	// Declared outside the line loop, so a colour code stays in force on the following lines until
	// another code replaces it.
	vec4 current = text_color;
	int first = (y0 - fs) / fs;
	if(first < 0) first = 0;
	long long l = ((long long)y1 + fs) / fs;
	int last = (l < N) ? (int)l : N;
	int tab = 0;
	Vector<wchar_t> token;
	String name;
	wchar_t one[2] = { 0, 0 };
	for(int k = first; k < last; k++) {
		const Line &line = *lines[k];
		int y = k * fs;
		int x = 0;
		token.clear();
		name.clear();
		int n = line.size();
		for(int i = 0; i < n; i++) {
			wchar_t c = line[i];
			int code = (c == 27 && i + 1 < n && line[i + 1] == '[');
			int sep = is_separator(c);
			// The pending token is drawn before a code is read, so it keeps the colour that was
			// current when it was written.
			if((sep || code) && token.size()) {
				token.append(0);
				Map<String,vec4>::Iterator it = token_colors.find(name);
				render_text(x,y,(it != token_colors.end()) ? it->data : current,token.get());
				int tw, th;
				get_text_size(token.get(),tw,th);
				x += tw;
				token.clear();
				name.clear();
			}
			if(code) {
				// digits saturate: a long number is one unknown code, no overflow
				long long number = 0;
				int j = i + 2;
				while(j < n && (line[j] & 0xff) >= '0' && (line[j] & 0xff) <= '9' && line[j] != 0) {
					// The test comes before the multiplication, so number stays below ten thousand
					// million and fits. ESC[m has no digits and acts as code 0.
					if(number < 1000000000LL) number = number * 10 + ((line[j] & 0xff) - '0');
					j++;
				}
				while(j < n && line[j] != 0 && line[j] != 'm') j++;
				switch(number) {
					case 0: current = text_color; break;
					case 30: current.x = current.y = current.z = 0.278f; break;
					case 31: current.x = 1.0f; current.y = 0.0f; current.z = 0.0f; break;
					case 32: current.x = 0.0f; current.y = 1.0f; current.z = 0.0f; break;
					case 33: current.x = 1.0f; current.y = 1.0f; current.z = 0.0f; break;
					case 34: current.x = 0.0f; current.y = 0.0f; current.z = 1.0f; break;
					case 35: current.x = 1.0f; current.y = 0.0f; current.z = 1.0f; break;
					case 36: current.x = 0.0f; current.y = 1.0f; current.z = 1.0f; break;
					case 37: current.x = 1.0f; current.y = 1.0f; current.z = 1.0f; break;
					default: Log::error("WidgetEditText::render(): unknown color code %d\n",(number > 0x7fffffff) ? 0x7fffffff : (int)number);
				}
				// the visit goes on after the m (or at the line's end)
				i = (j < n && line[j] == 'm') ? j : j - 1;
				// Without an m, i was left one short of where the scan stopped, so the loop's
				// increment lands on the closing zero.
				continue;
			}
			if(sep) {
				if(c == 0) continue;
				one[0] = c;
				render_text(x,y,current,one);
				if(c == 9) {
					if(tab == 0) tab = get_tab_size();
					// Same rule as advance(): with tab 40, both x 40 and x 50 move to 80.
					x = (x / tab + 1) * tab;
				} else {
					x += get_text_size(c);
				}
				continue;
			}
			token.append(c);
			name.append((char)(c & 0xff));
		}
	}
	
	// cursor
	int s = get_text_space_size();
	int cx = get_line_size(cursor_line,cursor_position);
	int x = cx - s / 2;
	if(x < 0) x = 0;
	if(x > W - s / 2) x = W - s / 2;
	int y = cursor_line * fs;
	if(isEnabled() && isFocused() && editable) {
		vec4 c = text_color;
		// The bar blinks, hidden and shown for a third of a second each: time 0.4 gives 1, time
		// 0.7 gives 2 and so 0.
		c.w *= (float)(((int)(gui->getTime() * 3.0f)) % 2);
		render_text(x + (s - get_text_size((wchar_t)'|')) / 2,y,c,L"|");
	}
	if(show_cursor) {
		// Four points around the cursor, on both sides at the top and bottom of its line, are
		// requested once per move; the flag is then cleared so later frames do not ask again.
		show(this,x - s,y,1,1);
		show(this,x + s,y,1,1);
		show(this,x - s,y + fs,1,1);
		show(this,x + s,y + fs,1,1);
		show_cursor = 0;
	}
	pop_matrix();
	Widget::render();
}

void WidgetEditText::render() {
	render(-1000000,-1000000,1000000,1000000);
}
