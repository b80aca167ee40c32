/* Config: items by name, loaded from and saved to a text XML file.
 */

#include <string.h>

#include "base/Dir.h"
#include "base/Log.h"
#include "base/Xml.h"
#include "base/Config.h"

namespace {

// Keeps typed settings in a map from name to Item and moves them between memory and an XML
// document. Construction loads the file, the setters and getters work on the map alone, and
// destruction writes the map out under the current name. Setters go through get_item, which
// creates a missing entry, while getters go through find_item, which also demands a matching type.
// The order of type_names has to follow the TYPE_ enum, since save indexes it by an item's type.
const char *type_names[] = { "bool", "int", "float", "string" };

/* An int the item can't hold is clamped with a warning instead of wrapping
 * round to an unrelated value. The forms are those of String::atoi.
 */
int read_int(const char *s,const char *item) {
	// The scan below only measures the magnitude; the untouched start is kept for String::atoi and
	// the warning.
	const char *text = s;
	while(*s == ' ' || *s == '\t') s++;
	int negative = 0;
	if(*s == '+') s++;
	else if(*s == '-') {
		negative = 1;
		s++;
	}
	const long long limit = 0x80000000ll;
	long long value = 0;
	int hex = (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'));
	if(hex) s += 2;
	for(;; s++) {
		int digit;
		if(*s >= '0' && *s <= '9') digit = *s - '0';
		else if(hex && *s >= 'a' && *s <= 'f') digit = *s - 'a' + 10;
		else if(hex && *s >= 'A' && *s <= 'F') digit = *s - 'A' + 10;
		else break;
		value = value * (hex ? 16 : 10) + digit;
		// Capping at 2^35 keeps a long run of digits from overflowing, yet stays above 0xffffffff,
		// so a capped value still counts as out of range.
		if(value > limit * 16) value = limit * 16;
	}
	// a hexadecimal int is written from its bits: 0xffffffff is -1
	if(hex && negative == 0 && value >= limit && value <= 0xffffffffll) return String::atoi(text);
	// The negative side reaches one further: "-2147483648" passes, while "2147483648" is clamped
	// to 2147483647.
	long long max = negative ? limit : limit - 1;
	if(value > max) {
		int clamped = negative ? (int)(-limit) : (int)(limit - 1);
		Log::warning("Config::load(): \"%s\" int item value \"%s\" is out of range, clamped to %d\n",item,text,clamped);
		return clamped;
	}
	return String::atoi(text);
}

} // namespace

/*
 */
Config::Config(const char *n) : kept(0) {
	name = n;
	// Only a regular file that exists and failed to load goes on to be renamed; a missing one ends
	// here with no items.
	if(load(n) || n == nullptr || Dir::isFile(n) == 0) return;
	// a file that can't be read still holds the user's settings: it is set
	// aside before the defaults are saved under its name, never written over
	String aside = n;
	aside += ".bad";
	if(Dir::rename(n,aside.get())) {
		Log::warning("Config::Config(): can't read \"%s\" file, it is kept as \"%s\"\n",n,aside.get());
	} else {
		Log::error("Config::Config(): can't read \"%s\" file nor set it aside, it will not be saved\n",n);
		kept = 1;
		kept_name = n;
	}
}

Config::~Config() {
	// The block holds only for the name that failed, so after setName picks another one the items
	// are saved there.
	if(kept == 0 || name != kept_name) save(name.get());
	items.clear();
}

/*
 */
const char *Config::getName() const {
	return name.get();
}

// Changes only where the destructor saves; nothing is loaded, and no file is renamed.
void Config::setName(const char *n) {
	name = n;
}

/*
 */
int Config::load(const char *n) {
	if(n == nullptr) n = "";
	Xml xml;
	if(xml.load(n) == 0) {
		Log::error("Config::load(): can't open \"%s\" file\n",n);
		return 0;
	}
	// Both failure returns come before any item is set, so a failed load leaves the present items
	// as they were.
	if(xml.getName() != "config" || xml.isArg("version") == 0 || xml.getArg("version").size() == 0) {
		Log::error("Config::load(): bad config file \"%s\"\n",n);
		return 0;
	}
	Log::message("Loading \"%s\"...\n",n);
	// Items merge into those already held: a repeated name overwrites the earlier value, and names
	// the file lacks stay. A bad node is logged and skipped, and the load still returns 1.
	for(int i = 0; i < xml.getNumChilds(); i++) {
		const Xml *x = xml.getChild(i);
		if(x->getName() != "item") {
			Log::error("Config::load(): unknown node \"%s\"\n",x->getName().get());
			continue;
		}
		if(x->isArg("name") == 0) {
			Log::error("Config::load(): unknown item name\n");
			continue;
		}
		if(x->isArg("type") == 0) {
			Log::error("Config::load(): unknown item type\n");
			continue;
		}
		const String &item_name = x->getArg("name");
		const String &type = x->getArg("type");
		if(type == "bool") setBool(item_name.get(),x->getBoolData());
		else if(type == "int") setInt(item_name.get(),read_int(x->getData().get(),item_name.get()));
		else if(type == "float") setFloat(item_name.get(),x->getFloatData());
		else if(type == "string") setString(item_name.get(),x->getData().get());
		else Log::error("Config::load(): unknown item type \"%s\"\n",type.get());
	}
	xml.printUnusedData(n);
	return 1;
}

/* Item names go in as argument values, so the writer's escaping carries
 * quotes and angle brackets in a name through a save and a load.
 */
int Config::save(const char *n) const {
	if(n == nullptr) n = "";
	Xml xml("config");
	xml.setArg("version","1.00");
	for(Map<String,Item>::Iterator it = items.begin(); it != items.end(); ++it) {
		const Item &item = it->data;
		Xml *x = xml.addChild("item");
		x->setArg("name",it->key.get());
		x->setArg("type",type_names[item.type]);
		switch(item.type) {
			case TYPE_BOOL: x->setBoolData(item.bool_value); break;
			case TYPE_INT: x->setIntData(item.int_value); break;
			case TYPE_FLOAT: x->setFloatData(item.float_value); break;
			default: x->setData(item.string_value.get()); break;
		}
	}
	return xml.save(n,0);
}

/*
 */
int Config::isExist(const char *n) const {
	if(n == nullptr) return 0;
	// Any type counts here, so a name can exist and still fail in a getter of another type.
	return (items.find(n) != items.end());
}

void Config::remove(const char *n) {
	Map<String,Item>::Iterator it = (n) ? items.find(n) : items.end();
	if(it == items.end()) {
		Log::error("Config::remove(): can't find \"%s\" item in config\n",n ? n : "");
		return;
	}
	items.remove(it);
}

/*
 */
Config::Item *Config::get_item(const char *n) {
	Map<String,Item>::Iterator it = items.find(n);
	if(it != items.end()) return &it->data;
	items.append(String(n),Item());
	// Looked up again because callers need the address of the stored item, not of the temporary. A
	// new item is a bool of 0 until the setter fills it in.
	return &items.find(n)->data;
}

const Config::Item *Config::find_item(const char *n,int type) const {
	if(n == nullptr) return nullptr;
	Map<String,Item>::Iterator it = items.find(n);
	// A type mismatch is treated as absence: getInt on a float item logs an error and returns 0,
	// with no conversion.
	if(it == items.end() || it->data.type != type) return nullptr;
	return &it->data;
}

/*
 */
void Config::setBool(const char *n,int value) {
	if(n == nullptr) return;
	Item *item = get_item(n);
	// Setting an existing name may change its type; the old value stays in its own field but is no
	// longer read.
	item->type = TYPE_BOOL;
	item->bool_value = value;
}

int Config::getBool(const char *n) const {
	const Item *item = find_item(n,TYPE_BOOL);
	if(item == nullptr) {
		Log::error("Config::getBool(): can't find \"%s\" bool item in config\n",n ? n : "");
		return 0;
	}
	return item->bool_value;
}

void Config::setInt(const char *n,int value) {
	if(n == nullptr) return;
	Item *item = get_item(n);
	item->type = TYPE_INT;
	item->int_value = value;
}

int Config::getInt(const char *n) const {
	const Item *item = find_item(n,TYPE_INT);
	if(item == nullptr) {
		Log::error("Config::getInt(): can't find \"%s\" int item in config\n",n ? n : "");
		return 0;
	}
	return item->int_value;
}

void Config::setFloat(const char *n,float value) {
	if(n == nullptr) return;
	// infinities and NaN have no text form that reads back
	unsigned int bits;
	memcpy(&bits,&value,sizeof(bits));
	// All exponent bits set means infinity or NaN; 1.0f is 0x3f800000 and passes. Testing before
	// get_item keeps a refused value from creating an item or changing its type.
	if((bits & 0x7f800000u) == 0x7f800000u) {
		Log::warning("Config::setFloat(): \"%s\" float item can't hold %g, the item is left as it was\n",n,(double)value);
		return;
	}
	Item *item = get_item(n);
	item->type = TYPE_FLOAT;
	item->float_value = value;
}

float Config::getFloat(const char *n) const {
	const Item *item = find_item(n,TYPE_FLOAT);
	if(item == nullptr) {
		Log::error("Config::getFloat(): can't find \"%s\" float item in config\n",n ? n : "");
		return 0.0f;
	}
	return item->float_value;
}

void Config::setString(const char *n,const char *value) {
	if(n == nullptr) return;
	Item *item = get_item(n);
	item->type = TYPE_STRING;
	item->string_value = value;
}

const char *Config::getString(const char *n) const {
	const Item *item = find_item(n,TYPE_STRING);
	if(item == nullptr) {
		Log::error("Config::getString(): can't find \"%s\" string item in config\n",n ? n : "");
		return "";
	}
	// The pointer leads into the stored item, so copy the text before that item is set again or
	// removed.
	return item->string_value.get();
}
