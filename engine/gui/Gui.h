/* Gui: the root of one two-dimensional widget tree.
 *
 * Owns the root box, the look every widget reads (sizes, colours, alphas,
 * speeds, tooltip), the default font, the clock, the dictionary, the matrix
 * stack, the mouse state and the queue of deferred widget callbacks. The
 * focus, the font and skin caches and the two shared text layouts are
 * class-wide: every Gui of the process shares them.
 *
 * Abstract: a render back end derives from it, makes fonts and textures and
 * fills the state operations. A back end builds a Gui in three steps: the
 * constructor, setResourceName() when it was given a folder, load_resources().
 *
 * Sources:
 *   Gui.cpp            state, resources, skin and font caches, lifetime
 *   GuiFrame.cpp       registry, callbacks, focus, keys, update and render
 *   GuiDraw.cpp        matrix stack, quads and lines
 *   GuiDictionary.cpp  translation, dictionary files and key validation
 */

#ifndef __VELMORA_GUI_H__
#define __VELMORA_GUI_H__

#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"
#include "base/Map.h"
#include "base/Set.h"
#include "base/Stack.h"
#include "math/Vec2.h"
#include "math/Vec4.h"
#include "math/Mat4.h"
#include "gui/GuiConstants.h"
#include "render/RenderResource.h"

class Image;
class Texture;
class Font;
class FontWrap;
class FontRich;
class Widget;
class WidgetVBox;
class WidgetSprite;
class WidgetCallbackBase;
class GuiMaterialBase;

/*
 */
class Gui {
	public:
		
		enum {
			NUM_SKIN_TEXTURES = 22,
			NUM_MATRICES = 32,
		};
		
		// skin texture indices
		enum {
			TEXTURE_MOUSE = 0,
			TEXTURE_BACKGROUND,
			TEXTURE_SELECTION,
			TEXTURE_TOOLTIP,
			TEXTURE_VPANED,
			TEXTURE_HPANED,
			TEXTURE_BORDER,
			TEXTURE_TABBOX,
			TEXTURE_WINDOW,
			TEXTURE_BUTTON,
			TEXTURE_CHECKBOX,
			TEXTURE_COMBOBOX,
			TEXTURE_TREEBOX,
			TEXTURE_VSPACER,
			TEXTURE_HSPACER,
			TEXTURE_VSLIDER,
			TEXTURE_HSLIDER,
			TEXTURE_VSCROLL,
			TEXTURE_HSCROLL,
			TEXTURE_SPINBOX,
			TEXTURE_EDITOR,
			TEXTURE_WHITE,
		};
		
		struct Skin {
			Texture *textures[NUM_SKIN_TEXTURES];
		};
		
		// an emptied entry (null callback) is skipped; owner is the widget
		// whose slot queued it when that is not the widget itself
		struct Callback {
			WidgetCallbackBase *callback;
			Widget *widget;
			Widget *owner;
			int listed;			// the widget lists the entry: it is of this Gui
		};
		
		Gui();
		virtual ~Gui();
		
		// lifecycle: GPU objects lost, and the bracket of every frame
		virtual void destroy(int all);
		virtual void enable(int width,int height);
		virtual void disable();
		
		// the frame
		virtual void update(float ifps);
		virtual void render(int x,int y,int buttons,int show);
		
		// made by the back end; the caller owns the result
		virtual Font *create_font(const char *name) const = 0;
		virtual Texture *create_texture(Image &image) const = 0;
		
		// device state
		virtual void set_buffer_mask(int mask) = 0;
		virtual void set_blend_func(int src,int dest) = 0;
		
		// stencil clipping
		virtual void stencil_begin() = 0;
		virtual void stencil_end() = 0;
		virtual void stencil_enable() = 0;
		virtual void stencil_disable() = 0;
		virtual void stencil_ref_incr_begin() = 0;
		virtual void stencil_ref_decr_begin() = 0;
		virtual void stencil_ref_end() = 0;
		
		// transformation stack; the stack refuses to leave its 32 entries
		virtual void push_matrix();
		virtual void pop_matrix();
		virtual void mul_matrix(const mat4 &m);
		virtual void mul_translate_matrix(float x,float y);
		virtual void mul_scale_matrix(float x,float y);
		
