/* Xml: the binary form "xml0".
 *
 * Element names, argument names and argument values are stored once each in
 * three string tables; the tree refers to them by indices one, two or four
 * bytes wide, by the size of each table. Text and raw data are stored inline.
 *
 * The reader works on the file's bytes in memory and trusts nothing: every
 * count, index and length is checked against the tables and the bytes left,
 * and the nesting depth is bounded.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "base/XmlArena.h"

/******************************************************************************\
*
* String tables
*
\******************************************************************************/

namespace {

enum {
	MAX_COUNT = 65535,		// arguments and children of one element
};

inline int index_width(int count) {
	if(count < 256) return 1;
	if(count < 65536) return 2;
	return 4;
}

unsigned int hash_string(const String &s) {
	unsigned int h = 2166136261u;
	const unsigned char *p = (const unsigned char*)s.get();
	for(int i = 0; i < s.size(); i++) h = (h ^ p[i]) * 16777619u;
	return h;
}

// the index holds positions plus one; its size is a power of two
void rebuild_index(const Vector<String> &table,Vector<int> &index,int capacity) {
	index.clear();
	index.allocate(capacity);
	for(int i = 0; i < capacity; i++) index.append(0);
	unsigned int mask = (unsigned int)capacity - 1;
	for(int i = 0; i < table.size(); i++) {
		unsigned int h = hash_string(table[i]) & mask;
		while(index[(int)h]) h = (h + 1) & mask;
		index[(int)h] = i + 1;
	}
}

int find_token(const Vector<String> &table,const Vector<int> &index,const String &s) {
	if(index.size() == 0) {
		for(int i = 0; i < table.size(); i++) {
			if(table[i] == s) return i;
		}
		return -1;
	}
	unsigned int mask = (unsigned int)index.size() - 1;
	unsigned int h = hash_string(s) & mask;
	while(index[(int)h]) {
		int i = index[(int)h] - 1;
		if(table[i] == s) return i;
		h = (h + 1) & mask;
	}
	return -1;
}

void add_token(Vector<String> &table,Vector<int> &index,const String &s) {
	if(index.size() < 16) rebuild_index(table,index,16);
	if(find_token(table,index,s) != -1) return;
	table.append(s);
	if(table.size() * 2 > index.size()) {
		rebuild_index(table,index,index.size() * 2);
		return;
	}
	unsigned int mask = (unsigned int)index.size() - 1;
	unsigned int h = hash_string(s) & mask;
	while(index[(int)h]) h = (h + 1) & mask;
	index[(int)h] = table.size();
}

void write_index(const Stream &stream,int index,int width) {
	if(width == 1) stream.writeUChar((unsigned char)index);
	else if(width == 2) stream.writeUShort((unsigned short)index);
	else stream.writeInt(index);
}

} // namespace

/*
 */
/* Trees are walked in document order from a list, without a call per level:
 * a tree built in code may be deeper than any stack.
 */
int Xml::get_tokens(Tokens &tokens) const {
	Vector<const Xml*> pending;
	pending.append(this);
	while(pending.size()) {
		const Xml *xml = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		add_token(tokens.names,tokens.names_index,xml->name);
		for(int i = 0; i < xml->args.size(); i++) {
			add_token(tokens.arg_names,tokens.arg_names_index,xml->args[i].name);
			add_token(tokens.arg_values,tokens.arg_values_index,xml->args[i].value);
		}
		for(int i = xml->childs.size() - 1; i >= 0; i--) pending.append(xml->childs[i]);
	}
	return 1;
}

int Xml::save_tokens(const Stream &stream,const Tokens &tokens) const {
	const Vector<String> *tables[3] = { &tokens.names, &tokens.arg_names, &tokens.arg_values };
	for(int i = 0; i < 3; i++) {
		const Vector<String> &table = *tables[i];
		stream.writeInt(table.size());
		for(int j = 0; j < table.size(); j++) stream.writeString(table[j].get());
	}
	return 1;
}

/* Returns 0 for an element the 16-bit counts can't hold; the caller then
 * drops what was written.
 */
