/* ObjectInterpreter: the Object script class with its module wrappers, then
 * ObjectDummy, ObjectMesh, ObjectMeshSkinned and ObjectMeshDynamic, the
 * terrain and grass, the particle constants and ObjectParticles, and the
 * objects that build their own geometry: billboards, volumes, GUI objects,
 * water and the sky.
 *
 * Sections: values of classes other modules bind; Object wrappers; mesh
 * object wrappers; terrain wrappers; particle wrappers; registration.
 */

#include "objects/scripts/ObjectInterpreter.h"
#include "objects/Object.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/volumes/ObjectBillboard.h"
#include "objects/volumes/ObjectVolumeBox.h"
#include "objects/volumes/ObjectVolumeSphere.h"
#include "objects/volumes/ObjectVolumeProj.h"
#include "objects/volumes/ObjectVolumeOmni.h"
#include "objects/gui/ObjectGui.h"
#include "objects/gui/ObjectGuiMesh.h"
#include "objects/water/ObjectWater.h"
#include "objects/water/ObjectWaterMesh.h"
#include "objects/sky/ObjectSky.h"
#include "gui/Gui.h"
#include "objects/ObjectMeshSkinned.h"
#include "terrain/ObjectTerrain.h"
#include "terrain/ObjectGrass.h"
#include "terrain/ObjectParticles.h"
#include "terrain/Particles.h"
#include "image/Image.h"
#include "base/Log.h"
#include "engine/scripts/EngineInterpreter.h"
#include "game/Property.h"
#include "physics/bodies/Body.h"
#include "render/materials/Material.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternClassChecked.h"
#include "script/bindings/ExternVariable.h"

