/* ObjectGui: settings, the Gui and its material, persistence, the
 * rectangle's intersection, and drawing with the pointer from the aim.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "gui/Gui.h"
#include "gui/Widget.h"
#include "math/Transform.h"
#include "objects/gui/ObjectGui.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/Texture.h"
#include "render/renderer/RenderRenderer.h"
#include "world/editor/Editor.h"
#include "world/World.h"

/*
 */
static FactoryCreator<Node,ObjectGui> object_gui_creator(Node::OBJECT_GUI);

// the texture slot of the black texture under the GUI
static const int GUI_BLACK_SLOT = 4;

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

/*
 */
ObjectGui::ObjectGui() : Object(OBJECT_GUI), billboard(0), background(1), physical_width(1.0f), physical_height(1.0f),
	control_distance(0.0f), material(nullptr) {
	update_surfaces();
	setBillboard(0);
	setBackground(1);
	setPhysicalSize(1.0f,1.0f);
	setControlDistance(0.0f);
}

ObjectGui::ObjectGui(float width,float height,const char *name) : Object(OBJECT_GUI), billboard(0), background(1),
	physical_width(1.0f), physical_height(1.0f), control_distance(0.0f), material(nullptr) {
	update_surfaces();
	setBillboard(0);
	setBackground(1);
	setPhysicalSize(width,height);
	setControlDistance(0.0f);
	create_gui(name);
}

ObjectGui::~ObjectGui() {
	// the focus and queued callbacks of its widgets go with the Gui, before
	// the material it draws through
	gui = (Gui*)nullptr;
	delete material;
}

void ObjectGui::create_gui(const char *name) {
	gui_name = name ? name : "";
	Gui *made = engine.render_manager ? engine.render_manager->createGui(gui_name.get()) : nullptr;
	gui = made;
	delete material;
	material = new ObjectGuiMaterial(this);
	if(gui) gui->setMaterial(material);
}

int ObjectGui::check_gui(const char *func) const {
	if(gui) return 1;
	Log::error("ObjectGui::%s(): the object has no GUI\n",func);
	return 0;
}

void ObjectGui::setBillboard(int b) {
	billboard = b;
	update_bounds();
}

void ObjectGui::setPhysicalSize(float w,float h) {
	physical_width = (w > 0.0f) ? w : 0.0f;
	physical_height = (h > 0.0f) ? h : 0.0f;
	update_bounds();
}

void ObjectGui::setScreenSize(int w,int h) {
	if(check_gui("setScreenSize")) gui->setSize(w,h);
}

int ObjectGui::getScreenWidth() const {
	return check_gui("getScreenWidth") ? gui->getWidth() : 0;
}

int ObjectGui::getScreenHeight() const {
	return check_gui("getScreenHeight") ? gui->getHeight() : 0;
}

void ObjectGui::setControlDistance(float d) {
	control_distance = (d > 0.0f) ? d : 0.0f;
}

void ObjectGui::update_bounds() {
	float w = physical_width * 0.5f, h = physical_height * 0.5f;
	if(billboard) {
		float r = sqrtf(w * w + h * h);
		bound_box.set(vec3(-r,-r,-r),vec3(r,r,r));
	} else {
		bound_box.set(vec3(-w,-h,0.0f),vec3(w,h,0.0f));
	}
	bound_sphere.set(bound_box);
}

void ObjectGui::update(float ifps) {
	if(gui == nullptr || needUpdate() == 0) return;
	gui->update(ifps);
	Node::update(ifps);
}

/*
 */
Node *ObjectGui::clone() const {
	return copy(new ObjectGui(physical_width,physical_height,gui_name.get()));
}

