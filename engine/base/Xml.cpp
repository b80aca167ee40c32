/* Xml: the document. Structure, arguments, data, paths and the unused-data report.
 *
 * Sections: construction and structure; children and paths; arguments; array
 * texts; data; data at a path; unused data.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "base/Xml.h"
#include "base/XmlArena.h"

/******************************************************************************\
*
* Construction and structure
*
\******************************************************************************/

/*
 */
// sanitizer builds keep elements where the checker sees them
// an element and the word before it (its arena, or 0) take a block of the
// largest fixed class rather than a heap chunk
static_assert(sizeof(void*) != 8 || sizeof(Xml) + sizeof(XmlArena*) <= 128,"an element outgrew the fixed blocks");

void *Xml::operator new(size_t size) {
#ifdef VELMORA_SANITIZE
	char *ptr = (char*)::operator new(size + sizeof(XmlArena*));
#else
	char *ptr = (char*)Memory::allocate((unsigned int)(size + sizeof(XmlArena*)));
#endif
	ptr += sizeof(XmlArena*);
	XmlArena::owner(ptr) = nullptr;
	return ptr;
}

void Xml::operator delete(void *ptr) {
	if(ptr == nullptr) return;
	XmlArena *arena = XmlArena::owner(ptr);
	if(arena) {
		arena->unref();
		return;
	}
#ifdef VELMORA_SANITIZE
	::operator delete((char*)ptr - sizeof(XmlArena*));
#else
	Memory::deallocate((char*)ptr - sizeof(XmlArena*));
#endif
}

/*
 */
Xml::Xml() : data_used(0), flags(0), parent(nullptr) {
	
}

Xml::Xml(const char *name,const char *args) : data_used(0), flags(0), parent(nullptr) {
	create(name,args);
}

Xml::Xml(const Xml &src) : data_used(0), flags(0), parent(nullptr) {
	copy(src);
}

Xml::~Xml() {
	// clear() without emptying what is destroyed anyway
	if(parent) {
		parent->data.clear();
		parent->removeChild(this);
		if(parent) set_parent(nullptr);
	}
	delete_childs();
	xml_release_borrowed_args(args);
	args.destroy();
	childs.destroy();
}

/* An arena element holds its arena when no element of the same arena is
 * its parent: a tree read in one piece takes one reference per top element.
 */
int Xml::holds_arena(const Xml *p) const {
	if((flags & ARENA_MADE) == 0) return 0;
	if(p == nullptr || (p->flags & ARENA_MADE) == 0) return 1;
	return XmlArena::owner((void*)p) != XmlArena::owner((void*)this);
}

void Xml::set_parent(Xml *p) {
	if((flags & ARENA_MADE) == 0) {
		parent = p;
		return;
	}
	int before = holds_arena(parent);
	int after = holds_arena(p);
	// taken before it is let go: the arena never drops to no owner on the way
	if(after && before == 0) XmlArena::owner(this)->ref();
	parent = p;
	if(before && after == 0) XmlArena::owner(this)->unref();
}

// the mark goes up to the first element that has it already
void Xml::mark_changed() const {
	for(Xml *xml = const_cast<Xml*>(this); xml && (xml->flags & CHANGED) == 0; xml = xml->parent) {
		xml->flags |= CHANGED;
	}
}

/* Empties the child list: the children to delete go to pending, detached,
 * so that none calls back into this list.
 */
void Xml::take_childs(Vector<Xml*> &pending) {
	for(int i = 0; i < childs.size(); i++) {
		Xml *child = childs[i];
		// nothing of an unchanged arena subtree lies outside its arena
		if((child->flags & (ARENA_MADE | CHANGED)) == ARENA_MADE) {
			if(child->holds_arena(this)) XmlArena::owner(child)->unref();
			continue;
		}
		child->set_parent(nullptr);
		pending.append(child);
	}
	childs.clear();
}

/* A tree built in code may be deeper than any stack: each element is
 * deleted once its children are taken out, from one loop.
 */
