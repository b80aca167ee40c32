/* Profiler: counters, intervals, charts and their drawing.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Timer.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/Profiler.h"

/*
 */
static long long (*time_func)() = Timer::getTime;

/******************************************************************************\
*
* WidgetProfiler
*
\******************************************************************************/

/*
 */
WidgetProfiler::WidgetProfiler(Gui *gui,const char *font,int size) : Widget(WIDGET_EXTEND,gui), charts(1), stack(STACK_SIZE) {
	if(font) setFont(font);
	setFontSize(size);
}

WidgetProfiler::~WidgetProfiler() {
	for(int i = 0; i < counters.size(); i++) {
		delete [] counters[i]->chart;
		delete counters[i];
	}
	counters.destroy();
}

/*
 */
void WidgetProfiler::setTimeFunction(long long (*func)()) {
	time_func = func ? func : Timer::getTime;
}

void WidgetProfiler::setCharts(int c) { charts = c; }
int WidgetProfiler::getCharts() const { return charts; }

/*
 */
WidgetProfiler::Counter *WidgetProfiler::get_counter(const char *name) {
	if(name == nullptr) name = "";
	for(int i = 0; i < counters.size(); i++) {
		Counter *c = counters[i];
		if(c->name != name) continue;
		// the decay of a frame, at its first touch
		if(c->idle != 0) {
			c->idle = 0;
			c->value *= 0.9f;
		}
		return c;
	}
	Counter *c = new Counter();
	c->color = vec4(1.0f,1.0f,1.0f,1.0f);
	c->name = name;
	c->value = 0.0f;
	c->start = 0;
	c->chart = nullptr;
	c->position = 0;
	c->idle = 0;
	counters.append(c);
	return c;
}

void WidgetProfiler::update_chart(Counter *c,float sample) {
	if(c->chart == nullptr) {
		c->chart = new float[CHART_SIZE];
		for(int i = 0; i < CHART_SIZE; i++) c->chart[i] = 0.0f;
		c->position = 0;
	}
	if(c->position >= CHART_SIZE) c->position = 0;
	c->chart[c->position++] = sample;
}

/*
 */
void WidgetProfiler::begin(const char *name,const float *color) {
	if(stack.size() >= STACK_SIZE) {
		Log::error("WidgetProfiler::begin(): stack overflow\n");
		return;
	}
	Counter *c = get_counter(name);
	if(color && c->chart == nullptr) {
		c->color = vec4(color);
		update_chart(c,0.0f);
	}
	c->start = time_func();
	stack.push(c);
}

float WidgetProfiler::end() {
	if(stack.size() == 0) {
		Log::error("WidgetProfiler::end(): stack underflow\n");
		return 0.0f;
	}
	Counter *c = stack.top();
	stack.pop();
	c->value += (float)((time_func() - c->start) * 0.0001);
	c->text = String::format("%.3fms",c->value).get();
	return c->value;
}

/*
 */
void WidgetProfiler::set_value(Counter *c,float value,float max,const float *color) {
	if(color == nullptr) return;
	c->value = value / max * 50.0f;
	if(c->chart == nullptr) {
		c->color = vec4(color);
		update_chart(c,0.0f);
	}
}

void WidgetProfiler::setValue(const char *name,const char *suffix,float value,float max,const float *color) {
	Counter *c = get_counter(name);
	c->text = String::format("%.3f",value).get();
	if(suffix) c->text += suffix;
	set_value(c,value,max,color);
}

void WidgetProfiler::setValue(const char *name,const char *suffix,int value,int max,const float *color) {
	Counter *c = get_counter(name);
	c->text = String::format("%d",value).get();
	if(suffix) c->text += suffix;
	set_value(c,(float)value,(float)max,color);
}

float WidgetProfiler::getValue(const char *name) const {
	if(name == nullptr) return 0.0f;
	for(int i = 0; i < counters.size(); i++) {
		if(counters[i]->name == name) return counters[i]->value;
	}
	return 0.0f;
}

/*
 */
void WidgetProfiler::render() {
	if(gui == nullptr) return;
	int w = gui->getWidth();
	int h = gui->getHeight();
	
	// charts
	gui->set_blend_func(GUI_BLEND_NONE,GUI_BLEND_NONE);
	for(int i = 0; i < counters.size(); i++) {
		Counter *c = counters[i];
		if(c->idle != 0 || c->chart == nullptr) continue;
		update_chart(c,c->value * 0.02f);
		if(charts == 0) continue;
		gui->render_line_begin();
		for(int j = 0; j < CHART_SIZE; j++) {
			float sample = c->chart[(c->position + j) % CHART_SIZE];
			gui->render_line((float)(j * w) / 511.0f,h * (1.0f - sample),c->color);
		}
		gui->render_line_end();
	}
	
	// the table
	int size = getFontSize();
	int name_width = 0;
	int text_width = 0;
	int num = 0;
	for(int i = 0; i < counters.size(); i++) {
		Counter *c = counters[i];
		if(c->idle != 0) continue;
		int tw = 0;
		int th = 0;
		get_text_size(c->name.get(),tw,th);
		if(name_width < tw) name_width = tw;
		get_text_size(c->text.get(),tw,th);
		if(text_width < tw) text_width = tw;
		num++;
	}
	int total = num * size;
	gui->set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	gui->render_quad_begin(nullptr);
	render_quad(0,h - total - 8,name_width + text_width + 8,h,vec4(0.0f,0.0f,0.0f,0.75f));
	gui->render_quad_end();
	int y = h - total - 4;
	for(int i = 0; i < counters.size(); i++) {
		Counter *c = counters[i];
		if(c->idle != 0) continue;
		render_text(4,y,c->color,c->name.get());
		render_text(name_width + 4,y,c->color,c->text.get());
		y += size;
	}
	
	// ageing
	for(int i = counters.size() - 1; i >= 0; i--) {
		Counter *c = counters[i];
		if(c->idle++ > 16) {
			// an interval still open keeps its counter
			int open = 0;
			for(int j = 0; j < stack.size(); j++) {
				if(stack[j] == c) open = 1;
			}
			if(open) continue;
			delete [] c->chart;
			delete c;
			counters.remove(i,1);
		}
	}
}

/******************************************************************************\
*
* Profiler
*
\******************************************************************************/

/*
 */
Profiler::Profiler(Gui *gui,const char *font,int size) : enabled(0) {
	widget = new WidgetProfiler(gui,font,size);
}

Profiler::~Profiler() {
	delete widget;
}

/*
 */
void Profiler::setEnabled(int enable) {
	enable = (enable != 0);
	if(enabled == enable) return;
	enabled = enable;
	Gui *gui = widget->getGui();
	if(gui == nullptr) return;
	if(enabled) gui->addChild(widget,GUI_ALIGN_OVERLAP);
	else gui->removeChild(widget);
}

int Profiler::isEnabled() const { return enabled; }
void Profiler::setCharts(int charts) { widget->setCharts(charts); }
int Profiler::getCharts() const { return widget->getCharts(); }

void Profiler::begin(const char *name,const float *color) const {
	if(enabled) widget->begin(name,color);
}

float Profiler::end() const {
	return enabled ? widget->end() : 0.0f;
}

void Profiler::setValue(const char *name,const char *suffix,float value,float max,const float *color) const {
	if(enabled) widget->setValue(name,suffix,value,max,color);
}

void Profiler::setValue(const char *name,const char *suffix,int value,int max,const float *color) const {
	if(enabled) widget->setValue(name,suffix,value,max,color);
}

float Profiler::getValue(const char *name) const {
	return enabled ? widget->getValue(name) : 0.0f;
}
