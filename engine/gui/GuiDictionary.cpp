/* Gui: translation, dictionary files and the edit-line key validators.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Xml.h"
#include "engine/App.h"
#include "gui/Gui.h"

/******************************************************************************\
*
* Dictionary
*
\******************************************************************************/

/*
 */
const char *Gui::translate(const char *text) {
	if(dictionary_name.size()) {
		if(text && *text) {
			Map<String,String>::Iterator it = dictionary.find(String(text));
			if(it != dictionary.end()) it->data = text;
			else dictionary.append(String(text),String(text));
		}
		return text;
	}
	if(text == nullptr || dictionary.size() == 0) return text;
	Map<String,String>::Iterator it = dictionary.find(String(text));
	if(it == dictionary.end()) return text;
	return it->data.get();
}

/*
 */
static const char format_flags[] = "0123456789.-#";
static const char format_conversions[] = "cdiouxXfgGeEsp";

// the next conversion of a format text: its letter, 0 at the end, '?' for
// one the formatter does not know
static char next_conversion(const char *&s) {
	while(*s) {
		if(*s++ != '%') continue;
		while(*s && strchr(format_flags,*s)) s++;
		char c = *s;
		if(c == '\0') return '?';
		s++;
		if(c == '%') continue;
		return strchr(format_conversions,c) ? c : '?';
	}
	return 0;
}

int Gui::isSameFormat(const char *format,const char *other) {
	if(format == nullptr || other == nullptr) return 0;
	for(;;) {
		char c0 = next_conversion(format);
		char c1 = next_conversion(other);
		if(c0 != c1 || c0 == '?') return 0;
		if(c0 == 0) return 1;
	}
}

const char *Gui::translateFormat(const char *format) {
	const char *text = translate(format);
	if(text == format || isSameFormat(format,text)) return text;
	return format;
}

/*
 */
int Gui::loadDictionary(const char *name) {
	save_dictionary();
	dictionary.clear();
	if(name == nullptr) name = "";
	Log::message("Loading \"%s\" dictionary\n",name);
	Xml xml;
	if(xml.load(name) == 0) {
		Log::error("Gui::loadDictionary(): can't open \"%s\" file\n",name);
		return 0;
	}
	if(xml.getName() != "dictionary" || xml.isArg("version") == 0 || xml.getArg("version").size() == 0) {
		Log::error("Gui::loadDictionary(): bad dictionary file \"%s\"\n",name);
		return 0;
	}
	for(int i = 0; i < xml.getNumChilds(); i++) {
		const Xml *x = xml.getChild(i);
		if(x->getName() != "msg") {
			Log::error("Gui::loadDictionary(): unknown node \"%s\"\n",x->getName().get());
			continue;
		}
		const Xml *src = x->isChild("src") ? x->getChild("src") : nullptr;
		if(src == nullptr) {
			Log::error("Gui::loadDictionary(): can't find message source\n");
			continue;
		}
		const Xml *tr = x->isChild("tr") ? x->getChild("tr") : nullptr;
		if(tr == nullptr) {
			Log::error("Gui::loadDictionary(): can't find message translation\n");
			continue;
		}
		const String &key = src->getData();
		Map<String,String>::Iterator it = dictionary.find(key);
		if(it != dictionary.end()) it->data = tr->getData();
		else dictionary.append(key,tr->getData());
	}
	xml.printUnusedData(name);
	return 1;
}

/*
 */
int Gui::saveDictionary(const char *name) {
	save_dictionary();
	dictionary_name = name ? name : "";
	return 1;
}

/*
 */
int Gui::save_dictionary() {
	if(dictionary_name.size() == 0) return 0;
	Log::message("Saving \"%s\" dictionary\n",dictionary_name.get());
	Xml xml("dictionary","version=\"1.00\"");
	for(Map<String,String>::Iterator it = dictionary.begin(); it != dictionary.end(); ++it) {
		Xml *msg = xml.addChild("msg");
		msg->addChild("src")->setData(it->key.get());
		msg->addChild("tr")->setData(it->data.get());
	}
	dictionary.clear();
	int ret = xml.save(dictionary_name.get());
	dictionary_name.clear();
	return ret;
}

/******************************************************************************\
*
* Validation
*
\******************************************************************************/

/*
 */
static int is_digit(unsigned int key) {
	return (key >= '0' && key <= '9');
}

static wchar_t lower(wchar_t c) {
	return (c >= 'A' && c <= 'Z') ? (wchar_t)(c - 'A' + 'a') : c;
}

static int text_find(const wchar_t *text,wchar_t c,int from,int to) {
	for(int i = from; text[i] && (to < 0 || i < to); i++) {
		if(lower(text[i]) == c) return 1;
	}
	return 0;
}

// the last checks of the float validator
static int validate_float_final(const wchar_t *text,int pos,unsigned int key,wchar_t first) {
	if(key < 256 && lower((wchar_t)key) == 'e' && pos > 0 && !(pos == 1 && first == '-')) {
		return (text_find(text,'e',0,-1) == 0 && text_find(text,'.',pos,-1) == 0);
	}
	if(key == APP_KEY_BACKSPACE) {
		if(text[pos] == '-' && (pos == 0 || lower(text[pos - 1]) == 'e')) return (pos == 1);
		return 1;
	}
	if(key == APP_KEY_DELETE) {
		if(lower(text[pos]) == 'e' && text[pos + 1] == '-') return (pos == 0);
		return 1;
	}
	return 0;
}

int Gui::validate(int validator,const wchar_t *text,int pos,unsigned int key) const {
	static const wchar_t empty[1] = { 0 };
	if(text == nullptr) text = empty;
	if(validator == GUI_VALIDATOR_ANY) return 1;
	if(validator == GUI_VALIDATOR_INT) {
		if(is_digit(key)) return (text[pos] != '-');
		if(key == '-') return (pos == 0 && text[0] != '-');
		return (key == APP_KEY_BACKSPACE || key == APP_KEY_DELETE);
	}
	if(validator == GUI_VALIDATOR_UINT) {
		return (is_digit(key) || key == APP_KEY_BACKSPACE || key == APP_KEY_DELETE);
	}
	if(validator != GUI_VALIDATOR_FLOAT) return 0;
	
	wchar_t first = text[0];
	const wchar_t *body = (first == '-') ? text + 1 : text;
	wchar_t k = (key < 256) ? lower((wchar_t)key) : 0;
	
	// the infinity form
	if(lower(body[0]) == 'i') {
		if(body[1] && lower(body[1]) == 'n') {
			if(k == 'f') return (body[2] == 0 || lower(body[2]) != 'f');
		} else {
			if(k == 'n') return 1;
		}
		if(key == APP_KEY_BACKSPACE || key == APP_KEY_DELETE) return 1;
		if(key == '-') return (pos == 0 && first != '-');
		return 0;
	}
	
	if(k == 'i') return 1;
	if(is_digit(key)) return (text[pos] != '-' && text[pos] != '+');
	if(key == '-' || key == '+') {
		if(key == '-' && pos == 0) return (first != '-');
		if(pos >= 2) {
			if(lower(text[pos - 1]) == 'e' && text[pos] != '-' && text[pos] != '+') return 1;
		}
		return validate_float_final(text,pos,key,first);
	}
	if(key == '.') {
		if(text_find(text,'.',0,-1) == 0 && text_find(text,'e',0,pos) == 0) return 1;
		return validate_float_final(text,pos,key,first);
	}
	return validate_float_final(text,pos,key,first);
}