void Xml::delete_childs() {
	if(childs.size() == 0) return;
	Vector<Xml*> pending;
	take_childs(pending);
	while(pending.size()) {
		Xml *xml = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		xml->take_childs(pending);
		delete xml;
	}
}

/*
 */
Xml &Xml::operator=(const Xml &src) {
	if(this == &src) return *this;
	clear();
	copy(src);
	return *this;
}

/*
 */
int Xml::create(const char *n,const char *a) {
	mark_changed();
	xml_release_borrowed_args(args);
	args.clear();
	name = n;
	if(a == nullptr) return 0;
	// a bad argument text leaves the arguments read before it
	try {
		return read_args(a,args);
	} catch(const char *msg) {
		Log::error("%s\n",msg);
	}
	return 0;
}

/*
 */
void Xml::clear() {
	name.clear();
	xml_release_borrowed_args(args);
	args.clear();
	data.clear();
	raw_data.clear();
	if(parent) {
		parent->data.clear();
		parent->removeChild(this);
	}
	delete_childs();
	childs.clear();
}

/*
 */
void Xml::copy(const Xml &src) {
	// a source that holds this element would grow while it is copied: it is
	// copied as it stands first
	for(const Xml *xml = this; xml; xml = xml->parent) {
		if(xml == &src) {
			Xml before(src);
			copy(before);
			return;
		}
	}
	copy_fields(src);
	// level by level from a list, so that a tree of any depth is copied
	struct Pending {
		const Xml *src;
		Xml *dest;
	};
	Vector<Pending> pending;
	Pending top = { &src, this };
	pending.append(top);
	while(pending.size()) {
		Pending p = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		for(int i = 0; i < p.src->childs.size(); i++) {
			const Xml *child = p.src->childs[i];
			Xml *copy = new Xml();
			copy->copy_fields(*child);
			p.dest->addChild(copy);
			Pending next = { child, copy };
			if(child->childs.size()) pending.append(next);
		}
	}
}

// the element without its children
void Xml::copy_fields(const Xml &src) {
	mark_changed();
	name = src.name;
	xml_own_args(args);
	// the arguments are the source's, not added to the element's own
	if(&src != this) {
		args.clear();
		for(int i = 0; i < src.args.size(); i++) args.append(src.args[i]);
	}
	data = src.data;
	raw_data = src.raw_data;
}

/*
 */
void Xml::setName(const char *n) {
	mark_changed();
	name = n;
}

const String &Xml::getName() const {
	return name;
}

/******************************************************************************\
*
* Children and paths
*
\******************************************************************************/

/*
 */
Xml *Xml::addChild(Xml *child) {
	if(child == nullptr) return nullptr;
	// an element has one owner: taking it from another must not leave it in two lists
	if(child->parent) child->parent->removeChild(child);
	child->set_parent(this);
	mark_changed();
	childs.append(child);
	return child;
}

Xml *Xml::addChild(const char *n,const char *a) {
	return addChild(new Xml(n,a));
}

/*
 */
Xml *Xml::removeChild(Xml *child) {
	if(child == nullptr) return nullptr;
	// a child anywhere below: its parent holds it, found by going up
	Xml *owner = child->parent;
	const Xml *xml = owner;
	while(xml && xml != this) xml = xml->parent;
	if(xml == nullptr) return nullptr;
	for(int i = 0; i < owner->childs.size(); i++) {
		if(owner->childs[i] == child) {
			child->set_parent(nullptr);
			owner->childs.remove(i,1);
			return child;
		}
	}
	return nullptr;
}

Xml *Xml::removeChild(const char *path) {
	Xml *child = find(path);
	if(child == nullptr) {
		Log::error("Xml::removeChild(): can't find \"%s\" xml path\n",path ? path : "");
		return nullptr;
	}
	return removeChild(child);
}

/*
 */
int Xml::getNumChilds() const {
	return childs.size();
}