namespace {

/******************************************************************************\
*
* Values of classes other modules bind
*
\******************************************************************************/

/* A native object as a script value of its class; while no module binds
 * that class the script gets 0, the value of "none".
 */
template <class T> Variable object_value(T *object) {
	Variable ret;
	Interpreter *interpreter = Interpreter::get();
	int id = (interpreter) ? interpreter->findExternClass(TypeInfo(typeid(T*))) : -1;
	if(id == -1) ret.setInt(0);
	else if(object) ret.setExternClassObject(TypeInfo(typeid(T*)),(void*)object);
	else ret.setExternClass(id,-1,-1);
	return ret;
}

/******************************************************************************\
*
* Object wrappers
*
\******************************************************************************/

int num_surfaces(const Object *o) { return o->getNumSurfaces(); }

const ExternIndexCheck<Object> surface_check = { "surface", 0, 0, num_surfaces };

// the check of the last argument of a member with num arguments
ExternIndexCheck<Object> last_surface(int num) {
	ExternIndexCheck<Object> c = surface_check;
	c.positions = 1 << (num - 1);
	return c;
}

void check_surface(const char *func,const Object *o,int surface) {
	if(surface < 0 || surface >= o->getNumSurfaces()) Interpreter::error("%s(): bad surface number %d\n",func,surface);
}

// 0 detaches; any other value must be a body
void object_set_body(Object *o,const Variable &body) {
	if(body.getType() == VARIABLE_INT && body.getInt() == 0) {
		o->setBody(nullptr,1);
		return;
	}
	o->setBody(static_cast<Body*>(body.getExternClassObject(TypeInfo(typeid(Body*)))),1);
}

Variable object_get_body(Object *o) { return object_value(o->getBody()); }
Variable object_get_body_rigid(Object *o) { return object_value(o->getBodyRigid()); }

void object_set_enabled(Object *o,int enable,int surface) { o->setEnabled(enable,surface); }
int object_is_enabled(Object *o,int surface) { return o->isEnabled(surface); }
void object_set_parent(Object *o,int parent,int surface) { o->setParent(parent,surface); }
int object_get_parent(Object *o,int surface) { return o->getParent(surface); }
int object_get_intersection_flag(Object *o,int surface) { return o->getIntersection(surface); }
int object_get_collision(Object *o,int surface) { return o->getCollision(surface); }

void object_set_material(Object *o,const char *name,const Variable &surface) {
	if(surface.getType() == VARIABLE_INT) {
		check_surface("Object::setMaterial",o,surface.getInt());
		o->setMaterial(name,surface.getInt());
	} else if(surface.getType() == VARIABLE_STRING) {
		o->setMaterial(name,surface.getString());
	} else {
		Interpreter::error("object_set_material(): unknown type of argument (%s)\n",Variable::getTypeName(surface.getType()));
	}
}

void object_set_property(Object *o,const char *name,const Variable &surface) {
	if(surface.getType() == VARIABLE_INT) {
		check_surface("Object::setProperty",o,surface.getInt());
		o->setProperty(name,surface.getInt());
	} else if(surface.getType() == VARIABLE_STRING) {
		o->setProperty(name,surface.getString());
	} else {
		Interpreter::error("object_set_property(): unknown type of argument (%s)\n",Variable::getTypeName(surface.getType()));
	}
}

Variable object_get_property(Object *o,int surface) { return object_value(o->getProperty(surface)); }
Variable object_get_property_inherit(Object *o,int surface) { return object_value(o->getPropertyInherit(surface)); }
const char *object_get_property_name(Object *o,int surface) { return o->getPropertyName(surface); }

/* Material getters read the current material, the copy when there is one;
 * setters work on the copy and drop it once it equals its parent again.
 */
const Material *get_material(const char *func,Object *o,int surface) {
	const Material *m = o->getMaterial(surface);
	if(m == nullptr) Interpreter::error("%s(): material is NULL\n",func);
	return m;
}

Material *get_material_inherit(const char *func,Object *o,int surface) {
	Material *m = o->getMaterialInherit(surface);
	if(m == nullptr) Interpreter::error("%s(): material is NULL\n",func);
	return m;
}

int find_entry(const char *func,const char *kind,const Material *m,int index,const char *name) {
	if(index == -1) Interpreter::error("%s(): can't find \"%s\" %s in \"%s\" material\n",func,name,kind,m->getName());
	return index;
}

void drop_equal_copy(Object *o,Material *copy,int surface) {
	if(copy->getCompare() != copy->getParent()) return;
	// the copy dies inside setMaterial: keep its name first
	String name = copy->getName();
	o->setMaterial(name.get(),surface);
}

int object_get_material_state(Object *o,const char *name,int surface) {
	const char *func = "object_get_material_state";
	const Material *m = get_material(func,o,surface);
	return m->getState(find_entry(func,"state",m,m->findState(name),name));
}

void object_set_material_state(Object *o,const char *name,int state,int surface) {
	const char *func = "object_set_material_state";
	Material *m = get_material_inherit(func,o,surface);
	m->setState(find_entry(func,"state",m,m->findState(name),name),state);
	drop_equal_copy(o,m,surface);
}

String object_get_material_texture(Object *o,const char *name,int surface) {
	const char *func = "object_get_material_texture";
	const Material *m = get_material(func,o,surface);
	const char *texture = m->getImageTextureName(find_entry(func,"texture",m,m->findTexture(name),name));
	return String((texture) ? texture : "");
}

void object_set_material_texture(Object *o,const char *name,const char *texture,int surface) {
	const char *func = "object_set_material_texture";
	Material *m = get_material_inherit(func,o,surface);
	m->setImageTextureName(find_entry(func,"texture",m,m->findTexture(name),name),texture);
	drop_equal_copy(o,m,surface);
}

vec4 object_get_material_parameter(Object *o,const char *name,int surface) {
	const char *func = "object_get_material_parameter";
	const Material *m = get_material(func,o,surface);
	return m->getParameter(find_entry(func,"parameter",m,m->findParameter(name),name));
}

void object_set_material_parameter(Object *o,const char *name,const vec4 &value,int surface) {
	const char *func = "object_set_material_parameter";
	Material *m = get_material_inherit(func,o,surface);
	m->setParameter(find_entry(func,"parameter",m,m->findParameter(name),name),value);
	drop_equal_copy(o,m,surface);
}

/* The same steps for properties.
 */
const Property *get_property(const char *func,Object *o,int surface) {
	const Property *p = o->getProperty(surface);
	if(p == nullptr) Interpreter::error("%s(): property is NULL\n",func);
	return p;
}

Property *get_property_inherit(const char *func,Object *o,int surface) {
	Property *p = o->getPropertyInherit(surface);
	if(p == nullptr) Interpreter::error("%s(): property is NULL\n",func);
	return p;
}

int find_entry(const char *func,const char *kind,const Property *p,int index,const char *name) {
	if(index == -1) Interpreter::error("%s(): can't find \"%s\" %s in \"%s\" property\n",func,name,kind,p->getName());
	return index;
}

void drop_equal_copy(Object *o,Property *copy,int surface) {
	if(copy->getCompare() != copy->getParent()) return;
	String name = copy->getName();
	o->setProperty(name.get(),surface);
}

int object_get_property_state(Object *o,const char *name,int surface) {
	const char *func = "object_get_property_state";
	const Property *p = get_property(func,o,surface);
	return p->getState(find_entry(func,"state",p,p->findState(name),name));
}

void object_set_property_state(Object *o,const char *name,int state,int surface) {
	const char *func = "object_set_property_state";
	Property *p = get_property_inherit(func,o,surface);
	p->setState(find_entry(func,"state",p,p->findState(name),name),state);
	drop_equal_copy(o,p,surface);
}

Variable object_get_property_parameter(Object *o,const char *name,int surface) {
	const char *func = "object_get_property_parameter";
	const Property *p = get_property(func,o,surface);
	int index = find_entry(func,"parameter",p,p->findParameter(name),name);
	Variable ret;
	switch(p->getParameterType(index)) {
		case Property::PARAMETER_INT: ret.setInt(p->getParameterInt(index)); break;
		case Property::PARAMETER_FLOAT: ret.setFloat(p->getParameterFloat(index)); break;
		case Property::PARAMETER_STRING: ret.setString(p->getParameterString(index)); break;
		default: Interpreter::error("object_get_property_parameter(): can't get \"%s\" parameter\n",name);
	}
	return ret;
}

void object_set_property_parameter(Object *o,const char *name,const Variable &value,int surface) {
	const char *func = "object_set_property_parameter";
	Property *p = get_property_inherit(func,o,surface);
	int index = find_entry(func,"parameter",p,p->findParameter(name),name);
	int type = p->getParameterType(index);
	if(type == Property::PARAMETER_INT && value.getType() == VARIABLE_INT) p->setParameterInt(index,value.getInt());
	else if(type == Property::PARAMETER_FLOAT && value.getType() == VARIABLE_FLOAT) p->setParameterFloat(index,value.getFloat());
	else if(type == Property::PARAMETER_STRING && value.getType() == VARIABLE_STRING) p->setParameterString(index,value.getString());
	else Interpreter::error("object_set_property_parameter(): can't set \"%s\" parameter from \"%s\" variable\n",name,Variable::getTypeName(value.getType()));
	drop_equal_copy(o,p,surface);
}

int object_get_intersection(Object *o,const vec3 &p0,const vec3 &p1,int surface) {
	return o->getIntersection(p0,p1,surface);
}

// a miss leaves the array empty; a hit holds point, normal, texcoord
int object_get_intersection_data(Object *o,const vec3 &p0,const vec3 &p1,int surface,const Variable &id) {
	Vector<Variable> &ret = Interpreter::get()->getArrayVector(id.getIntSafe());
	ret.clear();
	vec3 point(0.0f),normal(0.0f);
	vec4 texcoord(0.0f,0.0f,0.0f,1.0f);
	int hit = o->getIntersection(p0,p1,point,normal,texcoord,surface);
	if(hit == 0) return 0;
	ret.resize(3);
	ret[0].setVec3(point);
	ret[1].setVec3(normal);
	ret[2].setVec4(texcoord);
	return hit;
}

vec3 object_get_bound_min(Object *o,int surface) { return o->getBoundBox(surface).getMin(); }
vec3 object_get_bound_max(Object *o,int surface) { return o->getBoundBox(surface).getMax(); }
vec3 object_get_bound_center(Object *o,int surface) { return o->getBoundSphere(surface).getCenter(); }
float object_get_bound_radius(Object *o,int surface) { return o->getBoundSphere(surface).getRadius(); }
vec3 object_get_world_bound_min(Object *o,int surface) { return o->getWorldBoundBox(surface).getMin(); }
vec3 object_get_world_bound_max(Object *o,int surface) { return o->getWorldBoundBox(surface).getMax(); }
vec3 object_get_world_bound_center(Object *o,int surface) { return o->getWorldBoundSphere(surface).getCenter(); }
float object_get_world_bound_radius(Object *o,int surface) { return o->getWorldBoundSphere(surface).getRadius(); }

Object *object_clone(Object *o) { return static_cast<Object*>(o->clone()); }

/******************************************************************************\
*
* Mesh object wrappers
*
\******************************************************************************/

template <class T> T *clone_of(T *o) { return static_cast<T*>(o->clone()); }

template <class T> ExternClass<T> *make_class() {
	return MakeExternClassSaveRestoreState<T>(ExternClassSaveState<T>,ExternClassRestoreState<T>);
}

const ExternIndexCheck<ObjectMeshSkinned> bone_check = { "bone", 1, 0, [](const ObjectMeshSkinned *o) { return o->getNumBones(); } };
const ExternIndexCheck<ObjectMeshSkinned> layer_check = { "layer", 1, 0, [](const ObjectMeshSkinned *o) { return o->getNumLayers(); } };
const ExternIndexCheck<ObjectMeshSkinned> buffer_check = { "buffer", 1, 0, [](const ObjectMeshSkinned *o) { return o->getNumBuffers(); } };
const ExternIndexCheck<ObjectMeshSkinned> buffers2_check = { "buffer", 3, 0, [](const ObjectMeshSkinned *o) { return o->getNumBuffers(); } };
const ExternIndexCheck<ObjectMeshSkinned> buffers3_check = { "buffer", 7, 0, [](const ObjectMeshSkinned *o) { return o->getNumBuffers(); } };

// layer -1 is the blend of all layers
void check_buffer_layer(const char *func,const ObjectMeshSkinned *o,int buffer,int layer) {
	if(buffer < 0 || buffer >= o->getNumBuffers()) Interpreter::error("%s(): bad buffer number %d\n",func,buffer);
	if(layer < -1 || layer >= o->getNumLayers()) Interpreter::error("%s(): bad layer number %d\n",func,layer);
}

void skinned_set_buffer(ObjectMeshSkinned *o,int buffer,int layer) {
	check_buffer_layer("ObjectMeshSkinned::setBuffer",o,buffer,layer);
	o->setBuffer(buffer,layer);
}

void skinned_get_buffer(ObjectMeshSkinned *o,int buffer,int layer) {
	check_buffer_layer("ObjectMeshSkinned::getBuffer",o,buffer,layer);
	o->getBuffer(buffer,layer);
}

int skinned_get_bone_child(ObjectMeshSkinned *o,int bone,int child) {
	if(bone < 0 || bone >= o->getNumBones()) Interpreter::error("ObjectMeshSkinned::getBoneChild(): bad bone number %d\n",bone);
	if(child < 0 || child >= o->getNumBoneChilds(bone)) Interpreter::error("ObjectMeshSkinned::getBoneChild(): bad child number %d\n",child);
	return o->getBoneChild(bone,child);
}

// the GUI objects keep owning their Gui
Variable gui_of(ObjectGui *o) { return object_value(o->getGui()); }
Variable gui_mesh_gui_of(ObjectGuiMesh *o) { return object_value(o->getGui()); }

const ExternIndexCheck<ObjectMeshDynamic> vertex_check = { "vertex", 1, 0, [](const ObjectMeshDynamic *o) { return o->getNumVertex(); } };
const ExternIndexCheck<ObjectMeshDynamic> index_check = { "index", 1, 0, [](const ObjectMeshDynamic *o) { return o->getNumIndices(); } };
const ExternIndexCheck<ObjectMeshDynamic> dynamic_surface_check = { "surface", 1, 0, [](const ObjectMeshDynamic *o) { return o->getNumSurfaces(); } };

// indices are 16-bit: the low bits of the script's int
void dynamic_add_index(ObjectMeshDynamic *o,int index) { o->addIndex((unsigned short)(index & 0xffff)); }
void dynamic_set_index(ObjectMeshDynamic *o,int position,int index) { o->setIndex(position,(unsigned short)(index & 0xffff)); }
int dynamic_get_index(ObjectMeshDynamic *o,int position) { return o->getIndex(position); }
void dynamic_add_surface(ObjectMeshDynamic *o,const char *name) { o->addSurface(name); }

/******************************************************************************\
*
* Terrain wrappers
*
\******************************************************************************/

/* The first coordinate's type picks the grid sample or the point of the
 * object's space; the second follows it.
 */
float object_get_terrain_height(ObjectTerrain *o,const Variable &x,const Variable &y) {
	if(x.getType() == VARIABLE_INT) return o->getHeight(x.getInt(),y.getIntSafe());
	if(x.getType() == VARIABLE_FLOAT) return o->getHeight(x.getFloat(),y.getFloatSafe());
	Interpreter::error("object_get_terrain_height(): unknown type of argument (%s)\n",x.getTypeName().get());
	return 0.0f;
}

int object_get_terrain_hole(ObjectTerrain *o,const Variable &x,const Variable &y) {
	if(x.getType() == VARIABLE_INT) return o->getHole(x.getInt(),y.getIntSafe());
	if(x.getType() == VARIABLE_FLOAT) return o->getHole(x.getFloat(),y.getFloatSafe());
	Interpreter::error("object_get_terrain_hole(): unknown type of argument (%s)\n",x.getTypeName().get());
	return 0;
}

/******************************************************************************\
*
* Particle wrappers
*
\******************************************************************************/

/* The simulation indexes its forces, deflectors and contacts unchecked: a
 * script's index is tested here first.
 */
int particles_index(const char *member,int index,int count) {
	if(index < 0 || index >= count) Interpreter::error("ObjectParticles::%s(): bad index %d\n",member,index);
	return index;
}

// getters give the value, setters take it after the index
#define GET(KIND,NAME,R) R particles_ ## NAME(ObjectParticles *o,int index) { return o->NAME(particles_index(#NAME,index,o->getNum ## KIND())); }
#define SET(KIND,NAME,A) void particles_ ## NAME(ObjectParticles *o,int index,A value) { o->NAME(particles_index(#NAME,index,o->getNum ## KIND()),value); }
void particles_removeForce(ObjectParticles *o,int index) { o->removeForce(particles_index("removeForce",index,o->getNumForces())); }
SET(Forces,setForceAttached,int) GET(Forces,isForceAttached,int)
SET(Forces,setForceTransform,const mat4&) GET(Forces,getForceTransform,mat4)
SET(Forces,setForceRadius,float) GET(Forces,getForceRadius,float)
SET(Forces,setForceAttenuation,float) GET(Forces,getForceAttenuation,float)
SET(Forces,setForceAttractor,float) GET(Forces,getForceAttractor,float)
SET(Forces,setForceRotator,float) GET(Forces,getForceRotator,float)
void particles_removeDeflector(ObjectParticles *o,int index) { o->removeDeflector(particles_index("removeDeflector",index,o->getNumDeflectors())); }
SET(Deflectors,setDeflectorType,int) GET(Deflectors,getDeflectorType,int)
SET(Deflectors,setDeflectorAttached,int) GET(Deflectors,isDeflectorAttached,int)
SET(Deflectors,setDeflectorTransform,const mat4&) GET(Deflectors,getDeflectorTransform,mat4)
SET(Deflectors,setDeflectorSize,const vec3&) GET(Deflectors,getDeflectorSize,vec3)
SET(Deflectors,setDeflectorRestitution,float) GET(Deflectors,getDeflectorRestitution,float)
SET(Deflectors,setDeflectorRoughness,float) GET(Deflectors,getDeflectorRoughness,float)
GET(Contacts,getContactPoint,vec3) GET(Contacts,getContactNormal,vec3) GET(Contacts,getContactVelocity,vec3)
#undef SET
#undef GET

} // namespace

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/*
 */
