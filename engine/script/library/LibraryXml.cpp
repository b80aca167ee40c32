/* The script class "Xml": a node of an XML document.
 *
 * Nodes from "find", "addChild" and "getChild" stay their document's. Before
 * a document deletes nodes (clear, load, or the document itself going away)
 * every value referring to them is made null, so a script that kept a child
 * sees a script error instead of freed memory. A child that clear or load
 * detaches from its parent would belong to nobody: the interpreter takes it
 * and deletes it with its last reference.
 */

#include "base/VectorStack.h"
#include "base/Xml.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternClass.h"
#include "script/library/Builtins.h"
#include "script/library/LibraryClasses.h"

namespace {

/*
 */
// from a list: a document built by a script may be deeper than any stack
void forget_descendants(Xml *xml) {
	VectorStack<Xml*,64> pending;
	pending.append(xml);
	while(pending.size()) {
		Xml *parent = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		for(int i = 0; i < parent->getNumChilds(); i++) {
			Xml *child = parent->getChild(i);
			Interpreter::removeExternObject(child);
			if(child->getNumChilds()) pending.append(child);
		}
	}
}

/* Called after an operation that may have detached a child node from its
 * parent.
 */
void adopt_detached(Xml *xml,Xml *parent) {
	if(parent == nullptr || xml->getParent() != nullptr) return;
	Interpreter *interpreter = Interpreter::get();
	int id = (interpreter) ? interpreter->findExternClass(TypeInfo(typeid(Xml*))) : -1;
	if(id == -1) return;
	ExternClassBase *binding = interpreter->getExternClass(id);
	if(binding->find_constructed_object(xml) != -1) return;
	binding->manage_constructed_object(binding->add_constructed_object(xml));
}

/*
 */
class ExternClassXml : public ExternClass<Xml> {
		
	public:
		
		ExternClassBase *clone() const override;
		
	protected:
		