Xml *Xml::getChild(int index) {
	return const_cast<Xml*>(static_cast<const Xml*>(this)->getChild(index));
}

const Xml *Xml::getChild(int index) const {
	// scripts reach this with numbers of their own
	if(index < 0 || index >= childs.size()) {
		Log::error("Xml::getChild(): bad child number %d\n",index);
		return nullptr;
	}
	return childs[index];
}

Xml *Xml::getChild(const char *n) {
	return const_cast<Xml*>(static_cast<const Xml*>(this)->getChild(n));
}

const Xml *Xml::getChild(const char *n) const {
	if(n) {
		for(int i = 0; i < childs.size(); i++) {
			if(childs[i]->name == n) return childs[i];
		}
	}
	Log::error("Xml::getChild(): can't find \"%s\" child\n",n ? n : "");
	return nullptr;
}

int Xml::isChild(const char *n) const {
	if(n == nullptr) return 0;
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i]->name == n) return 1;
	}
	return 0;
}

/*
 */
int Xml::get_num_named_childs() const {
	int ret = 0;
	Vector<const Xml*> pending;
	pending.append(this);
	while(pending.size()) {
		const Xml *xml = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		for(int i = 0; i < xml->childs.size(); i++) {
			const Xml *child = xml->childs[i];
			if(child->is_text() == 0) ret++;
			if(child->childs.size()) pending.append(child);
		}
	}
	return ret;
}

/* Levels counted from this element, as the readers count them; from a
 * list, without a call per level.
 */
int Xml::deeper_than(int levels) const {
	struct Pending {
		const Xml *xml;
		int level;
	};
	Vector<Pending> pending;
	Pending top = { this, 1 };
	pending.append(top);
	while(pending.size()) {
		Pending p = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		if(p.level > levels) return 1;
		for(int i = 0; i < p.xml->childs.size(); i++) {
			Pending next = { p.xml->childs[i], p.level + 1 };
			if(next.xml->is_text() == 0) pending.append(next);
		}
	}
	return 0;
}

/* A path is read once into its first segment and the rest; an anchored
 * segment is tried on the children only, a free one at any depth.
 */
namespace {

struct XmlPathSegment {
	StringStack name;
	Vector<Xml::Argument> args;
	const char *rest;
	int anchored;
};

const Xml *find_segment(const Xml *xml,const XmlPathSegment &segment) {
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *child = xml->getChild(i);
		if(String::match(segment.name.get(),child->getName().get()) == 0) continue;
		int ok = 1;
		for(int j = 0; j < segment.args.size() && ok; j++) {
			const Xml::Argument &arg = segment.args[j];
			if(child->isArg(arg.name.get()) == 0 || child->getArg(arg.name.get()) != arg.value) ok = 0;
		}
		if(ok == 0) continue;
		const Xml *ret = (segment.rest[0] == '\0') ? child : child->find(segment.rest);
		if(ret) return ret;
	}
	if(segment.anchored) return nullptr;
	for(int i = 0; i < xml->getNumChilds(); i++) {
		const Xml *ret = find_segment(xml->getChild(i),segment);
		if(ret) return ret;
	}
	return nullptr;
}

} // namespace

Xml *Xml::find(const char *path) {
	return const_cast<Xml*>(static_cast<const Xml*>(this)->find(path));
}

const Xml *Xml::find(const char *path) const {
	if(path == nullptr) return nullptr;
	if(path[0] == '\0') return this;
	XmlPathSegment segment;
	const char *s = path;
	segment.anchored = 0;
	if(*s == '/') {
		segment.anchored = 1;
		s++;
	}
	try {
		StringStack word;
		s += read_string(s,word);
		segment.name = decode(word.get());
		if(*s != '\0' && *s != '/') s += read_args(s,segment.args);
	} catch(const char *msg) {
		Log::error("%s\n",msg);
		return nullptr;
	}
	segment.rest = strchr(s,'/');
	if(segment.rest == nullptr) segment.rest = "";
	return find_segment(this,segment);
}

