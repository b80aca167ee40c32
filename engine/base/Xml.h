/* Xml: the engine's in-memory XML tree, with its text and binary file forms.
 *
 * An element owns its children. Text found between tags lives in unnamed
 * child elements; the data getters join it on demand and cache the result in
 * the element's own data. Getters set "used" marks so that printUnusedData can
 * report whatever in a file nothing read.
 *
 * Xml.cpp holds the document (structure, arguments, data, paths), XmlText.cpp
 * the text reader and writer with load and save, XmlBinary.cpp the "xml0" form.
 */

#ifndef __VELMORA_XML_H__
#define __VELMORA_XML_H__

#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"

class Stream;

/* The character data of an element, a String made only when an element has
 * some: most elements never do, and the smaller element fits a fixed block
 * of the allocator.
 */
class XmlRawData {
	public:
		XmlRawData() : text(nullptr) { }
		XmlRawData(const XmlRawData &r) : text(nullptr) { *this = r; }
		~XmlRawData() { delete text; }
		
		XmlRawData &operator=(const XmlRawData &r) {
			if(this == &r) return *this;
			if(r.size()) get_string() = *r.text;
			else clear();
			return *this;
		}
		XmlRawData &operator=(const char *s) {
			get_string() = s;
			return *this;
		}
		
		inline int size() const { return text ? text->size() : 0; }
		inline const char *get() const { return text ? text->get() : ""; }
		inline void clear() { if(text) text->clear(); }
		inline void append(const char *s,int len) { get_string().append(s,len); }
		
		inline operator const String&() const { return text ? *text : String::null; }
		String &get_string() {
			if(text == nullptr) text = new String();
			return *text;
		}
		
	private:
		String *text;
};

/*
 */
class Xml {
	public:
		
		struct Argument {
			Argument() : used(0) { }
			String name;
			String value;
			mutable unsigned char used;
		};
		
		// distinct strings of a subtree, in order of first appearance
		struct Tokens {
			Vector<String> names;
			Vector<String> arg_names;
			Vector<String> arg_values;
			// open-addressed positions (plus one) into each table, filled by
			// get_tokens, so that large trees are not searched linearly
			Vector<int> names_index;
			Vector<int> arg_names_index;
			Vector<int> arg_values_index;
		};
		
		// readers refuse deeper documents instead of running out of stack
		enum {
			MAX_DEPTH = 1024,
		};
		
		// elements come from the engine's allocator wherever they are made
		static void *operator new(size_t size);
		static void operator delete(void *ptr);
		
		Xml();
		Xml(const char *name,const char *args = nullptr);
		Xml(const Xml &src);
		~Xml();
		
		Xml &operator=(const Xml &src);
		
		int create(const char *name,const char *args = nullptr);
		void clear();
		void copy(const Xml &src);
		
		void setName(const char *name);
		const String &getName() const;
		
		// structure
		Xml *getParent() const { return parent; }
		Xml *addChild(Xml *child);
		Xml *addChild(const char *name,const char *args = nullptr);
		Xml *removeChild(Xml *child);
		Xml *removeChild(const char *path);
		
		int getNumChilds() const;
		Xml *getChild(int index);
		const Xml *getChild(int index) const;
		Xml *getChild(const char *name);
		const Xml *getChild(const char *name) const;
		int isChild(const char *name) const;
		
		Xml *find(const char *path);
		const Xml *find(const char *path) const;
		
		// arguments
		int getNumArgs() const;
		const String &getArgName(int index) const;
		const String &getArgValue(int index) const;
		
		int isArg(const char *name) const;
		const String &getArg(const char *name) const;
		int getBoolArg(const char *name) const;
		int getIntArg(const char *name) const;
		float getFloatArg(const char *name) const;
		
		int setArg(const char *name,const char *value);
		int setBoolArg(const char *name,int value);
		int setIntArg(const char *name,int value);
		int setFloatArg(const char *name,float value);
		
		int setIntArrayArg(const char *name,const Vector<int> &values);
		int setIntArrayArg(const char *name,const int *values,int count);
		int setFloatArrayArg(const char *name,const Vector<float> &values);
		int setFloatArrayArg(const char *name,const float *values,int count);
		int setStringArrayArg(const char *name,const Vector<String> &values);
		
		int getIntArrayArg(const char *name,int *values,int count) const;
		int getFloatArrayArg(const char *name,float *values,int count) const;
		int getIntArrayArg(const char *name,Vector<int> &values) const;
		int getFloatArrayArg(const char *name,Vector<float> &values) const;
		int getStringArrayArg(const char *name,Vector<String> &values) const;
		
		// data of this element
		const String &getData() const;
		int getBoolData() const;
		int getIntData() const;
		float getFloatData() const;
		