ObjectInterpreter::ObjectInterpreter(EngineInterpreter *host) : EngineInterpreterBase(host) {
	if(host) init(host->getInterpreter());
}

ObjectInterpreter::~ObjectInterpreter() {
	
}

void ObjectInterpreter::init(Interpreter *interpreter) {
	
	// the lookup logs a missing class; Object then goes without a base
	ExternClassBase *node = interpreter->getExternClass("Node");
	
	ExternClass<Object> *object = MakeExternClass<Object>();
	#define PLAIN(NAME) object->addFunction(#NAME,&Object::NAME)
	#define WRAPPER(NAME,FUNC) object->add_function(#NAME,MakeExternClassFunction(FUNC))
	#define SURFACE(NAME,FUNC,NUM) object->add_function(#NAME,MakeExternClassCheckedFunction<Object>(FUNC,"Object::" #NAME,last_surface(NUM)))
	#define SURFACE_PAIR(SET,GET) SURFACE(SET,&Object::SET,2); SURFACE(GET,&Object::GET,1)
	WRAPPER(setBody,object_set_body);
	WRAPPER(getBody,object_get_body);
	WRAPPER(getBodyRigid,object_get_body_rigid);
	PLAIN(flushBodyTransform);
	PLAIN(getNumSurfaces);
	PLAIN(findSurface);
	SURFACE(getSurfaceName,&Object::getSurfaceName,1);
	SURFACE(setEnabled,object_set_enabled,2); SURFACE(isEnabled,object_is_enabled,1);
	SURFACE_PAIR(setHidden,isHidden);
	SURFACE(setParent,object_set_parent,2); SURFACE(getParent,object_get_parent,1);
	SURFACE_PAIR(setCastShadow,getCastShadow);
	SURFACE_PAIR(setReceiveShadow,getReceiveShadow);
	SURFACE_PAIR(setCastWorldShadow,getCastWorldShadow);
	SURFACE_PAIR(setReceiveWorldShadow,getReceiveWorldShadow);
	SURFACE(setIntersection,&Object::setIntersection,2); SURFACE(getIntersection,object_get_intersection_flag,1);
	SURFACE(setCollision,&Object::setCollision,2); SURFACE(getCollision,object_get_collision,1);
	SURFACE_PAIR(setDecal,getDecal);
	SURFACE_PAIR(setLightMask,getLightMask);
	SURFACE_PAIR(setDecalMask,getDecalMask);
	SURFACE_PAIR(setIntersectionMask,getIntersectionMask);
	SURFACE_PAIR(setCollisionMask,getCollisionMask);
	SURFACE_PAIR(setReflectionMask,getReflectionMask);
	SURFACE_PAIR(setLodMinParent,getLodMinParent);
	SURFACE_PAIR(setLodMinDistance,getLodMinDistance);
	SURFACE_PAIR(setLodMaxParent,getLodMaxParent);
	SURFACE_PAIR(setLodMaxDistance,getLodMaxDistance);
	WRAPPER(setMaterial,object_set_material);
	SURFACE(getMaterial,&Object::getMaterial,1);
	SURFACE(getMaterialInherit,&Object::getMaterialInherit,1);
	SURFACE(isMaterialInherited,&Object::isMaterialInherited,1);
	SURFACE(getMaterialName,&Object::getMaterialName,1);
	SURFACE(setMaterialState,object_set_material_state,3);
	SURFACE(getMaterialState,object_get_material_state,2);
	SURFACE(setMaterialTexture,object_set_material_texture,3);
	SURFACE(getMaterialTexture,object_get_material_texture,2);
	SURFACE(setMaterialParameter,object_set_material_parameter,3);
	SURFACE(getMaterialParameter,object_get_material_parameter,2);
	WRAPPER(setProperty,object_set_property);
	SURFACE(getProperty,object_get_property,1);
	SURFACE(getPropertyInherit,object_get_property_inherit,1);
	SURFACE(isPropertyInherited,&Object::isPropertyInherited,1);
	SURFACE(getPropertyName,object_get_property_name,1);
	SURFACE(setPropertyState,object_set_property_state,3);
	SURFACE(getPropertyState,object_get_property_state,2);
	SURFACE(setPropertyParameter,object_set_property_parameter,3);
	SURFACE(getPropertyParameter,object_get_property_parameter,2);
	SURFACE(getIntersection,object_get_intersection,3);
	ExternIndexCheck<Object> data_check = surface_check;
	data_check.positions = 1 << 2;
	object->add_function("getIntersection",MakeExternClassCheckedFunction<Object>(object_get_intersection_data,"Object::getIntersection",data_check,",,,[]"));
	SURFACE(getNumTriangles,&Object::getNumTriangles,1);
	SURFACE(getBoundMin,object_get_bound_min,1);
	SURFACE(getBoundMax,object_get_bound_max,1);
	SURFACE(getBoundCenter,object_get_bound_center,1);
	SURFACE(getBoundRadius,object_get_bound_radius,1);
	SURFACE(getWorldBoundMin,object_get_world_bound_min,1);
	SURFACE(getWorldBoundMax,object_get_world_bound_max,1);
	SURFACE(getWorldBoundCenter,object_get_world_bound_center,1);
	SURFACE(getWorldBoundRadius,object_get_world_bound_radius,1);
	WRAPPER(clone,object_clone);
	#undef SURFACE_PAIR
	#undef SURFACE
	#undef WRAPPER
	#undef PLAIN
	if(node) object->addBaseClass(node);
	interpreter->addExternClass("Object",object);
	
	ExternClass<ObjectDummy> *dummy = make_class<ObjectDummy>();
	dummy->add_constructor(MakeExternClassConstructor<ObjectDummy>());
	dummy->add_function("clone",MakeExternClassFunction(clone_of<ObjectDummy>));
	dummy->addBaseClass(object);
	interpreter->addExternClass("ObjectDummy",dummy);
	
	ExternClass<ObjectMesh> *mesh = make_class<ObjectMesh>();
	mesh->add_constructor(MakeExternClassConstructor<ObjectMesh,const char*>());
	mesh->addFunction("getMeshName",&ObjectMesh::getMeshName);
	mesh->add_function("clone",MakeExternClassFunction(clone_of<ObjectMesh>));
	mesh->addBaseClass(object);
	interpreter->addExternClass("ObjectMesh",mesh);
	
	ExternClass<ObjectMeshSkinned> *skinned = make_class<ObjectMeshSkinned>();
	skinned->add_constructor(MakeExternClassConstructor<ObjectMeshSkinned,const char*>());
	#define PLAIN(NAME) skinned->addFunction(#NAME,&ObjectMeshSkinned::NAME)
	#define CHECKED(NAME,CHECK) skinned->add_function(#NAME,MakeExternClassCheckedFunction<ObjectMeshSkinned>(&ObjectMeshSkinned::NAME,"ObjectMeshSkinned::" #NAME,CHECK))
	PLAIN(getMeshName);
	PLAIN(setLoop); PLAIN(getLoop);
	PLAIN(setControlled); PLAIN(isControlled);
	PLAIN(setTime); PLAIN(getTime);
	PLAIN(setSpeed); PLAIN(getSpeed);
	PLAIN(play); PLAIN(pause); PLAIN(stop);
	PLAIN(isPlaying); PLAIN(isPaused); PLAIN(isStopped);
	PLAIN(addLayer);
	CHECKED(removeLayer,layer_check);
	PLAIN(setNumLayers); PLAIN(getNumLayers);
	CHECKED(setLayer,layer_check); PLAIN(getLayer);
	PLAIN(setWeight); PLAIN(getWeight);
	PLAIN(addBuffer);
	CHECKED(removeBuffer,buffer_check);
	PLAIN(setNumBuffers); PLAIN(getNumBuffers);
	skinned->add_function("setBuffer",MakeExternClassFunction(skinned_set_buffer,",-1"));
	skinned->add_function("getBuffer",MakeExternClassFunction(skinned_get_buffer,",-1"));
	CHECKED(clearBuffer,buffer_check);
	CHECKED(copyBuffer,buffers2_check);
	CHECKED(inverseBuffer,buffers2_check);
	CHECKED(lerpBuffer,buffers3_check);
	skinned->add_function("mulBuffer",MakeExternClassCheckedFunction<ObjectMeshSkinned>(&ObjectMeshSkinned::mulBuffer,"ObjectMeshSkinned::mulBuffer",buffers3_check,",,,1.0"));
	PLAIN(setAnimation); PLAIN(getAnimation);
	PLAIN(getNumFrames);
	skinned->addFunction("setFrame",&ObjectMeshSkinned::setFrame,",-1,-1");
	PLAIN(getFrameTime); PLAIN(getFrameFrom); PLAIN(getFrameTo);
	PLAIN(getNumBones);
	PLAIN(findBone);
	CHECKED(getBoneName,bone_check);
	CHECKED(getBoneParent,bone_check);
	CHECKED(getNumBoneChilds,bone_check);
	skinned->add_function("getBoneChild",MakeExternClassFunction(skinned_get_bone_child));
	CHECKED(setBoneTransform,bone_check); CHECKED(setBoneChildsTransform,bone_check);
	CHECKED(getBoneTransform,bone_check);
	CHECKED(setWorldBoneTransform,bone_check); CHECKED(setWorldBoneChildsTransform,bone_check);
	CHECKED(getWorldBoneTransform,bone_check);
	CHECKED(setFrameBoneTransform,bone_check);
	CHECKED(getFrameBoneTransform,bone_check);
	CHECKED(isFrameBoneTransform,bone_check);
	skinned->add_function("clone",MakeExternClassFunction(clone_of<ObjectMeshSkinned>));
	#undef CHECKED
	#undef PLAIN
	skinned->addBaseClass(object);
	interpreter->addExternClass("ObjectMeshSkinned",skinned);
	
	ExternClass<ObjectMeshDynamic> *dynamic = make_class<ObjectMeshDynamic>();
	dynamic->add_constructor(MakeExternClassConstructor<ObjectMeshDynamic>());
	dynamic->add_constructor(MakeExternClassConstructor<ObjectMeshDynamic,const char*>());
	#define PLAIN(NAME) dynamic->addFunction(#NAME,&ObjectMeshDynamic::NAME)
	#define CHECKED(NAME,CHECK) dynamic->add_function(#NAME,MakeExternClassCheckedFunction<ObjectMeshDynamic>(&ObjectMeshDynamic::NAME,"ObjectMeshDynamic::" #NAME,CHECK))
	PLAIN(load); PLAIN(save);
	PLAIN(clearSurfaces); PLAIN(updateSurfaces);
	CHECKED(getSurfaceBegin,dynamic_surface_check); CHECKED(getSurfaceEnd,dynamic_surface_check);
	dynamic->add_function("addSurface",MakeExternClassFunction(dynamic_add_surface));
	PLAIN(clearVertex);
	PLAIN(getNumVertex);
	PLAIN(addVertex); CHECKED(setVertex,vertex_check); CHECKED(getVertex,vertex_check);
	PLAIN(addTexCoord); CHECKED(setTexCoord,vertex_check); CHECKED(getTexCoord,vertex_check);
	PLAIN(addNormal); CHECKED(setNormal,vertex_check); CHECKED(getNormal,vertex_check);
	PLAIN(clearIndices);
	PLAIN(getNumIndices);
	dynamic->add_function("addIndex",MakeExternClassFunction(dynamic_add_index));
	dynamic->add_function("setIndex",MakeExternClassCheckedFunction<ObjectMeshDynamic>(dynamic_set_index,"ObjectMeshDynamic::setIndex",index_check));
	dynamic->add_function("getIndex",MakeExternClassCheckedFunction<ObjectMeshDynamic>(dynamic_get_index,"ObjectMeshDynamic::getIndex",index_check));
	PLAIN(addFan); PLAIN(addStrip); PLAIN(addQuads); PLAIN(addTriangles);
	PLAIN(updateBounds); PLAIN(updateNormals); PLAIN(updateTangents); PLAIN(updateIndices);
	// the upload, not the node's flush of a frame
	dynamic->addFunction("flush",static_cast<void (ObjectMeshDynamic::*)() const>(&ObjectMeshDynamic::flush));
	dynamic->add_function("clone",MakeExternClassFunction(clone_of<ObjectMeshDynamic>));
	#undef CHECKED
	#undef PLAIN
	dynamic->addBaseClass(object);
	interpreter->addExternClass("ObjectMeshDynamic",dynamic);
	
	ExternClass<ObjectTerrain> *terrain = make_class<ObjectTerrain>();
	terrain->add_constructor(MakeExternClassConstructor<ObjectTerrain,const char*>());
	#define PLAIN(NAME) terrain->addFunction(#NAME,&ObjectTerrain::NAME)
	#define CLIPMAP(NAME) PLAIN(set ## NAME ## TextureClipmapName); PLAIN(get ## NAME ## TextureClipmapName); \
		PLAIN(set ## NAME ## TextureClipmapColor); PLAIN(get ## NAME ## TextureClipmapColor); \
		PLAIN(set ## NAME ## TextureClipmapImage); PLAIN(get ## NAME ## TextureClipmapImage); PLAIN(save ## NAME ## TextureClipmap)
	PLAIN(getTerrainName);
	PLAIN(saveTerrain);
	PLAIN(getSizeX); PLAIN(getSizeY);
	PLAIN(getStep);
	terrain->addFunction("getHeight",static_cast<float (ObjectTerrain::*)() const>(&ObjectTerrain::getHeight));
	PLAIN(setHeight);
	terrain->add_function("getHeight",MakeExternClassFunction(object_get_terrain_height));
	PLAIN(setHole);
	terrain->add_function("getHole",MakeExternClassFunction(object_get_terrain_hole));
	PLAIN(getNormal);
	PLAIN(setThreshold); PLAIN(getThreshold);
	PLAIN(setLodDistance); PLAIN(getLodDistance);
	PLAIN(setDiffuseTextureName); PLAIN(getDiffuseTextureName);
	PLAIN(setNormalTextureName); PLAIN(getNormalTextureName);
	PLAIN(setSpecularTextureName); PLAIN(getSpecularTextureName);
	CLIPMAP(Mask);
	CLIPMAP(Diffuse);
	CLIPMAP(Normal);
	terrain->add_function("clone",MakeExternClassFunction(clone_of<ObjectTerrain>));
	#undef CLIPMAP
	#undef PLAIN
	terrain->addBaseClass(object);
	interpreter->addExternClass("ObjectTerrain",terrain);
	
	// grass has no clone of its own: Object's reaches the virtual one
	ExternClass<ObjectGrass> *grass = make_class<ObjectGrass>();
	grass->add_constructor(MakeExternClassConstructor<ObjectGrass>());
	#define PLAIN(NAME) grass->addFunction(#NAME,&ObjectGrass::NAME)
	#define PAIR(NAME) PLAIN(set ## NAME); PLAIN(get ## NAME)
	#define MEAN_SPREAD(NAME) PLAIN(set ## NAME); PLAIN(get ## NAME ## Mean); PLAIN(get ## NAME ## Spread)
	PAIR(Variation);
	// the field's flag beside Object's per-surface one
	PLAIN(setIntersection); grass->addFunction("getIntersection",static_cast<int (ObjectGrass::*)() const>(&ObjectGrass::getIntersection));
	PAIR(NumSlots);
	PAIR(VisibleDistance); PAIR(FadeDistance); PAIR(FadeAttenuation);
	PAIR(SizeX); PAIR(SizeY); PAIR(Step); PAIR(Density); PAIR(Threshold); PAIR(Angle);
	MEAN_SPREAD(Scale); MEAN_SPREAD(Aspect); MEAN_SPREAD(Height); MEAN_SPREAD(Offset);
	PAIR(MaskImageName);
	PAIR(MaskImageColor);
	PLAIN(saveMaskImage);
	#undef PLAIN
	grass->addBaseClass(object);
	interpreter->addExternClass("ObjectGrass",grass);
	
	// the particle, emitter and deflector types are the simulation's own numbers
	const struct { const char *name; int value; } constants[] = {
		{ "OBJECT_PARTICLES_TYPE_BILLBOARD", Particles::TYPE_BILLBOARD },
		{ "OBJECT_PARTICLES_TYPE_FLAT", Particles::TYPE_FLAT },
		{ "OBJECT_PARTICLES_TYPE_POINT", Particles::TYPE_POINT },
		{ "OBJECT_PARTICLES_TYPE_LENGTH", Particles::TYPE_LENGTH },
		{ "OBJECT_PARTICLES_TYPE_RANDOM", Particles::TYPE_RANDOM },
		{ "OBJECT_PARTICLES_TYPE_CHAIN", Particles::TYPE_CHAIN },
		{ "OBJECT_PARTICLES_EMITTER_POINT", Particles::EMITTER_POINT },
		{ "OBJECT_PARTICLES_EMITTER_SPHERE", Particles::EMITTER_SPHERE },
		{ "OBJECT_PARTICLES_EMITTER_CYLINDER", Particles::EMITTER_CYLINDER },
		{ "OBJECT_PARTICLES_EMITTER_BOX", Particles::EMITTER_BOX },
		{ "OBJECT_PARTICLES_EMITTER_RANDOM", Particles::EMITTER_RANDOM },
		{ "OBJECT_PARTICLES_EMITTER_SPARK", Particles::EMITTER_SPARK },
		{ "OBJECT_PARTICLES_EMITTER_SHIFT", Particles::EMITTER_SHIFT },
		{ "OBJECT_PARTICLES_DEFLECTOR_REFLECTOR", Particles::DEFLECTOR_REFLECTOR },
		{ "OBJECT_PARTICLES_DEFLECTOR_CLIPPER", Particles::DEFLECTOR_CLIPPER },
	};
	for(const auto &c : constants) interpreter->addExternVariable(c.name,MakeExternConstant<int>(c.value));
	
	ExternClass<ObjectParticles> *particles = make_class<ObjectParticles>();
	particles->add_constructor(MakeExternClassConstructor<ObjectParticles>());
	#define PLAIN(NAME) particles->addFunction(#NAME,&ObjectParticles::NAME)
	#define INDEXED(NAME) particles->add_function(#NAME,MakeExternClassFunction(particles_ ## NAME))
	PAIR(ParticlesType);
	PAIR(Warming); PAIR(DepthSort); PAIR(VariationX); PAIR(VariationY);
	PLAIN(setIntersection); particles->addFunction("getIntersection",static_cast<int (ObjectParticles::*)() const>(&ObjectParticles::getIntersection));
	PLAIN(setCollision); particles->addFunction("getCollision",static_cast<int (ObjectParticles::*)() const>(&ObjectParticles::getCollision));
	PAIR(Clipping);
	PAIR(SpawnRate); PAIR(SpawnScale); PAIR(SpawnThreshold);
	PLAIN(getNumParticles);
	PAIR(PhysicalMask);
	PAIR(PhysicalMass); PAIR(LengthStretch); PAIR(LinearDamping); PAIR(AngularDamping); PAIR(GrowthDamping);
	PAIR(Restitution); PAIR(Roughness); PAIR(VisibleDistance); PAIR(FadeDistance); PAIR(FadeAttenuation);
	PAIR(EmitterType);
	PLAIN(setEmitterEnabled); PLAIN(isEmitterEnabled);
	PAIR(EmitterSequence);
	PAIR(EmitterSize); PAIR(EmitterSpread); PAIR(EmitterDirection);
	PLAIN(addEmitterSpark);
	MEAN_SPREAD(Delay); MEAN_SPREAD(Period); MEAN_SPREAD(Duration); MEAN_SPREAD(Life); MEAN_SPREAD(Velocity);
	MEAN_SPREAD(Angle); MEAN_SPREAD(Rotation); MEAN_SPREAD(Radius); MEAN_SPREAD(Growth);
	PAIR(Gravity);
	PLAIN(addForce); INDEXED(removeForce); PLAIN(getNumForces);
	INDEXED(setForceAttached); INDEXED(isForceAttached);
	INDEXED(setForceTransform); INDEXED(getForceTransform);
	INDEXED(setForceRadius); INDEXED(getForceRadius); INDEXED(setForceAttenuation); INDEXED(getForceAttenuation);
	INDEXED(setForceAttractor); INDEXED(getForceAttractor); INDEXED(setForceRotator); INDEXED(getForceRotator);
	PLAIN(addDeflector); INDEXED(removeDeflector); PLAIN(getNumDeflectors);
	INDEXED(setDeflectorType); INDEXED(getDeflectorType);
	INDEXED(setDeflectorAttached); INDEXED(isDeflectorAttached);
	INDEXED(setDeflectorTransform); INDEXED(getDeflectorTransform);
	INDEXED(setDeflectorSize); INDEXED(getDeflectorSize);
	INDEXED(setDeflectorRestitution); INDEXED(getDeflectorRestitution); INDEXED(setDeflectorRoughness); INDEXED(getDeflectorRoughness);
	PLAIN(getNumContacts); INDEXED(getContactPoint); INDEXED(getContactNormal); INDEXED(getContactVelocity);
	PLAIN(setPreserveWorldTransform);
	particles->add_function("clone",MakeExternClassFunction(clone_of<ObjectParticles>));
	#undef INDEXED
	#undef MEAN_SPREAD
	#undef PAIR
	#undef PLAIN
	particles->addBaseClass(object);
	interpreter->addExternClass("ObjectParticles",particles);
	
	// the objects that build their own geometry
	#define CLASS(T,NAME) ExternClass<T> *NAME = make_class<T>()
	#define MEMBER(C,T,NAME) C->addFunction(#NAME,&T::NAME)
	CLASS(ObjectBillboard,billboard);
	billboard->add_constructor(MakeExternClassConstructor<ObjectBillboard,float,float>());
	MEMBER(billboard,ObjectBillboard,setSize); MEMBER(billboard,ObjectBillboard,getWidth); MEMBER(billboard,ObjectBillboard,getHeight);
	MEMBER(billboard,ObjectBillboard,setOffset); MEMBER(billboard,ObjectBillboard,getOffset);
	MEMBER(billboard,ObjectBillboard,setAxis); MEMBER(billboard,ObjectBillboard,getAxis);
	MEMBER(billboard,ObjectBillboard,setScreen); MEMBER(billboard,ObjectBillboard,getScreen);
	MEMBER(billboard,ObjectBillboard,setTexCoord); MEMBER(billboard,ObjectBillboard,getTexCoord);
	billboard->add_function("clone",MakeExternClassFunction(clone_of<ObjectBillboard>));
	billboard->addBaseClass(object);
	interpreter->addExternClass("ObjectBillboard",billboard);
	
	#define FADES(C,T) MEMBER(C,T,setVisibleDistance); MEMBER(C,T,getVisibleDistance); MEMBER(C,T,setFadeDistance); \
		MEMBER(C,T,getFadeDistance); MEMBER(C,T,setFadeAttenuation); MEMBER(C,T,getFadeAttenuation)
	CLASS(ObjectVolumeBox,box);
	box->add_constructor(MakeExternClassConstructor<ObjectVolumeBox,const vec3&>());
	MEMBER(box,ObjectVolumeBox,setSize); MEMBER(box,ObjectVolumeBox,getSize);
	FADES(box,ObjectVolumeBox);
	box->add_function("clone",MakeExternClassFunction(clone_of<ObjectVolumeBox>));
	box->addBaseClass(object);
	interpreter->addExternClass("ObjectVolumeBox",box);
	
	CLASS(ObjectVolumeSphere,sphere);
	sphere->add_constructor(MakeExternClassConstructor<ObjectVolumeSphere,const vec3&>());
	MEMBER(sphere,ObjectVolumeSphere,setRadius); MEMBER(sphere,ObjectVolumeSphere,getRadius);
	FADES(sphere,ObjectVolumeSphere);
	sphere->add_function("clone",MakeExternClassFunction(clone_of<ObjectVolumeSphere>));
	sphere->addBaseClass(object);
	interpreter->addExternClass("ObjectVolumeSphere",sphere);
	
	CLASS(ObjectVolumeProj,proj);
	proj->add_constructor(MakeExternClassConstructor<ObjectVolumeProj,float,float,float>());
	MEMBER(proj,ObjectVolumeProj,setSize); MEMBER(proj,ObjectVolumeProj,getSize);
	MEMBER(proj,ObjectVolumeProj,setRadius); MEMBER(proj,ObjectVolumeProj,getRadius);
	MEMBER(proj,ObjectVolumeProj,setFov); MEMBER(proj,ObjectVolumeProj,getFov);
	MEMBER(proj,ObjectVolumeProj,setStep); MEMBER(proj,ObjectVolumeProj,getStep);
	MEMBER(proj,ObjectVolumeProj,setVelocity); MEMBER(proj,ObjectVolumeProj,getVelocity);
	MEMBER(proj,ObjectVolumeProj,setRotation); MEMBER(proj,ObjectVolumeProj,getRotation);
	FADES(proj,ObjectVolumeProj);
	proj->add_function("clone",MakeExternClassFunction(clone_of<ObjectVolumeProj>));
	proj->addBaseClass(object);
	interpreter->addExternClass("ObjectVolumeProj",proj);
	
	CLASS(ObjectVolumeOmni,omni);
	omni->add_constructor(MakeExternClassConstructor<ObjectVolumeOmni,float,float,float>());
	MEMBER(omni,ObjectVolumeOmni,setSize); MEMBER(omni,ObjectVolumeOmni,getWidth); MEMBER(omni,ObjectVolumeOmni,getHeight);
	MEMBER(omni,ObjectVolumeOmni,setRadius); MEMBER(omni,ObjectVolumeOmni,getRadius);
	MEMBER(omni,ObjectVolumeOmni,setAttenuation); MEMBER(omni,ObjectVolumeOmni,getAttenuation);
	FADES(omni,ObjectVolumeOmni);
	omni->add_function("clone",MakeExternClassFunction(clone_of<ObjectVolumeOmni>));
	omni->addBaseClass(object);
	interpreter->addExternClass("ObjectVolumeOmni",omni);
	#undef FADES
	
	CLASS(ObjectGui,gui);
	gui->add_constructor(MakeExternClassConstructor<ObjectGui,float,float,const char*>());
	gui->add_function("getGui",MakeExternClassFunction(gui_of));
	MEMBER(gui,ObjectGui,setBillboard); MEMBER(gui,ObjectGui,isBillboard);
	MEMBER(gui,ObjectGui,setBackground); MEMBER(gui,ObjectGui,getBackground);
	MEMBER(gui,ObjectGui,setPhysicalSize); MEMBER(gui,ObjectGui,getPhysicalWidth); MEMBER(gui,ObjectGui,getPhysicalHeight);
	MEMBER(gui,ObjectGui,setScreenSize); MEMBER(gui,ObjectGui,getScreenWidth); MEMBER(gui,ObjectGui,getScreenHeight);
	MEMBER(gui,ObjectGui,setControlDistance); MEMBER(gui,ObjectGui,getControlDistance);
	gui->add_function("clone",MakeExternClassFunction(clone_of<ObjectGui>));
	gui->addBaseClass(object);
	interpreter->addExternClass("ObjectGui",gui);
	
	CLASS(ObjectGuiMesh,gui_mesh);
	gui_mesh->add_constructor(MakeExternClassConstructor<ObjectGuiMesh,const char*,const char*>());
	gui_mesh->add_function("getGui",MakeExternClassFunction(gui_mesh_gui_of));
	MEMBER(gui_mesh,ObjectGuiMesh,getMeshName);
	MEMBER(gui_mesh,ObjectGuiMesh,setScreenSize); MEMBER(gui_mesh,ObjectGuiMesh,getScreenWidth); MEMBER(gui_mesh,ObjectGuiMesh,getScreenHeight);
	MEMBER(gui_mesh,ObjectGuiMesh,setControlDistance); MEMBER(gui_mesh,ObjectGuiMesh,getControlDistance);
	gui_mesh->add_function("clone",MakeExternClassFunction(clone_of<ObjectGuiMesh>));
	gui_mesh->addBaseClass(object);
	interpreter->addExternClass("ObjectGuiMesh",gui_mesh);
	
	#define WAVES(C,T) MEMBER(C,T,setWave0); MEMBER(C,T,getWave0); MEMBER(C,T,setWave1); MEMBER(C,T,getWave1); \
		MEMBER(C,T,setWave2); MEMBER(C,T,getWave2); MEMBER(C,T,setWave3); MEMBER(C,T,getWave3); MEMBER(C,T,getHeight)
	CLASS(ObjectWater,water);
	water->add_constructor(MakeExternClassConstructor<ObjectWater>());
	WAVES(water,ObjectWater);
	water->add_function("clone",MakeExternClassFunction(clone_of<ObjectWater>));
	water->addBaseClass(object);
	interpreter->addExternClass("ObjectWater",water);
	
	CLASS(ObjectWaterMesh,water_mesh);
	water_mesh->add_constructor(MakeExternClassConstructor<ObjectWaterMesh,const char*>());
	MEMBER(water_mesh,ObjectWaterMesh,load); MEMBER(water_mesh,ObjectWaterMesh,save);
	WAVES(water_mesh,ObjectWaterMesh);
	water_mesh->add_function("clone",MakeExternClassFunction(clone_of<ObjectWaterMesh>));
	water_mesh->addBaseClass(object);
	interpreter->addExternClass("ObjectWaterMesh",water_mesh);
	#undef WAVES
	
	CLASS(ObjectSky,sky);
	sky->add_constructor(MakeExternClassConstructor<ObjectSky>());
	MEMBER(sky,ObjectSky,setSize); MEMBER(sky,ObjectSky,getSize);
	MEMBER(sky,ObjectSky,setHumidity); MEMBER(sky,ObjectSky,getHumidity);
	MEMBER(sky,ObjectSky,setTransition); MEMBER(sky,ObjectSky,getTransition);
	MEMBER(sky,ObjectSky,setExtinction); MEMBER(sky,ObjectSky,getExtinction);
	MEMBER(sky,ObjectSky,setDensityImageName); MEMBER(sky,ObjectSky,getDensityImageName);
	MEMBER(sky,ObjectSky,setDensityVelocity); MEMBER(sky,ObjectSky,getDensityVelocity);
	MEMBER(sky,ObjectSky,setDensityLayer); MEMBER(sky,ObjectSky,getDensityLayer);
	sky->add_function("clone",MakeExternClassFunction(clone_of<ObjectSky>));
	sky->addBaseClass(object);
	interpreter->addExternClass("ObjectSky",sky);
	#undef MEMBER
	#undef CLASS
}
