/* WidgetCallbackBase: what a widget calls when an event it watches fires,
 * WidgetCallback<T>: one that calls a member function of a native object.
 *
 * A widget owns the callbacks installed in its slots.
 */

#ifndef __VELMORA_WIDGET_CALLBACK_H__
#define __VELMORA_WIDGET_CALLBACK_H__

#include "base/Base.h"

class Widget;

/*
 */
class WidgetCallbackBase {
	public:
		WidgetCallbackBase() { }
		virtual ~WidgetCallbackBase() { }
		
		virtual void operator()(Widget *widget) = 0;
		
	private:
		WidgetCallbackBase(const WidgetCallbackBase&) = delete;
		WidgetCallbackBase &operator=(const WidgetCallbackBase&) = delete;
};

/*
 */
template <class Class> class WidgetCallback : public WidgetCallbackBase {
	public:
		typedef void (Class::*Function)();
		
		WidgetCallback(Class *object,Function function) : object(object), function(function) { }
		
		// the widget is not passed on: the object knows what it watches
		virtual void operator()(Widget *widget) {
			(object->*function)();
		}
		
	private:
		Class *object;
		Function function;
};

#endif /* __VELMORA_WIDGET_CALLBACK_H__ */
