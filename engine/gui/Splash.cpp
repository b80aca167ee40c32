/* Splash: the loading screens and their widget.
 */

#include "base/Log.h"
#include "render/Ffp.h"
#include "render/Texture.h"
#include "engine/App.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/Splash.h"

/*
 */
static void (*begin_frame_func)() = nullptr;
static void (*end_frame_func)() = nullptr;

/******************************************************************************\
*
* WidgetSplash
*
\******************************************************************************/

/*
 */
WidgetSplash::WidgetSplash(Gui *gui) : Widget(WIDGET_EXTEND,gui), texture(nullptr), threshold(0) {
	for(int i = 0; i < 3; i++) thresholds[i] = 0;
}

WidgetSplash::~WidgetSplash() {
	delete texture;
}

/*
 */
void WidgetSplash::setSplash(const char *name,int t) {
	names[SPLASH] = name ? name : "";
	thresholds[SPLASH] = (t > 0) ? t : 0;
	clearTexture();
}

void WidgetSplash::setSystem(const char *name,int t) {
	names[SYSTEM] = name ? name : "";
	thresholds[SYSTEM] = (t > 0) ? t : 0;
	clearTexture();
}

void WidgetSplash::setWorld(const char *name,int t) {
	names[WORLD] = name ? name : "";
	thresholds[WORLD] = (t > 0) ? t : 0;
	clearTexture();
}

int WidgetSplash::getThreshold(int kind) const {
	if(kind < 0 || kind > 2) return 0;
	return thresholds[kind];
}

void WidgetSplash::clearTexture() {
	delete texture;
	texture = nullptr;
}

/*
 */
void WidgetSplash::render() {
	
}

void WidgetSplash::destroy() {
	if(texture) texture->destroy();
	clearTexture();
}

/*
 */
void WidgetSplash::renderSplash(int kind,int progress) {
	if(gui == nullptr || kind < 0 || kind > 2) return;
	App *app = App::get();
	if(app == nullptr) return;
	
	if(texture == nullptr && names[kind].size()) {
		texture = gui->createTexture(names[kind].get());
		threshold = thresholds[kind];
	}
	
	// scripts set the progress: past 100 the picture and the row are full, and
	// an unbounded value would make the dot row endless
	if(progress > 100) progress = 100;
	
	int w = app->getWidth();
	int h = app->getHeight();
	Font *font = gui->getFont();
	if(font) font->enable(w,h);
	
	if(texture) {
		Ffp *ffp = Ffp::get();
		if(ffp) {
			ffp->disable();
			ffp->enable(2);
		}
		float scale = 255.0f / (threshold + 0.01f);
		float offset = -(float)progress * scale * 0.01f;
		gui->render_quad_begin(texture);
		if(ffp) {
			ffp->addQuads(1);
			ffp->addVertex(0.0f,0.0f,0.0f);
			ffp->setTexCoord(0.0f,0.0f,scale,offset);
			ffp->addVertex(0.0f,(float)h,0.0f);
			ffp->setTexCoord(0.0f,0.5f,scale,offset);
			ffp->addVertex((float)w,(float)h,0.0f);
			ffp->setTexCoord(1.0f,0.5f,scale,offset);
			ffp->addVertex((float)w,0.0f,0.0f);
			ffp->setTexCoord(1.0f,0.0f,scale,offset);
		}
		gui->render_quad_end();
	} else {
		vec4 black(0.0f,0.0f,0.0f,0.0f);
		gui->render_quad_begin(nullptr);
		gui->render_quad(0.0f,0.0f,0.0f,0.0f,black,black,(float)w,(float)h,1.0f,1.0f,black,black);
		gui->render_quad_end();
		setFontSize(h / 20);
		int size = h / 20;
		const vec4 &color = getFontColor();
		int tw = 0;
		int th = 0;
		get_text_size("LOADING",tw,th);
		render_text((w - tw) / 2,(h - th) / 2 - size,color,"LOADING");
		String dots;
		for(int i = 0; i <= progress; i += 3) dots += '.';
		get_text_size(".................................",tw,th);
		render_text((w - tw) / 2,(h - th) / 2,color,dots.get());
	}
	
	if(font) font->disable();
}

/******************************************************************************\
*
* Splash
*
\******************************************************************************/

/*
 */
Splash::Splash(Gui *gui) : enabled(0), last_progress(-1), saved_update(0), saved_mouse_grab(0), saved_mouse_show(0) {
	widget = new WidgetSplash(gui);
	widget->setFontColor(gui->getDefaultColor());
}

Splash::~Splash() {
	delete widget;
}

/*
 */
void Splash::setFrameFunctions(void (*begin)(),void (*end)()) {
	begin_frame_func = begin;
	end_frame_func = end;
}

/*
 */
void Splash::setColor(const vec4 &color) { widget->setFontColor(color); }
void Splash::setSplash(const char *name,int threshold) { widget->setSplash(name,threshold); }
void Splash::setSystem(const char *name,int threshold) { widget->setSystem(name,threshold); }
void Splash::setWorld(const char *name,int threshold) { widget->setWorld(name,threshold); }

/*
 */
void Splash::setEnabled(int enable) {
	enable = (enable != 0);
	if(enabled == enable) return;
	enabled = enable;
	App *app = App::get();
	if(enabled) {
		if(app == nullptr) return;
		saved_update = app->getUpdate();
		saved_mouse_grab = app->getMouseGrab();
		saved_mouse_show = app->getMouseShow();
		app->setUpdate(1);
		app->setMouseGrab(0);
		app->setMouseShow(1);
		app->stopFps();
	} else {
		last_progress = -1;
		widget->clearTexture();
		if(app == nullptr) return;
		app->setUpdate(saved_update);
		app->setMouseGrab(saved_mouse_grab);
		app->setMouseShow(saved_mouse_show);
		app->startFps();
	}
}

int Splash::isEnabled() const {
	return enabled;
}

/*
 */
void Splash::render(int kind,int progress) {
	if(enabled == 0 || progress == last_progress) return;
	App *app = App::get();
	if(app == nullptr) return;
	last_progress = progress;
	app->doUpdate();
	app->doRender();
	if(begin_frame_func) begin_frame_func();
	widget->renderSplash(kind,progress);
	if(end_frame_func) end_frame_func();
	app->doSwap();
}

void Splash::renderSplash(int progress) { render(WidgetSplash::SPLASH,progress); }
void Splash::renderSystem(int progress) { render(WidgetSplash::SYSTEM,progress); }
void Splash::renderWorld(int progress) { render(WidgetSplash::WORLD,progress); }

/*
 */
void Splash::renderInterface() {
	if(enabled == 0) return;
	App *app = App::get();
	Gui *gui = widget->getGui();
	if(app == nullptr || gui == nullptr) return;
	app->doUpdate();
	app->doRender();
	if(begin_frame_func) begin_frame_func();
	gui->enable(app->getWidth(),app->getHeight());
	gui->update(app->getIFps());
	gui->render(0,0,0,0);
	gui->disable();
	if(end_frame_func) end_frame_func();
	app->doSwap();
}