		void delete_object(void *object) override {
			Xml *xml = static_cast<Xml*>(object);
			forget_descendants(xml);
			delete xml;
		}
};

/******************************************************************************\
*
* Members
*
\******************************************************************************/

/*
 */
// parsing adds to the node and deletes nothing, so kept children stay valid
void xml_parse(Xml *xml,const char *text) {
	xml->parse((text) ? text : "");
}

int xml_load(Xml *xml,const char *name) {
	Xml *parent = xml->getParent();
	forget_descendants(xml);
	int ret = xml->load(name);
	adopt_detached(xml,parent);
	return ret;
}

void xml_clear(Xml *xml) {
	Xml *parent = xml->getParent();
	forget_descendants(xml);
	xml->clear();
	adopt_detached(xml,parent);
}

/* The removed node now belongs to the value, and through it to the interpreter.
 */
Variable xml_remove_child(Xml *xml,Xml *node) {
	Variable ret;
	if(node == nullptr || xml->removeChild(node) == nullptr) return ret;
	ret.setExternClassObject(TypeInfo(typeid(Xml*)),node,1,1);
	return ret;
}

/*
 */
Xml *xml_get_child(Xml *xml,const Variable &value) {
	if(value.getType() == VARIABLE_INT) {
		int num = value.getInt();
		if(num < 0 || num >= xml->getNumChilds()) Interpreter::error("Xml::getChild(): bad child number\n");
		return xml->getChild(num);
	}
	if(value.getType() == VARIABLE_STRING) {
		return xml->getChild(value.getString());
	}
	Interpreter::error("Xml::getChild(): unknown type of argument (%s)\n",value.getTypeName().get());
}

/* Vectors, quaternions and matrices as float lists; components that the
 * text lacks keep their start value.
 */
int xml_set_vec3_data(Xml *xml,const vec3 &v) { return xml->setFloatArrayData(v.v,3); }
int xml_set_vec4_data(Xml *xml,const vec4 &v) { return xml->setFloatArrayData(v.v,4); }
int xml_set_mat4_data(Xml *xml,const mat4 &m) { return xml->setFloatArrayData(m.mat,16); }
int xml_set_quat_data(Xml *xml,const quat &q) { return xml->setFloatArrayData(q.q,4); }

vec3 xml_get_vec3_data(Xml *xml) {
	vec3 ret(0.0f,0.0f,0.0f);
	xml->getFloatArrayData(ret.v,3);
	return ret;
}
vec4 xml_get_vec4_data(Xml *xml) {
	vec4 ret(0.0f,0.0f,0.0f,1.0f);
	xml->getFloatArrayData(ret.v,4);
	return ret;
}
mat4 xml_get_mat4_data(Xml *xml) {
	mat4 ret = mat4_identity;
	xml->getFloatArrayData(ret.mat,16);
	return ret;
}
quat xml_get_quat_data(Xml *xml) {
	quat ret;
	ret.x = 0.0f; ret.y = 0.0f; ret.z = 0.0f; ret.w = 1.0f;
	xml->getFloatArrayData(ret.q,4);
	return ret;
}

int xml_set_vec3_arg(Xml *xml,const char *name,const vec3 &v) { return xml->setFloatArrayArg(name,v.v,3); }
int xml_set_vec4_arg(Xml *xml,const char *name,const vec4 &v) { return xml->setFloatArrayArg(name,v.v,4); }
int xml_set_mat4_arg(Xml *xml,const char *name,const mat4 &m) { return xml->setFloatArrayArg(name,m.mat,16); }
int xml_set_quat_arg(Xml *xml,const char *name,const quat &q) { return xml->setFloatArrayArg(name,q.q,4); }

vec3 xml_get_vec3_arg(Xml *xml,const char *name) {
	vec3 ret(0.0f,0.0f,0.0f);
	xml->getFloatArrayArg(name,ret.v,3);
	return ret;
}
vec4 xml_get_vec4_arg(Xml *xml,const char *name) {
	vec4 ret(0.0f,0.0f,0.0f,1.0f);
	xml->getFloatArrayArg(name,ret.v,4);
	return ret;
}
mat4 xml_get_mat4_arg(Xml *xml,const char *name) {
	mat4 ret = mat4_identity;
	xml->getFloatArrayArg(name,ret.mat,16);
	return ret;
}
quat xml_get_quat_arg(Xml *xml,const char *name) {
	quat ret;
	ret.x = 0.0f; ret.y = 0.0f; ret.z = 0.0f; ret.w = 1.0f;
	xml->getFloatArrayArg(name,ret.q,4);
	return ret;
}

/* Script arrays as lists. An empty list is written as an empty text: the
 * setters would format an element that is not there.
 */
template <class T> struct ArrayType;
template <> struct ArrayType<int> {
	static int get(const Variable &v) { return v.getIntSafe(); }
	static void set(Variable &v,int value) { v.setInt(value); }
};
template <> struct ArrayType<float> {
	static float get(const Variable &v) { return v.getFloatSafe(); }
	static void set(Variable &v,float value) { v.setFloat(value); }
};
template <> struct ArrayType<String> {
	static String get(const Variable &v) { return String(v.getStringSafe()); }
	static void set(Variable &v,const String &value) { v.setString(value); }
};

template <class T> void array_to_list(const Variable &array,VectorStack<T,128> &list,const char *func) {
	Vector<Variable> &values = InterpreterLibraryArray(array,func);
	for(int i = 0; i < values.size(); i++) list.append(ArrayType<T>::get(values[i]));
}

template <class T> void list_to_array(const Vector<T> &list,const Variable &array,const char *func) {
	Vector<Variable> &values = InterpreterLibraryArray(array,func);
	values.resize(list.size());
	for(int i = 0; i < list.size(); i++) ArrayType<T>::set(values[i],list[i]);
}

int xml_set_int_array_data(Xml *xml,const Variable &array) {
	VectorStack<int,128> list;
	array_to_list(array,list,"Xml::setIntArrayData");
	if(list.size() == 0) return xml->setData("");
	return xml->setIntArrayData(list);
}
int xml_set_float_array_data(Xml *xml,const Variable &array) {
	VectorStack<float,128> list;
	array_to_list(array,list,"Xml::setFloatArrayData");
	if(list.size() == 0) return xml->setData("");
	return xml->setFloatArrayData(list);
}
int xml_set_string_array_data(Xml *xml,const Variable &array) {
	VectorStack<String,128> list;
	array_to_list(array,list,"Xml::setStringArrayData");
	return xml->setStringArrayData(list);
}
int xml_get_int_array_data(Xml *xml,const Variable &array) {
	VectorStack<int,128> list;
	int ret = xml->getIntArrayData(list);
	list_to_array<int>(list,array,"Xml::getIntArrayData");
	return ret;
}
int xml_get_float_array_data(Xml *xml,const Variable &array) {
	VectorStack<float,128> list;
	int ret = xml->getFloatArrayData(list);
	list_to_array<float>(list,array,"Xml::getFloatArrayData");
	return ret;
}
int xml_get_string_array_data(Xml *xml,const Variable &array) {
	VectorStack<String,128> list;
	int ret = xml->getStringArrayData(list);
	list_to_array<String>(list,array,"Xml::getStringArrayData");
	return ret;
}

int xml_set_int_array_arg(Xml *xml,const char *name,const Variable &array) {
	VectorStack<int,128> list;
	array_to_list(array,list,"Xml::setIntArrayArg");
	if(list.size() == 0) return xml->setArg(name,"");
	return xml->setIntArrayArg(name,list);
}
int xml_set_float_array_arg(Xml *xml,const char *name,const Variable &array) {
	VectorStack<float,128> list;
	array_to_list(array,list,"Xml::setFloatArrayArg");
	if(list.size() == 0) return xml->setArg(name,"");
	return xml->setFloatArrayArg(name,list);
}
int xml_set_string_array_arg(Xml *xml,const char *name,const Variable &array) {
	VectorStack<String,128> list;
	array_to_list(array,list,"Xml::setStringArrayArg");
	return xml->setStringArrayArg(name,list);
}
int xml_get_int_array_arg(Xml *xml,const char *name,const Variable &array) {
	VectorStack<int,128> list;
	int ret = xml->getIntArrayArg(name,list);
	list_to_array<int>(list,array,"Xml::getIntArrayArg");
	return ret;
}
int xml_get_float_array_arg(Xml *xml,const char *name,const Variable &array) {
	VectorStack<float,128> list;
	int ret = xml->getFloatArrayArg(name,list);
	list_to_array<float>(list,array,"Xml::getFloatArrayArg");
	return ret;
}
int xml_get_string_array_arg(Xml *xml,const char *name,const Variable &array) {
	VectorStack<String,128> list;
	int ret = xml->getStringArrayArg(name,list);
	list_to_array<String>(list,array,"Xml::getStringArrayArg");
	return ret;
}

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/*
 */
ExternClass<Xml> *make_xml_class() {
	ExternClass<Xml> *c = new ExternClassXml();
	c->add_constructor(MakeExternClassConstructor<Xml>());
	c->add_constructor(MakeExternClassConstructor<Xml,const char*,const char*>(",0"));
	c->add_function("parse",MakeExternClassFunction<Xml>(xml_parse));
	c->add_function("load",MakeExternClassFunction<Xml>(xml_load));
	c->addFunction("save",&Xml::save,",0");
	c->add_function("clear",MakeExternClassFunction<Xml>(xml_clear));
	c->addFunction("find",static_cast<Xml *(Xml::*)(const char*)>(&Xml::find));
	c->addFunction("addChild",static_cast<Xml *(Xml::*)(const char*,const char*)>(&Xml::addChild),",0");
	c->add_function("removeChild",MakeExternClassFunction<Xml>(xml_remove_child,",0"));
	c->addFunction("setName",&Xml::setName);
	c->addFunction("getName",&Xml::getName);
	c->addFunction("isChild",&Xml::isChild);
	c->addFunction("getNumChilds",&Xml::getNumChilds);
	c->add_function("getChild",MakeExternClassFunction<Xml>(xml_get_child));
	c->addFunction("getSubTree",&Xml::getSubTree,"0");
	c->addFunction("getFormattedSubTree",&Xml::getFormattedSubTree,"0");
	c->addFunction("isArg",&Xml::isArg);
	c->addFunction("getNumArgs",&Xml::getNumArgs);
	c->addFunction("getArgName",&Xml::getArgName);
	c->addFunction("getArgValue",&Xml::getArgValue);
	c->addFunction("setArg",&Xml::setArg);
	c->addFunction("getArg",&Xml::getArg);
	c->addFunction("setBoolArg",&Xml::setBoolArg);
	c->addFunction("getBoolArg",&Xml::getBoolArg);
	c->addFunction("setIntArg",&Xml::setIntArg);
	c->addFunction("getIntArg",&Xml::getIntArg);
	c->add_function("setIntArrayArg",MakeExternClassFunction<Xml>(xml_set_int_array_arg,",[]"));
	c->add_function("getIntArrayArg",MakeExternClassFunction<Xml>(xml_get_int_array_arg,",[]"));
	c->addFunction("setFloatArg",&Xml::setFloatArg);
	c->addFunction("getFloatArg",&Xml::getFloatArg);
	c->add_function("setFloatArrayArg",MakeExternClassFunction<Xml>(xml_set_float_array_arg,",[]"));
	c->add_function("getFloatArrayArg",MakeExternClassFunction<Xml>(xml_get_float_array_arg,",[]"));
	c->add_function("setVec3Arg",MakeExternClassFunction<Xml>(xml_set_vec3_arg));
	c->add_function("getVec3Arg",MakeExternClassFunction<Xml>(xml_get_vec3_arg));
	c->add_function("setVec4Arg",MakeExternClassFunction<Xml>(xml_set_vec4_arg));
	c->add_function("getVec4Arg",MakeExternClassFunction<Xml>(xml_get_vec4_arg));
	c->add_function("setMat4Arg",MakeExternClassFunction<Xml>(xml_set_mat4_arg));
	c->add_function("getMat4Arg",MakeExternClassFunction<Xml>(xml_get_mat4_arg));
	c->add_function("setQuatArg",MakeExternClassFunction<Xml>(xml_set_quat_arg));
	c->add_function("getQuatArg",MakeExternClassFunction<Xml>(xml_get_quat_arg));
	c->add_function("setStringArrayArg",MakeExternClassFunction<Xml>(xml_set_string_array_arg,",[]"));
	c->add_function("getStringArrayArg",MakeExternClassFunction<Xml>(xml_get_string_array_arg,",[]"));
	c->addFunction("setData",static_cast<int (Xml::*)(const char*)>(&Xml::setData));
	c->addFunction("setRawData",static_cast<int (Xml::*)(const char*)>(&Xml::setRawData));
	c->addFunction("getData",static_cast<const String &(Xml::*)() const>(&Xml::getData));
	c->addFunction("setBoolData",static_cast<int (Xml::*)(int)>(&Xml::setBoolData));
	c->addFunction("getBoolData",static_cast<int (Xml::*)() const>(&Xml::getBoolData));
	c->addFunction("setIntData",static_cast<int (Xml::*)(int)>(&Xml::setIntData));
	c->addFunction("getIntData",static_cast<int (Xml::*)() const>(&Xml::getIntData));
	c->add_function("setIntArrayData",MakeExternClassFunction<Xml>(xml_set_int_array_data,"[]"));
	c->add_function("getIntArrayData",MakeExternClassFunction<Xml>(xml_get_int_array_data,"[]"));
	c->addFunction("setFloatData",static_cast<int (Xml::*)(float)>(&Xml::setFloatData));
	c->addFunction("getFloatData",static_cast<float (Xml::*)() const>(&Xml::getFloatData));
	c->add_function("setFloatArrayData",MakeExternClassFunction<Xml>(xml_set_float_array_data,"[]"));
	c->add_function("getFloatArrayData",MakeExternClassFunction<Xml>(xml_get_float_array_data,"[]"));
	c->add_function("setVec3Data",MakeExternClassFunction<Xml>(xml_set_vec3_data));
	c->add_function("getVec3Data",MakeExternClassFunction<Xml>(xml_get_vec3_data));
	c->add_function("setVec4Data",MakeExternClassFunction<Xml>(xml_set_vec4_data));
	c->add_function("getVec4Data",MakeExternClassFunction<Xml>(xml_get_vec4_data));
	c->add_function("setMat4Data",MakeExternClassFunction<Xml>(xml_set_mat4_data));
	c->add_function("getMat4Data",MakeExternClassFunction<Xml>(xml_get_mat4_data));
	c->add_function("setQuatData",MakeExternClassFunction<Xml>(xml_set_quat_data));
	c->add_function("getQuatData",MakeExternClassFunction<Xml>(xml_get_quat_data));
	c->add_function("setStringArrayData",MakeExternClassFunction<Xml>(xml_set_string_array_data,"[]"));
	c->add_function("getStringArrayData",MakeExternClassFunction<Xml>(xml_get_string_array_data,"[]"));
	return c;
}

// a copy must keep the deletion that nulls the children's values
ExternClassBase *ExternClassXml::clone() const {
	return make_xml_class();
}

} // namespace

/*
 */
void InterpreterLibraryXmlClass(Interpreter *interpreter) {
	interpreter->addExternClass("Xml",make_xml_class());
}