int Xml::save_tree(const Stream &stream,const Tokens &tokens) const {
	int names_width = index_width(tokens.names.size());
	int arg_names_width = index_width(tokens.arg_names.size());
	int arg_values_width = index_width(tokens.arg_values.size());
	// a record is followed by its children's: document order
	Vector<const Xml*> pending;
	pending.append(this);
	while(pending.size()) {
		const Xml *xml = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		const Vector<Argument> &args = xml->args;
		const Vector<Xml*> &childs = xml->childs;
		if(args.size() > MAX_COUNT || childs.size() > MAX_COUNT) {
			Log::error("Xml::save_tree(): \"%s\" node has %d arguments and %d childs, the binary form holds at most %d of each\n",xml->name.get(),args.size(),childs.size(),(int)MAX_COUNT);
			return 0;
		}
		write_index(stream,find_token(tokens.names,tokens.names_index,xml->name),names_width);
		stream.writeUShort((unsigned short)args.size());
		for(int i = 0; i < args.size(); i++) {
			write_index(stream,find_token(tokens.arg_names,tokens.arg_names_index,args[i].name),arg_names_width);
			write_index(stream,find_token(tokens.arg_values,tokens.arg_values_index,args[i].value),arg_values_width);
		}
		if(xml->data.size()) {
			stream.writeUChar(1);
			stream.writeString(xml->data.get());
		} else if(xml->raw_data.size()) {
			stream.writeUChar(2);
			stream.writeString(xml->raw_data.get());
		} else {
			stream.writeUChar(0);
		}
		stream.writeUShort((unsigned short)childs.size());
		for(int i = childs.size() - 1; i >= 0; i--) pending.append(childs[i]);
	}
	return 1;
}

/******************************************************************************\
*
* Reader
*
\******************************************************************************/

/* Little-endian values out of the file's bytes; every read is bounded by
 * what is left, and a failure throws through Xml::error.
 */
struct Xml::BinaryReader {
	const Xml *xml;
	const unsigned char *data;
	int size;
	int pos;
	// the elements below the outermost, their lists and texts
	XmlArena *arena;
	
	int left() const {
		return size - pos;
	}
	void need(int n) const {
		if(n < 0 || n > size - pos) xml->error("Xml::load(): binary xml is truncated at byte %d",pos);
	}
	int readInt() {
		need(4);
		int ret;
		memcpy(&ret,data + pos,4);
		pos += 4;
		return ret;
	}
	int readUShort() {
		need(2);
		unsigned short ret;
		memcpy(&ret,data + pos,2);
		pos += 2;
		return ret;
	}
	int readUChar() {
		need(1);
		return data[pos++];
	}
	int readIndex(int count,const char *table) {
		int width = index_width(count);
		int ret;
		if(width == 1) ret = readUChar();
		else if(width == 2) ret = readUShort();
		else ret = readInt();
		if(ret < 0 || ret >= count) xml->error("Xml::load_tree(): bad %s index %d of %d at byte %d",table,ret,count,pos - width);
		return ret;
	}
	// the length counts the terminator, which must be there
	void readTableString(String &out,const char *table) {
		int length = readInt();
		if(length < 1 || length > left()) xml->error("Xml::load_tokens(): bad %s string length %d at byte %d",table,length,pos - 4);
		if(data[pos + length - 1] != '\0') xml->error("Xml::load_tokens(): unterminated %s string at byte %d",table,pos);
		out = (const char*)(data + pos);
		pos += length;
	}
	// data is taken up to its first NUL; into the arena for an element of it
	void readData(String &out,XmlArena *in) {
		int length = readInt();
		if(length < 0 || length > left()) xml->error("Xml::load_tree(): bad data length %d at byte %d",length,pos - 4);
		const unsigned char *end = (const unsigned char*)memchr(data + pos,0,(size_t)length);
		int len = end ? (int)(end - (data + pos)) : length;
		if(in) {
			setText(in,out,(const char*)(data + pos),len);
		} else {
			out.clear();
			out.append((const char*)(data + pos),len);
		}
		pos += length;
	}
	// a text into a string of a new element of the arena: a short one in the
	// string's own bytes, a longer one in the arena
	static void setText(XmlArena *in,String &out,const char *s,int len) {
		if(len == 0) return;
		char *text = (len < XmlStringFields::INLINE_SIZE) ? XmlStringFields::inlineText(out) : in->allocateText(len);
		memcpy(text,s,(size_t)len);
		text[len] = '\0';
		if(len < XmlStringFields::INLINE_SIZE) XmlStringFields::useInline(out,len);
		else XmlStringFields::borrow(out,text,len);
	}
	static void setText(XmlArena *in,String &out,const String &s) {
		setText(in,out,s.get(),s.size());
	}
};

/*
 */
int Xml::load_tokens(BinaryReader &reader,Tokens &tokens) const {
	struct Table {
		Vector<String> *strings;
		const char *name;
	};
	Table tables[3] = {
		{ &tokens.names, "name" },
		{ &tokens.arg_names, "argument name" },
		{ &tokens.arg_values, "argument value" },
	};
	for(int i = 0; i < 3; i++) {
		Vector<String> &table = *tables[i].strings;
		int count = reader.readInt();
		// a string takes at least its length and its terminator
		if(count < 0 || count > reader.left() / 5) {
			error("Xml::load_tokens(): bad count %d of %s strings at byte %d",count,tables[i].name,reader.pos - 4);
		}
		table.clear();
		table.resize(count);
		for(int j = 0; j < count; j++) reader.readTableString(table[j],tables[i].name);
	}
	return 1;
}