/******************************************************************************\
*
* Arguments
*
\******************************************************************************/

/*
 */
const Xml::Argument *Xml::find_arg(const char *n) const {
	if(n == nullptr) return nullptr;
	// the first letter rules out most names without a call
	for(int i = 0; i < args.size(); i++) {
		const char *name = args[i].name.get();
		if(name[0] == n[0] && strcmp(name,n) == 0) return &args[i];
	}
	return nullptr;
}

/*
 */
int Xml::getNumArgs() const {
	return args.size();
}

const String &Xml::getArgName(int index) const {
	if(index < 0 || index >= args.size()) {
		Log::error("Xml::getArgName(): bad argument number %d\n",index);
		return String::null;
	}
	return args[index].name;
}

const String &Xml::getArgValue(int index) const {
	if(index < 0 || index >= args.size()) {
		Log::error("Xml::getArgValue(): bad argument number %d\n",index);
		return String::null;
	}
	args[index].used = 1;
	return args[index].value;
}

/*
 */
int Xml::isArg(const char *n) const {
	return (find_arg(n) != nullptr);
}

const String &Xml::getArg(const char *n) const {
	const Argument *arg = find_arg(n);
	if(arg == nullptr) {
		Log::error("Xml::getArg(): can't find \"%s\" argument\n",n ? n : "");
		return String::null;
	}
	arg->used = 1;
	return arg->value;
}

static int xml_bool_value(const String &value,int &ret) {
	if(value == "1" || value == "true" || value == "TRUE") {
		ret = 1;
		return 1;
	}
	ret = 0;
	return (value == "0" || value == "false" || value == "FALSE");
}

int Xml::getBoolArg(const char *n) const {
	const String &value = getArg(n);
	int ret = 0;
	if(xml_bool_value(value,ret) == 0) {
		Log::error("Xml::getBoolArg(): unknown bool value \"%s\" in \"%s\" node\n",value.get(),name.get());
	}
	return ret;
}

int Xml::getIntArg(const char *n) const {
	return String::atoi(getArg(n).get());
}

float Xml::getFloatArg(const char *n) const {
	return String::atof(getArg(n).get());
}

/*
 */
int Xml::setArg(const char *n,const char *value) {
	if(n == nullptr) return 0;
	mark_changed();
	xml_own_args(args);
	for(int i = 0; i < args.size(); i++) {
		if(args[i].name == n) {
			args[i].value = value;
			args[i].used = 0;
			return 1;
		}
	}
	Argument arg;
	arg.name = n;
	arg.value = value;
	args.append(arg);
	return 1;
}

int Xml::setBoolArg(const char *n,int value) {
	return setArg(n,value ? "1" : "0");
}

int Xml::setIntArg(const char *n,int value) {
	return setArg(n,String::format("%d",value).get());
}

int Xml::setFloatArg(const char *n,float value) {
	return setArg(n,String::format("%g",(double)value).get());
}

/******************************************************************************\
*
* Array texts
*
\******************************************************************************/

namespace {

// the texts of the array setters
void array_text(String &out,const int *values,int count) {
	for(int i = 0; i < count; i++) out += String::format(i ? " %d" : "%d",values[i]);
}

void array_text(String &out,const float *values,int count) {
	for(int i = 0; i < count; i++) out += String::format(i ? " %g" : "%g",(double)values[i]);
}

/* Fixed-count readers: exactly count elements, or an error naming the caller.
 */
template <class T,class Convert> int read_array(const Xml *xml,const char *text,T *values,int count,const char *func,Convert convert) {
	StringStack element;
	const char *s = text ? text : "";
	for(int i = 0; i < count; i++) {
		if(*s == '\0') {
			Log::error("%s: can't read %d array element\n",func,i);
			return 0;
		}
		s += xml->read_element(s,element);
		values[i] = convert(element.get());
	}
	if(*s != '\0') {
		Log::error("%s: too many array elements\n",func);
		return 0;
	}
	return 1;
}

template <class T,class Convert> int read_array(const Xml *xml,const char *text,Vector<T> &values,Convert convert) {
	StringStack element;
	const char *s = text ? text : "";
	values.clear();
	while(*s != '\0') {
		s += xml->read_element(s,element);
		values.append(convert(element.get()));
	}
	return (values.size() > 0);
}

int to_int(const char *s) { return String::atoi(s); }
float to_float(const char *s) { return String::atof(s); }

} // namespace

