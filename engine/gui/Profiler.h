/* Profiler: the on-screen performance display.
 *
 * Named timing intervals (begin/end, nested up to 64), named value counters
 * and, for each counter given a colour, a line chart of its last 512 drawn
 * frames. Drawn by its widget in the bottom-left corner of its GUI. Counters
 * untouched for a frame are hidden, and deleted on the 17th drawing without
 * a touch.
 */

#ifndef __VELMORA_PROFILER_H__
#define __VELMORA_PROFILER_H__

#include "base/String.h"
#include "base/Vector.h"
#include "base/Stack.h"
#include "math/Vec4.h"
#include "gui/Widget.h"

class Gui;

/*
 */
class WidgetProfiler : public Widget {
	public:
		
		enum {
			CHART_SIZE = 512,
			STACK_SIZE = 64,
		};
		
		struct Counter {
			vec4 color;
			String name;
			float value;
			String text;
			long long start;		// microseconds
			float *chart;			// CHART_SIZE samples, null until a colour is given
			int position;
			int idle;				// drawings since the last touch
		};
		
		WidgetProfiler(Gui *gui,const char *font,int size);
		~WidgetProfiler() override;
		
		// the microsecond clock of the intervals; null restores the timer's
		static void setTimeFunction(long long (*func)());
		
		void setCharts(int charts);
		int getCharts() const;
		
		void begin(const char *name,const float *color);
		float end();
		void setValue(const char *name,const char *suffix,float value,float max,const float *color);
		void setValue(const char *name,const char *suffix,int value,int max,const float *color);
		float getValue(const char *name) const;
		
		int getNumCounters() const { return counters.size(); }
		const Counter *getCounter(int num) const { return counters[num]; }
		
		void render() override;
		
	private:
		
		Counter *get_counter(const char *name);
		void update_chart(Counter *counter,float sample);
		void set_value(Counter *counter,float value,float max,const float *color);
		
		int charts;
		Vector<Counter*> counters;
		Stack<Counter*> stack;
};

/*
 */
class Profiler {
	public:
		Profiler(Gui *gui,const char *font,int size);
		virtual ~Profiler();
		
		void setEnabled(int enable);
		int isEnabled() const;
		void setCharts(int charts);
		int getCharts() const;
		
		void begin(const char *name,const float *color = nullptr) const;
		float end() const;
		void setValue(const char *name,const char *suffix,float value,float max,const float *color = nullptr) const;
		void setValue(const char *name,const char *suffix,int value,int max,const float *color = nullptr) const;
		float getValue(const char *name) const;
		
		WidgetProfiler *getWidget() const { return widget; }
		
	private:
		Profiler(const Profiler&) = delete;
		Profiler &operator=(const Profiler&) = delete;
		
		WidgetProfiler *widget;
		int enabled;
};

#endif /* __VELMORA_PROFILER_H__ */