		int setData(const char *data);
		int setRawData(const char *data);
		int setBoolData(int value);
		int setIntData(int value);
		int setFloatData(float value);
		
		int setIntArrayData(const Vector<int> &values);
		int setIntArrayData(const int *values,int count);
		int setFloatArrayData(const Vector<float> &values);
		int setFloatArrayData(const float *values,int count);
		int setStringArrayData(const Vector<String> &values);
		
		int getIntArrayData(int *values,int count) const;
		int getFloatArrayData(float *values,int count) const;
		int getIntArrayData(Vector<int> &values) const;
		int getFloatArrayData(Vector<float> &values) const;
		int getStringArrayData(Vector<String> &values) const;
		
		// data at a path below this element
		const String &getData(const char *path) const;
		int getBoolData(const char *path) const;
		int getIntData(const char *path) const;
		float getFloatData(const char *path) const;
		int getIntArrayData(const char *path,int *values,int count) const;
		int getFloatArrayData(const char *path,float *values,int count) const;
		int getIntArrayData(const char *path,Vector<int> &values) const;
		int getFloatArrayData(const char *path,Vector<float> &values) const;
		int getStringArrayData(const char *path,Vector<String> &values) const;
		
		int setData(const char *path,const char *data);
		int setRawData(const char *path,const char *data);
		int setBoolData(const char *path,int value);
		int setIntData(const char *path,int value);
		int setFloatData(const char *path,float value);
		int setIntArrayData(const char *path,const Vector<int> &values);
		int setIntArrayData(const char *path,const int *values,int count);
		int setFloatArrayData(const char *path,const Vector<float> &values);
		int setFloatArrayData(const char *path,const float *values,int count);
		int setStringArrayData(const char *path,const Vector<String> &values);
		
		void printUnusedData(const char *file) const;
		
		// files: load recognises the binary form by its magic
		int load(const char *name);
		int save(const char *name,int binary = 0) const;
		
		void parse(const char *text);
		
		StringStack getFormattedSubTree(const char *path = nullptr) const;
		StringStack getSubTree(const char *path = nullptr) const;
		
		StringStack encode(const char *text) const;
		StringStack decode(const char *text) const;
		
		// internal steps, public for the binary form and the script library
		int get_num_named_childs() const;
		
		int skip_spaces(const char *text) const;
		int skip_token(const char *text) const;
		int skip_comments(const char *text) const;
		int read_string(const char *text,String &out) const;
		int read_element(const char *text,String &out) const;
		int read_args(const char *text,Vector<Argument> &args) const;
		int do_parse(const char *text,int depth = 0);
		
		void error(const char *format,...) const VELMORA_NORETURN;
		
		int get_formatted_sub_tree(String &out,int depth) const;
		int get_sub_tree(String &out) const;
		
		int get_tokens(Tokens &tokens) const;
		// any stream: save gathers the form in a Buffer and writes it at once
		int save_tokens(const Stream &stream,const Tokens &tokens) const;
		int save_tree(const Stream &stream,const Tokens &tokens) const;
		
		// the binary reader works on the file's bytes in memory
		struct BinaryReader;
		int load_tokens(BinaryReader &reader,Tokens &tokens) const;
		int load_tree(BinaryReader &reader,const Tokens &tokens,int depth = 0);
		int load_binary(const unsigned char *data,int size);
		
		enum {
			MAGIC = 0x306c6d78,
		};
		
		// the text writer's growing byte block
		struct Writer;
		
	private:
		
		void write_args(Writer &out) const;
		int write_text(Writer &out,int after_empty) const;
		void write_inline_childs(Writer &out) const;
		int has_text_childs() const;
		int write_formatted(Writer &out,int depth) const;
		int write_compact(Writer &out) const;
		
		int is_text() const { return name.size() == 0 && args.size() == 0 && childs.size() == 0; }
		const Argument *find_arg(const char *name) const;
		int set_data(const char *data,int raw,const char *func);
		
		// an element read into an arena, and one whose subtree may hold
		// storage outside its arena (or elements of another): a subtree
		// without the second mark goes with its arena, without a walk
		enum {
			ARENA_MADE = 1,
			CHANGED = 2,
		};
		int holds_arena(const Xml *p) const;
		void set_parent(Xml *p);
		void mark_changed() const;
		void take_childs(Vector<Xml*> &pending);
		void delete_childs();
		void copy_fields(const Xml &src);
		void print_unused_data(const char *file) const;
		// 1 when the tree holds more levels than that (text elements aside)
		int deeper_than(int levels) const;
		int check_document(const char *file) const;
		
		String name;
		Vector<Argument> args;
		mutable unsigned char data_used;
		mutable unsigned char flags;
		mutable String data;
		XmlRawData raw_data;
		Xml *parent;
		Vector<Xml*> childs;
};

#endif /* __VELMORA_XML_H__ */