/*
 */
int Xml::setIntArrayArg(const char *n,const Vector<int> &values) {
	return setIntArrayArg(n,values.get(),values.size());
}

int Xml::setIntArrayArg(const char *n,const int *values,int count) {
	String text;
	array_text(text,values,count);
	return setArg(n,text.get());
}

int Xml::setFloatArrayArg(const char *n,const Vector<float> &values) {
	return setFloatArrayArg(n,values.get(),values.size());
}

int Xml::setFloatArrayArg(const char *n,const float *values,int count) {
	String text;
	array_text(text,values,count);
	return setArg(n,text.get());
}

int Xml::setStringArrayArg(const char *n,const Vector<String> &values) {
	String text;
	for(int i = 0; i < values.size(); i++) {
		if(i) text += ',';
		text += encode(values[i].get());
	}
	return setArg(n,text.get());
}

/*
 */
int Xml::getIntArrayArg(const char *n,int *values,int count) const {
	return read_array(this,getArg(n).get(),values,count,"Xml::getIntArrayArg()",to_int);
}

int Xml::getFloatArrayArg(const char *n,float *values,int count) const {
	return read_array(this,getArg(n).get(),values,count,"Xml::getFloatArrayArg()",to_float);
}

int Xml::getIntArrayArg(const char *n,Vector<int> &values) const {
	return read_array(this,getArg(n).get(),values,to_int);
}

int Xml::getFloatArrayArg(const char *n,Vector<float> &values) const {
	return read_array(this,getArg(n).get(),values,to_float);
}

int Xml::getStringArrayArg(const char *n,Vector<String> &values) const {
	return read_array(this,getArg(n).get(),values,[this](const char *s) { return String(decode(s)); });
}

/******************************************************************************\
*
* Data
*
\******************************************************************************/

/*
 */
const String &Xml::getData() const {
	data_used = 1;
	if(data.size()) return data;
	if(raw_data.size()) return raw_data;
	// the joined text of the children stays in data as a cache
	for(int i = 0; i < childs.size(); i++) {
		const Xml *child = childs[i];
		if(child->data.size()) {
			child->data_used = 1;
			data += child->data;
		} else if(child->raw_data.size()) {
			child->data_used = 1;
			data += child->raw_data;
		}
	}
	if(XmlStringFields::isDynamic(data)) mark_changed();
	return data;
}

int Xml::getBoolData() const {
	const String &value = getData();
	int ret = 0;
	if(xml_bool_value(value,ret) == 0) {
		Log::error("Xml::getBoolData(): unknown bool value \"%s\" in \"%s\" node\n",value.get(),name.get());
	}
	return ret;
}

int Xml::getIntData() const {
	return String::atoi(getData().get());
}

float Xml::getFloatData() const {
	return String::atof(getData().get());
}

/* Text of an element read from a file lives in its first unnamed child; an
 * element with named children only has no place for it.
 */
int Xml::set_data(const char *text,int raw,const char *func) {
	Xml *xml = this;
	while(xml->childs.size()) {
		Xml *text_child = nullptr;
		for(int i = 0; i < xml->childs.size(); i++) {
			if(xml->childs[i]->name.size() == 0) {
				text_child = xml->childs[i];
				break;
			}
		}
		if(text_child == nullptr) {
			Log::error("%s: can't set data to the node with %d childs\n",func,xml->childs.size());
			return 0;
		}
		xml = text_child;
	}
	if(xml->parent) {
		xml->parent->data.clear();
		xml->parent->raw_data.clear();
	}
	xml->mark_changed();
	if(raw) {
		xml->data.clear();
		xml->raw_data = text;
	} else {
		xml->data = text;
		xml->raw_data.clear();
	}
	return 1;
}

