/* WidgetValue: clamping, checked formats and writing into edit lines.
 */

#include <stdio.h>
#include <string.h>

#include "base/NumberLocale.h"
#include "gui/Widget.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/widgets/WidgetValue.h"

/*
 */
int widget_value_clamp(long long v,int min_value,int max_value) {
	// The limits may come in either order: with 10 and 0, a value of 15 gives 10. Both are ints,
	// so the final cast loses nothing.
	long long lo = (min_value < max_value) ? min_value : max_value;
	long long hi = (min_value < max_value) ? max_value : min_value;
	if(v < lo) v = lo;
	if(v > hi) v = hi;
	return (int)v;
}

long long widget_value_truncate(long double v) {
	// NaN is the one value that differs from itself. It has to go first, since it would pass both
	// range tests and reach the cast.
	if(!(v == v)) return 0;
	if(v < -2147483648.0L) return -2147483648LL;
	if(v > 2147483647.0L) return 2147483647LL;
	return (long long)v;
}

/*
 */
int widget_value_check_format(const char *format,int floating) {
	if(format == nullptr) return 0;
	int conversions = 0;
	for(const char *s = format; *s; s++) {
		if(*s != '%') continue;
		s++;
		if(*s == '%') continue;
		while(*s && strchr("-+ #0",*s)) s++;
		while(*s >= '0' && *s <= '9') s++;
		if(*s == '.') {
			s++;
			while(*s >= '0' && *s <= '9') s++;
		}
		// The end of the text must be caught here: strchr also matches the terminating zero, so
		// the tests below would accept it and the loop would step past the end.
		if(*s == 0) return 0;
		// no length modifiers, no '*', no strings, no %n
		if(floating) {
			if(strchr("fFeEgGaA",*s) == nullptr) return 0;
		} else {
			if(strchr("diouxXc",*s) == nullptr) return 0;
		}
		conversions++;
	}
	// "%d%%" passes as an integer format, while "%d %d" and plain text without a conversion fail.
	return conversions == 1;
}

String widget_value_format_int(const char *format,int value) {
	char buf[256];
	if(widget_value_check_format(format,0) == 0) format = "%d";
	// A wide field such as "%300d" passes the check; snprintf cuts the result to 255 characters.
	snprintf(buf,sizeof(buf),format,value);
	return String(buf);
}

String widget_value_format_double(const char *format,double value) {
	char buf[512];
	if(widget_value_check_format(format,1) == 0) format = "%g";
	// a point whatever locale the host has set: edit lines read it back
	NumberLocale::snprintf(buf,sizeof(buf),format,value);
	return String(buf);
}

/*
 */
void widget_value_set_edit_line(Widget *widget,const char *text) {
	WidgetEditLine *line = static_cast<WidgetEditLine*>(widget);
	// The earlier state is put back rather than simply switched on, so a slot that was off stays
	// off.
	int enabled = line->isCallbackEnabled(GUI_CHANGED);
	line->setCallbackEnabled(GUI_CHANGED,0);
	line->setText(text);
	line->setCallbackEnabled(GUI_CHANGED,enabled);
	line->runCallback(GUI_PRESSED);
}
