/* WidgetValue: arithmetic and attach texts shared by the value widgets.
 *
 * Sliders and the spin box hold one int; everything that moves it is done
 * in 64 bits and clamped before it is stored, so the whole int range works.
 * Attach formats come from scripts and interface files: one is used only
 * when it holds exactly one conversion of the number's kind.
 */

#ifndef __VELMORA_WIDGET_VALUE_H__
#define __VELMORA_WIDGET_VALUE_H__

#include "base/String.h"

class Widget;

// v clamped into the range given in either order
int widget_value_clamp(long long v,int min_value,int max_value);
// a double clamped to the int range before truncation; NaN gives 0
long long widget_value_truncate(long double v);

// the text of an int or a double with a checked format
String widget_value_format_int(const char *format,int value);
String widget_value_format_double(const char *format,double value);
// 1 when the format holds one conversion of the kind and nothing unsafe
int widget_value_check_format(const char *format,int floating);

// writes a text into an attached edit line with its CHANGED slot off, then
// fires its PRESSED
void widget_value_set_edit_line(Widget *line,const char *text);

#endif /* __VELMORA_WIDGET_VALUE_H__ */
