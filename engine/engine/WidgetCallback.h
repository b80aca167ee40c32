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
		void operator()(Widget *widget) override {
			(object->*function)();
		}
		
	private:
		Class *object;
		Function function;
};

/* Plain functions, with a data pointer that some forms pass on.
 */
class WidgetCallbackFunction : public WidgetCallbackBase {
	public:
		typedef void (*Function)();
		// the data is the caller's, not passed on in this form
		WidgetCallbackFunction(Function function,void *data) : function(function) { }
		void operator()(Widget *widget) override { (void)widget; function(); }
	private:
		Function function;
};

class WidgetCallbackFunctionData : public WidgetCallbackBase {
	public:
		typedef void (*Function)(void*);
		WidgetCallbackFunctionData(Function function,void *data) : function(function), data(data) { }
		void operator()(Widget *widget) override { (void)widget; function(data); }
	private:
		Function function;
		void *data;
};

class WidgetCallbackFunctionWidget : public WidgetCallbackBase {
	public:
		typedef void (*Function)(Widget*);
		WidgetCallbackFunctionWidget(Function function,void *data) : function(function) { }
		void operator()(Widget *widget) override { function(widget); }
	private:
		Function function;
};

class WidgetCallbackFunctionWidgetData : public WidgetCallbackBase {
	public:
		typedef void (*Function)(Widget*,void*);
		WidgetCallbackFunctionWidgetData(Function function,void *data) : function(function), data(data) { }
		void operator()(Widget *widget) override { function(widget,data); }
	private:
		Function function;
		void *data;
};

template <class Class> class WidgetCallbackWidget : public WidgetCallbackBase {
	public:
		typedef void (Class::*Function)(Widget*);
		WidgetCallbackWidget(Class *object,Function function,void *data = nullptr) : object(object), function(function), data(data) { }
		void operator()(Widget *widget) override { (object->*function)(widget); }
	private:
		Class *object;
		Function function;
		void *data;
};

template <class Class> class WidgetCallbackWidgetData : public WidgetCallbackBase {
	public:
		typedef void (Class::*Function)(Widget*,void*);
		WidgetCallbackWidgetData(Class *object,Function function,void *data) : object(object), function(function), data(data) { }
		void operator()(Widget *widget) override { (object->*function)(widget,data); }
	private:
		Class *object;
		Function function;
		void *data;
};

/* The factories; the slot the result is installed in owns it.
 */
inline WidgetCallbackBase *MakeWidgetCallback(void (*function)(),void *data = nullptr) { return new WidgetCallbackFunction(function,data); }
inline WidgetCallbackBase *MakeWidgetCallback(void (*function)(void*),void *data) { return new WidgetCallbackFunctionData(function,data); }
inline WidgetCallbackBase *MakeWidgetCallback(void (*function)(Widget*),void *data = nullptr) { return new WidgetCallbackFunctionWidget(function,data); }
inline WidgetCallbackBase *MakeWidgetCallback(void (*function)(Widget*,void*),void *data) { return new WidgetCallbackFunctionWidgetData(function,data); }
template <class Class> WidgetCallbackBase *MakeWidgetCallback(Class *object,void (Class::*function)(),void *data = nullptr) { (void)data; return new WidgetCallback<Class>(object,function); }
template <class Class> WidgetCallbackBase *MakeWidgetCallback(Class *object,void (Class::*function)(Widget*),void *data = nullptr) { return new WidgetCallbackWidget<Class>(object,function,data); }

#endif /* __VELMORA_WIDGET_CALLBACK_H__ */