		// quads
		virtual void render_quad_begin(Texture *texture);
		virtual void render_quad_end();
		virtual void render_quad(float x0,float y0,float s0,float t0,const vec4 &c0,const vec4 &c1,float x1,float y1,float s1,float t1,const vec4 &c2,const vec4 &c3);
		virtual void render_quad(const vec2 &p0,const vec4 &c0,const vec2 &p1,const vec4 &c1,const vec2 &p2,const vec4 &c2,const vec2 &p3,const vec4 &c3);
		
		// lines: separate segments, or the next point of a polyline
		virtual void render_line_begin();
		virtual void render_line_end();
		virtual void render_line(float x0,float y0,const vec4 &c0,float x1,float y1,const vec4 &c1);
		virtual void render_line(const vec2 &p0,const vec4 &c0,const vec2 &p1,const vec4 &c1);
		virtual void render_line(float x,float y,const vec4 &c);
		virtual void render_line(const vec2 &p,const vec4 &c);
		
		// resources
		int load_resources();
		Skin *load_skin(const char *path);
		Font *loadFont(const char *name);
		int parse_resource(const char *name);
		Texture *createTexture(Image &image) const;
		Texture *createTexture(const char *name) const;
		Texture *createTexture(const char **resource) const;
		vec4 getColor(const char *text) const;
		
		void setResourceName(const char *name);
		const char *getResourceName() const;
		
		void setMaterial(GuiMaterialBase *material);
		GuiMaterialBase *getMaterial() const;
		
		void setSize(int width,int height);
		int getWidth() const;
		int getHeight() const;
		
		void setExposeSpeed(float speed);
		float getExposeSpeed() const;
		void setFadeInSpeed(float speed);
		float getFadeInSpeed() const;
		void setFadeOutSpeed(float speed);
		float getFadeOutSpeed() const;
		
		void setDefaultSize(int size);
		int getDefaultSize() const;
		void setDefaultColor(const vec4 &color);
		const vec4 &getDefaultColor() const;
		void setDefaultAlpha(float alpha);
		float getDefaultAlpha() const;
		void setFocusedColor(const vec4 &color);
		const vec4 &getFocusedColor() const;
		void setFocusedAlpha(float alpha);
		float getFocusedAlpha() const;
		void setDisabledColor(const vec4 &color);
		const vec4 &getDisabledColor() const;
		void setDisabledAlpha(float alpha);
		float getDisabledAlpha() const;
		void setTransparentColor(const vec4 &color);
		const vec4 &getTransparentColor() const;
		void setTransparentAlpha(float alpha);
		float getTransparentAlpha() const;
		void setTooltipSize(int size);
		int getTooltipSize() const;
		void setTooltipColor(const vec4 &color);
		const vec4 &getTooltipColor() const;
		void setTooltipAlpha(float alpha);
		float getTooltipAlpha() const;
		void setTooltipTime(float time);
		float getTooltipTime() const;
		
		// the GUI clock, in double: a frame still adds to it after weeks
		double getTime() const;
		Font *getFont() const;
		FontWrap *getFontWrap() const;
		FontRich *getFontRich() const;
		// skin texture 0 to 21, null outside or before the skin is loaded
		Texture *getTexture(int num) const;
		int getBorderWidth() const;
		int getBorderHeight() const;
		
		// registry of this GUI's widgets
		void add_child(Widget *widget);
		void remove_child(Widget *widget);
		int is_child(Widget *widget) const;
		
		// the root box's children
		void addChild(Widget *widget,int flags = 0);
		void removeChild(Widget *widget);
		void replaceChild(Widget *old_widget,Widget *new_widget,int flags = 0);
		int isChild(const Widget *widget) const;
		int getNumChilds() const;
		Widget *getChild(int num) const;
		WidgetVBox *getRoot() const;
		
		// deferred callbacks: each (callback, widget) pair once, run after drawing
		void add_callback(WidgetCallbackBase *callback,Widget *widget,Widget *owner = nullptr);
		