ObjectGui *ObjectGui::copy(ObjectGui *dest) const {
	dest->setBillboard(billboard);
	dest->setBackground(background);
	if(gui && dest->gui) dest->setScreenSize(gui->getWidth(),gui->getHeight());
	dest->setControlDistance(control_distance);
	Object::copy(dest);
	return dest;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
int ObjectGui::loadWorld(const Xml *xml) {
	if(xml->isChild("gui") == 0) {
		Log::error("ObjectGui::loadWorld(): can't find gui node\n");
		return 0;
	}
	create_gui(xml->getChild("gui")->getData().get());
	if(xml->isChild("billboard")) setBillboard(xml->getChild("billboard")->getBoolData());
	if(xml->isChild("background")) setBackground(xml->getChild("background")->getBoolData());
	float w = physical_width, h = physical_height;
	if(xml->isChild("physical_width")) w = xml->getChild("physical_width")->getFloatData();
	if(xml->isChild("physical_height")) h = xml->getChild("physical_height")->getFloatData();
	setPhysicalSize(w,h);
	if(gui) {
		int sw = gui->getWidth(), sh = gui->getHeight();
		if(xml->isChild("screen_width")) sw = xml->getChild("screen_width")->getIntData();
		if(xml->isChild("screen_height")) sh = xml->getChild("screen_height")->getIntData();
		setScreenSize(sw,sh);
	}
	if(xml->isChild("control_distance")) setControlDistance(xml->getChild("control_distance")->getFloatData());
	return Object::loadWorld(xml);
}

int ObjectGui::saveWorld(Xml *xml) const {
	xml->addChild("gui")->setData(gui_name.get());
	xml->addChild("billboard")->setBoolData(billboard != 0);
	xml->addChild("background")->setBoolData(background != 0);
	xml->addChild("physical_width")->setFloatData(physical_width);
	xml->addChild("physical_height")->setFloatData(physical_height);
	xml->addChild("screen_width")->setIntData(gui ? gui->getWidth() : 0);
	xml->addChild("screen_height")->setIntData(gui ? gui->getHeight() : 0);
	xml->addChild("control_distance")->setFloatData(control_distance);
	return Object::saveWorld(xml);
}

int ObjectGui::saveState(const Stream &stream) const {
	stream.writeString(gui_name.get());
	stream.writeUChar((unsigned char)(billboard != 0));
	stream.writeUChar((unsigned char)(background != 0));
	stream.writeFloat(physical_width);
	stream.writeFloat(physical_height);
	stream.writeInt(gui ? gui->getWidth() : 0);
	stream.writeInt(gui ? gui->getHeight() : 0);
	stream.writeFloat(control_distance);
	return Object::saveState(stream);
}

int ObjectGui::restoreState(const Stream &stream) {
	String name;
	unsigned char flags[2];
	float size[2];
	int screen[2];
	float distance;
	try {
		name = stream.readString();
	} catch(const char *) {
		Log::error("ObjectGui::restoreState(): can't read gui name\n");
		return 0;
	}
	if(stream.readUCharArray(flags,2) == 0 || stream.readFloatArray(size,2) == 0 ||
		stream.readIntArray(screen,2) == 0 || stream.readFloatArray(&distance,1) == 0) {
		Log::error("ObjectGui::restoreState(): can't read state\n");
		return 0;
	}
	create_gui(name.get());
	setBillboard(flags[0]);
	setBackground(flags[1]);
	setPhysicalSize(size[0],size[1]);
	if(gui) setScreenSize(screen[0],screen[1]);
	setControlDistance(distance);
	return Object::restoreState(stream);
}

/******************************************************************************\
*
* Intersection
*
\******************************************************************************/

/*
 */
static mat4 rotation_of(const mat4 &m) {
	mat4 r = m;
	r.setColumn3(3,vec3(0.0f,0.0f,0.0f));
	return r;
}

mat4 ObjectGui::get_frame(const mat4 &camera) const {
	const mat4 &world = getWorldTransform();
	if(billboard == 0) return world;
	return translate(world.getColumn3(3)) * rotation_of(camera);
}

int ObjectGui::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const {
	(void)surface;
	mat4 F = mat4_identity;
	if(billboard) {
		EngineCamera camera;
		if(engine.getCamera(camera) == 0) return 0;
		F = inverse(getWorldTransform()) * get_frame(*camera.imodelview);
	}
	mat4 iF = billboard ? inverse(F) : mat4_identity;
	vec3 q0 = iF * p0;
	vec3 q1 = iF * p1;
	float a = q0.z, b = q1.z;
	if(a == b) return 0;
	float t = a / (a - b);
	if(!(t >= 0.0f && t <= 1.0f)) return 0;
	vec3 q = q0 + (q1 - q0) * t;
	float u = q.x / physical_width + 0.5f;
	float v = q.y / physical_height + 0.5f;
	if(!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) return 0;
	point = F * q;
	normal = F.getColumn3(2);
	texcoord = vec4(u,v,0.0f,0.0f);
	return 1;
}

int ObjectGui::getIntersection(const vec3 &p0,const vec3 &p1,int surface) const {
	vec3 point, normal;
	vec4 texcoord;
	return getIntersection(p0,p1,point,normal,texcoord,surface);
}

int ObjectGui::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const {
	vec3 normal;
	vec4 texcoord;
	if(getIntersection(p0,p1,point,normal,texcoord,surface) == 0) return 0;
	plane = vec4(normal,0.0f);
	triangle = 0;
	return 1;
}

int ObjectGui::getMouse(const vec3 &p0,const vec3 &p1,int &x,int &y) const {
	x = y = 0;
	if(gui == nullptr) return 0;
	mat4 iworld = inverse(getWorldTransform());
	vec3 point, normal;
	vec4 texcoord;
	if(getIntersection(iworld * p0,iworld * p1,point,normal,texcoord,0) == 0) return 0;
	int sw = gui->getWidth(), sh = gui->getHeight();
	x = (int)(texcoord.x * sw);
	y = sh - (int)(texcoord.y * sh);
	return 1;
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
int ObjectGui::getPickRay(const mat4 &P,const mat4 &V,float distance,vec3 &p0,vec3 &p1) {
	App *app = engine.app;
	if(app == nullptr || app->getWidth() <= 0 || app->getHeight() <= 0) return 0;
	if(P.m00 == 0.0f || P.m11 == 0.0f) return 0;
	float mx = (float)app->getMouseX(), my = (float)app->getMouseY();
	float W = (float)app->getWidth(), H = (float)app->getHeight();
	vec3 c = V * vec3(0.0f,0.0f,0.0f);
	vec3 e = V * vec3((1.0f - 2.0f * mx / W) / P.m00,(2.0f * my / H - 1.0f) / P.m11,1.0f);
	vec3 n = e - c;
	float l2 = n.length2();
	n = (l2 < 1e-8f) ? n * 1e8f : n * (1.0f / sqrtf(l2));
	p0 = c;
	p1 = c - n * distance;
	return 1;
}

Object *ObjectGui::pickObject(const vec3 &p0,const vec3 &p1,vec4 *hit_texcoord) {
	if(hit_texcoord) *hit_texcoord = vec4(0.0f,0.0f,0.0f,1.0f);
	if(engine.world == nullptr) return nullptr;
	vec3 point, normal;
	vec4 texcoord;
	int surface = -1;
	Object *hit = engine.world->getIntersection(p0,p1,-1,point,normal,texcoord,surface);
	if(hit && hit_texcoord) *hit_texcoord = texcoord;
	return hit;
}

int ObjectGui::render(int pass,ObjectSurface *surface) {
	(void)surface;
	Render *render = engine.render;
	RenderState *state = render ? render->getState() : nullptr;
	RenderRenderer *renderer = render ? render->getRenderer() : nullptr;
	if(gui == nullptr || state == nullptr || renderer == nullptr) return 1;
	int buffer_mask = state->getBufferMask();
	int blend_src = state->getBlendSrcFunc();
	int blend_dest = state->getBlendDestFunc();
	float bias = state->getPolygonBias();
	float slope = state->getPolygonSlope();
	Texture *black = render->getBlack2DTexture();
	float w = physical_width, h = physical_height;
	
	// the black quad, a little behind the GUI, at every call
	if(background) {
		ObjectGuiMaterial::set_transform(get_frame(renderer->getIModelview()) * translate(0.0f,0.0f,-0.001f * (w + h)));
		state->setTexture(GUI_BLACK_SLOT,GUI_BLACK_SLOT,black);
		if(black) black->render2D(-w * 0.5f,-h * 0.5f,w * 0.5f,h * 0.5f);
	}
	
	int draw = background ? (pass == 0 || pass == 4) : (pass == 0 || pass == 1 || pass == 4);
	if(draw) {
		material->setPass(pass);
		state->setBufferMask(15);
		if(background) state->setPolygonOffset(bias - 10.0f,slope,nullptr);
		state->flushStates();
		state->setTexture(GUI_BLACK_SLOT,GUI_BLACK_SLOT,black);
		
		float d = (renderer->getCameraPosition() - getWorldTransform().getColumn3(3)).length();
		Widget *focus = Gui::getFocus();
		if(d > control_distance && focus && gui->isChild(focus)) focus->removeFocus();
		int buttons = engine.gui ? engine.gui->getMouseButton() : 0;
		int looking = engine.isMouseEnabled();
		vec3 p0, p1;
		if(d > control_distance || looking || renderer->isNode() || renderer->isViewport() || renderer->isReflection() ||
			getPickRay(renderer->getProjection(),renderer->getIModelview(),control_distance,p0,p1) == 0) {
			gui->render(NO_MOUSE,NO_MOUSE,buttons,0);
		} else {
			Object *hit = pickObject(p0,p1);
			int grab = Gui::getMouseGrab();
			int mine = (focus && gui->isChild(focus));
			int x = 0, y = 0, show = 0, restore = 0;
			if(hit == this || grab || mine) {
				if(getMouse(p0,p1,x,y)) show = (hit == this);
				if(hit == this && grab && mine == 0 && engine.gui && engine.gui->getActivity() == 0) {
					Gui::setFocus(nullptr);
					Gui::setMouseGrab(0);
					restore = 1;
				}
			} else {
				buttons = 0;
			}
			gui->render(x,y,buttons,show);
			if(show && engine.gui) engine.gui->setMouseCursor(0);
			if(restore && Gui::getFocus() == nullptr) {
				Gui::setFocus(focus);
				Gui::setMouseGrab(grab);
			}
		}
	}
	
	state->setBufferMask(buffer_mask);
	state->setBlendFunc(blend_src,blend_dest);
	state->setPolygonOffset(bias,slope,nullptr);
	state->setTexture(GUI_BLACK_SLOT,GUI_BLACK_SLOT,nullptr);
	state->flushStates();
	return 1;
}