int Xml::setData(const char *text) {
	return set_data(text,0,"Xml::setData()");
}

int Xml::setRawData(const char *text) {
	if(text && strstr(text,"]]>")) {
		Log::error("Xml::setRawData(): raw data can't contain \"]]>\"\n");
		return 0;
	}
	return set_data(text,1,"Xml::setRawData()");
}

int Xml::setBoolData(int value) {
	return setData(value ? "1" : "0");
}

int Xml::setIntData(int value) {
	return setData(String::format("%d",value).get());
}

int Xml::setFloatData(float value) {
	return setData(String::format("%g",(double)value).get());
}

/*
 */
int Xml::setIntArrayData(const Vector<int> &values) {
	return setIntArrayData(values.get(),values.size());
}

int Xml::setIntArrayData(const int *values,int count) {
	String text;
	array_text(text,values,count);
	return setData(text.get());
}

int Xml::setFloatArrayData(const Vector<float> &values) {
	return setFloatArrayData(values.get(),values.size());
}

int Xml::setFloatArrayData(const float *values,int count) {
	String text;
	array_text(text,values,count);
	return setData(text.get());
}

int Xml::setStringArrayData(const Vector<String> &values) {
	String text;
	for(int i = 0; i < values.size(); i++) {
		if(i) text += ',';
		text += encode(values[i].get());
	}
	return setData(text.get());
}

/*
 */
int Xml::getIntArrayData(int *values,int count) const {
	return read_array(this,getData().get(),values,count,"Xml::getIntArrayData()",to_int);
}

int Xml::getFloatArrayData(float *values,int count) const {
	return read_array(this,getData().get(),values,count,"Xml::getFloatArrayData()",to_float);
}

int Xml::getIntArrayData(Vector<int> &values) const {
	return read_array(this,getData().get(),values,to_int);
}

int Xml::getFloatArrayData(Vector<float> &values) const {
	return read_array(this,getData().get(),values,to_float);
}

int Xml::getStringArrayData(Vector<String> &values) const {
	return read_array(this,getData().get(),values,[this](const char *s) { return String(decode(s)); });
}

/******************************************************************************\
*
* Data at a path
*
\******************************************************************************/

#define XML_FIND(FUNC,FAIL) \
	const Xml *xml = find(path); \
	if(xml == nullptr) { \
		Log::error("Xml::" FUNC "(): can't find \"%s\" path\n",path ? path : ""); \
		return FAIL; \
	}

#define XML_FIND_MUTABLE(FUNC,FAIL) \
	Xml *xml = find(path); \
	if(xml == nullptr) { \
		Log::error("Xml::" FUNC "(): can't find \"%s\" path\n",path ? path : ""); \
		return FAIL; \
	}

const String &Xml::getData(const char *path) const {
	XML_FIND("getData",String::null)
	return xml->getData();
}

int Xml::getBoolData(const char *path) const {
	XML_FIND("getBoolData",0)
	return xml->getBoolData();
}

int Xml::getIntData(const char *path) const {
	XML_FIND("getIntData",0)
	return xml->getIntData();
}

float Xml::getFloatData(const char *path) const {
	XML_FIND("getFloatData",0.0f)
	return xml->getFloatData();
}

int Xml::getIntArrayData(const char *path,int *values,int count) const {
	XML_FIND("getIntArrayData",0)
	return xml->getIntArrayData(values,count);
}

int Xml::getFloatArrayData(const char *path,float *values,int count) const {
	XML_FIND("getFloatArrayData",0)
	return xml->getFloatArrayData(values,count);
}

int Xml::getIntArrayData(const char *path,Vector<int> &values) const {
	XML_FIND("getIntArrayData",0)
	return xml->getIntArrayData(values);
}