		// focus, shared by every GUI
		static void setFocus(Widget *widget);
		static Widget *getFocus();
		static void setMouseGrab(int grab);
		static int getMouseGrab();
		static void setOverlappedFocus(Widget *widget);
		static Widget *getOverlappedFocus();
		static void setPreviousFocus(Widget *widget);
		static Widget *getPreviousFocus();
		static void setPermanentFocus(Widget *widget);
		static void removePermanentFocus(Widget *widget);
		static Widget *getPermanentFocus();
		// the widget that a key being handled gave the focus to (Tab): the
		// key moved the focus and acts on nothing else, so that widget
		// takes no part of it; null between keys
		static void setKeyMovedFocus(Widget *widget);
		static int isKeyMovedFocus(const Widget *widget);
		
		// mouse, cursor, tooltip
		int getMouseX() const;
		int getMouseY() const;
		int getMouseDX() const;
		int getMouseDY() const;
		void setMouseButton(int button);
		int getMouseButton() const;
		void setMouseCursor(int cursor);
		int getMouseCursor() const;
		int getMouseCursorAge() const;
		void setMouseSprite(WidgetSprite *sprite);
		WidgetSprite *getMouseSprite() const;
		void set_tooltip(int x,int y,const char *text);
		
		// keys
		int keyPress(unsigned int key) const;
		void setKeyPressFunc(int (*func)(unsigned int key));
		int getKeyActivity(unsigned int key) const;
		int getActivity() const;
		
		// dictionary and validation
		const char *translate(const char *text);
		// a translation of a format text, used only when its conversions are
		// the source's, in order; else the source itself
		const char *translateFormat(const char *format);
		static int isSameFormat(const char *format,const char *other);
		int loadDictionary(const char *name);
		int saveDictionary(const char *name);
		int validate(int validator,const wchar_t *text,int pos,unsigned int key) const;
		
	protected:
		
		int save_dictionary();
		
	private:
		
		friend class Widget;
		
		Gui(const Gui&) = delete;
		Gui &operator=(const Gui&) = delete;
		
		// drops the queued pairs of a callback object that is being deleted
		void remove_callback(WidgetCallbackBase *callback,Widget *owner);
		void drop_callback(int num);
		
		// sends the current transform to the material or the device
		void send_transform();
		// draws the cursor of step 11 of render()
		void render_cursor();
		void render_tooltip();
		
		GuiMaterialBase *material;
		String resource_name;
		
		double time;
		int width;
		int height;
		
		float expose_speed;
		float fade_in_speed;
		float fade_out_speed;
		
		int default_size;
		vec4 default_color;
		vec4 focused_color;
		vec4 disabled_color;
		vec4 transparent_color;
		float default_alpha;
		float focused_alpha;
		float disabled_alpha;
		float transparent_alpha;
		
		int tooltip_size;
		vec4 tooltip_color;
		float tooltip_alpha;
		float tooltip_time;
		String tooltip_text;
		int tooltip_x;
		int tooltip_y;
		
		int mouse_cursor;
		int mouse_cursor_age;
		WidgetSprite *mouse_sprite;
		int mouse_button;
		int mouse_show;
		int mouse_x;
		int mouse_y;
		int mouse_dx;
		int mouse_dy;
		int old_mouse_x;
		int old_mouse_y;
		
		int (*key_press_func)(unsigned int key);
		
		WidgetVBox *root;
		Set<Widget*> widgets;
		Vector<Callback> callbacks;
		int callbacks_index;		// the entry being run, -1 outside the run
		
		Font *font;
		Skin *skin;
		
		Map<String,String> dictionary;
		String dictionary_name;
		
		mat4 *matrices;			// NUM_MATRICES entries
		int num_matrices;		// entries in use, the top one is current
		
		static Set<Gui*> instances;
		static Widget *focus;
		static int mouse_grab;
		static Widget *overlapped_focus;
		static Vector<Widget*> permanent_focus;
		static Widget *previous_focus;
		static Widget *key_moved_focus;
		static Map<String,Font*> fonts;
		static Map<String,Skin*> skins;
		static FontWrap *font_wrap;
		static FontRich *font_rich;
};

/* The holder of one GUI in the render-resource registry: a lost context
 * releases that GUI's own objects; the shared fonts and skins go with the
 * engine's GUI.
 */
template <> inline void RenderPtr<Gui>::destroy() {
	if(get()) get()->destroy(0);
}

#endif /* __VELMORA_GUI_H__ */