/* As the text reader does, the elements below the outermost are made in one
 * arena with their names, arguments, child lists and texts; the outermost
 * element may be anywhere and keeps storage of its own.
 */
int Xml::load_tree(BinaryReader &reader,const Tokens &tokens,int depth) {
	XmlArena *arena = (depth > 0) ? reader.arena : nullptr;
	if(arena == nullptr) mark_changed();
	const String &element_name = tokens.names[reader.readIndex(tokens.names.size(),"name")];
	if(arena) BinaryReader::setText(arena,name,element_name);
	else name = element_name;
	// a nameless root would be a bare text that no text reader takes back
	if(depth == 0 && name.size() == 0) error("Xml::load_tree(): the root node has no name");
	
	int num_args = reader.readUShort();
	int arg_size = index_width(tokens.arg_names.size()) + index_width(tokens.arg_values.size());
	if(num_args * arg_size > reader.left()) error("Xml::load_tree(): bad count %d of arguments at byte %d",num_args,reader.pos - 2);
	if(arena) {
		if(num_args) {
			Argument *slots = (Argument*)arena->allocate(sizeof(Argument) * (size_t)num_args);
			for(int i = 0; i < num_args; i++) ::new(slots + i) Argument();
			XmlVectorFields<Argument>::borrow(args,slots,num_args,num_args);
			for(int i = 0; i < num_args; i++) {
				BinaryReader::setText(arena,slots[i].name,tokens.arg_names[reader.readIndex(tokens.arg_names.size(),"argument name")]);
				BinaryReader::setText(arena,slots[i].value,tokens.arg_values[reader.readIndex(tokens.arg_values.size(),"argument value")]);
			}
		}
	} else {
		xml_release_borrowed_args(args);
		args.clear();
		args.allocate(num_args);
		for(int i = 0; i < num_args; i++) {
			args.append(Argument());
			Argument &arg = args[args.size() - 1];
			arg.name = tokens.arg_names[reader.readIndex(tokens.arg_names.size(),"argument name")];
			arg.value = tokens.arg_values[reader.readIndex(tokens.arg_values.size(),"argument value")];
		}
	}
	
	int tag = reader.readUChar();
	if(tag == 1) {
		reader.readData(data,arena);
	} else if(tag == 2) {
		// character data keeps a string of its own
		mark_changed();
		reader.readData(raw_data.get_string(),nullptr);
	} else if(tag != 0) {
		error("Xml::load_tree(): bad data tag %d at byte %d",tag,reader.pos - 1);
	}
	
	int num_childs = reader.readUShort();
	// levels of elements are counted as the text reader counts them: a text
	// may stand inside the deepest element
	if(depth >= MAX_DEPTH && (name.size() || num_args || num_childs)) error("Xml::load_tree(): xml nesting is deeper than %d levels",(int)MAX_DEPTH);
	// a child record takes at least its name, two counts and a tag
	int child_size = index_width(tokens.names.size()) + 5;
	if(num_childs * child_size > reader.left()) error("Xml::load_tree(): bad count %d of childs at byte %d",num_childs,reader.pos - 2);
	if(num_childs == 0) return 1;
	if(arena) {
		Xml **list = (Xml**)arena->allocate(sizeof(Xml*) * (size_t)num_childs);
		XmlVectorFields<Xml*>::borrow(childs,list,0,num_childs);
	} else {
		childs.allocate(childs.size() + num_childs);
	}
	for(int i = 0; i < num_childs; i++) {
		// in the tree before it is read, so that a failure leaves it owned
		Xml *child = reader.arena->newElement();
		child->flags = ARENA_MADE;
		child->parent = this;
		// a new element holds its arena only below an element of another
		if(arena == nullptr && child->holds_arena(this)) XmlArena::owner(child)->ref();
		childs.append(child);
		child->load_tree(reader,tokens,depth + 1);
	}
	return 1;
}

/* Errors are thrown; load catches them and names the file.
 */
int Xml::load_binary(const unsigned char *bytes,int size) {
	BinaryReader reader;
	reader.xml = this;
	reader.data = bytes;
	reader.size = size;
	reader.pos = 0;
	// the reader holds the arena while it runs, a failure included
	struct ArenaScope {
		XmlArena *arena;
		ArenaScope() : arena(XmlArena::create()) { arena->ref(); }
		~ArenaScope() { arena->unref(); }
	} scope;
	reader.arena = scope.arena;
	if(reader.readInt() != MAGIC) error("Xml::load(): bad binary xml magic");
	Tokens tokens;
	load_tokens(reader,tokens);
	load_tree(reader,tokens,0);
	return 1;
}