int Xml::getFloatArrayData(const char *path,Vector<float> &values) const {
	XML_FIND("getFloatArrayData",0)
	return xml->getFloatArrayData(values);
}

int Xml::getStringArrayData(const char *path,Vector<String> &values) const {
	XML_FIND("getStringArrayData",0)
	return xml->getStringArrayData(values);
}

/*
 */
int Xml::setData(const char *path,const char *text) {
	XML_FIND_MUTABLE("setData",0)
	return xml->setData(text);
}

int Xml::setRawData(const char *path,const char *text) {
	XML_FIND_MUTABLE("setRawData",0)
	return xml->setRawData(text);
}

int Xml::setBoolData(const char *path,int value) {
	XML_FIND_MUTABLE("setBoolData",0)
	return xml->setBoolData(value);
}

int Xml::setIntData(const char *path,int value) {
	XML_FIND_MUTABLE("setIntData",0)
	return xml->setIntData(value);
}

int Xml::setFloatData(const char *path,float value) {
	XML_FIND_MUTABLE("setFloatData",0)
	return xml->setFloatData(value);
}

int Xml::setIntArrayData(const char *path,const Vector<int> &values) {
	XML_FIND_MUTABLE("setIntArrayData",0)
	return xml->setIntArrayData(values);
}

int Xml::setIntArrayData(const char *path,const int *values,int count) {
	XML_FIND_MUTABLE("setIntArrayData",0)
	return xml->setIntArrayData(values,count);
}

int Xml::setFloatArrayData(const char *path,const Vector<float> &values) {
	XML_FIND_MUTABLE("setFloatArrayData",0)
	return xml->setFloatArrayData(values);
}

int Xml::setFloatArrayData(const char *path,const float *values,int count) {
	XML_FIND_MUTABLE("setFloatArrayData",0)
	return xml->setFloatArrayData(values,count);
}

int Xml::setStringArrayData(const char *path,const Vector<String> &values) {
	XML_FIND_MUTABLE("setStringArrayData",0)
	return xml->setStringArrayData(values);
}

#undef XML_FIND
#undef XML_FIND_MUTABLE

/******************************************************************************\
*
* Unused data
*
\******************************************************************************/

static int xml_has_text(const String &s) {
	for(int i = 0; i < s.size(); i++) {
		char c = s[i];
		if(c != ' ' && c != '\t' && c != '\n' && c != '\r') return 1;
	}
	return 0;
}

void Xml::printUnusedData(const char *file) const {
	if(file == nullptr) file = "";
	// in document order, from a list
	Vector<const Xml*> pending;
	pending.append(this);
	while(pending.size()) {
		const Xml *xml = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		xml->print_unused_data(file);
		for(int i = xml->childs.size() - 1; i >= 0; i--) pending.append(xml->childs[i]);
	}
}

void Xml::print_unused_data(const char *file) const {
	for(int i = 0; i < args.size(); i++) {
		const Argument &arg = args[i];
		if(arg.used) continue;
		if(arg.value.size()) {
			Log::warning("Xml::printUnusedData(): unused argument \"%s=%s\" in \"%s\" node in \"%s\" file\n",arg.name.get(),arg.value.get(),name.get(),file);
		} else {
			Log::warning("Xml::printUnusedData(): unused argument \"%s\" in \"%s\" node in \"%s\" file\n",arg.name.get(),name.get(),file);
		}
	}
	if(data_used == 0) {
		const char *node = parent ? parent->name.get() : name.get();
		if(xml_has_text(data)) {
			Log::warning("Xml::printUnusedData(): unused data \"%s\" in \"%s\" node in \"%s\" file\n",data.get(),node,file);
		}
		if(xml_has_text(raw_data)) {
			Log::warning("Xml::printUnusedData(): unused raw data \"%s\" in %s node in \"%s\" file\n",raw_data.get(),node,file);
		}
	}
}
