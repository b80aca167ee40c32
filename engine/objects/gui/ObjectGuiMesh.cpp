/* ObjectGuiMesh: the mesh and the Gui, persistence, drawing the mesh and
 * refreshing the GUI texture with the pointer from the camera player's aim.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "gui/Gui.h"
#include "gui/Widget.h"
#include "mesh/Mesh.h"
#include "objects/gui/ObjectGui.h"
#include "objects/gui/ObjectGuiMesh.h"
#include "objects/ObjectSurface.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderState.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "world/editor/Editor.h"

/*
 */
static FactoryCreator<Node,ObjectGuiMesh> object_gui_mesh_creator(Node::OBJECT_GUI_MESH);

static const int GUI_TEXTURE_SLOT = 4;

/******************************************************************************\
*
* Settings
*
\******************************************************************************/

/*
 */
ObjectGuiMesh::ObjectGuiMesh() : Object(OBJECT_GUI_MESH), control_distance(0.0f), rendered(0) {
	empty_box.set(vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f));
	empty_sphere.clear();
}

ObjectGuiMesh::ObjectGuiMesh(const char *m,const char *g) : Object(OBJECT_GUI_MESH), control_distance(0.0f), rendered(0) {
	empty_box.set(vec3(0.0f,0.0f,0.0f),vec3(0.0f,0.0f,0.0f));
	empty_sphere.clear();
	create_mesh(m);
	create_gui(g);
	update_surfaces();
	setScreenSize(512,512);
	setControlDistance(0.0f);
	rendered = 0;
}

ObjectGuiMesh::~ObjectGuiMesh() {
	
}

void ObjectGuiMesh::create_mesh(const char *name) {
	mesh_name = name ? name : "";
	if(engine.render_manager) mesh = engine.render_manager->createMesh(mesh_name.get());
}

void ObjectGuiMesh::create_gui(const char *name) {
	gui_name = name ? name : "";
	Gui *made = engine.render_manager ? engine.render_manager->createGui(gui_name.get()) : nullptr;
	gui = made;
}

int ObjectGuiMesh::check_gui(const char *func) const {
	if(gui) return 1;
	Log::error("ObjectGuiMesh::%s(): the object has no GUI\n",func);
	return 0;
}

Mesh *ObjectGuiMesh::getMesh() const {
	return mesh.get();
}

/*
 */
void ObjectGuiMesh::setScreenSize(int w,int h) {
	if(check_gui("setScreenSize") == 0) return;
	// a render target the device cannot make would end the process
	int max_w = engine.render ? engine.render->get_texture_width(w) : w;
	int max_h = engine.render ? engine.render->get_texture_height(h) : h;
	int cw = (w < 1) ? 1 : (w > max_w) ? max_w : w;
	int ch = (h < 1) ? 1 : (h > max_h) ? max_h : h;
	if(cw < 1) cw = 1;
	if(ch < 1) ch = 1;
	if(cw != w || ch != h) Log::error("ObjectGuiMesh::setScreenSize(): bad screen size %dx%d, %dx%d is used\n",w,h,cw,ch);
	gui->setSize(cw,ch);
}

int ObjectGuiMesh::getScreenWidth() const {
	return check_gui("getScreenWidth") ? gui->getWidth() : 0;
}

int ObjectGuiMesh::getScreenHeight() const {
	return check_gui("getScreenHeight") ? gui->getHeight() : 0;
}

void ObjectGuiMesh::setControlDistance(float d) {
	control_distance = (d > 0.0f) ? d : 0.0f;
}

/*
 */
Node *ObjectGuiMesh::clone() const {
	ObjectGuiMesh *dest = new ObjectGuiMesh(mesh_name.get(),gui_name.get());
	if(gui && dest->gui) dest->setScreenSize(gui->getWidth(),gui->getHeight());
	dest->setControlDistance(control_distance);
	Object::copy(dest);
	return dest;
}

/******************************************************************************\
*
* Mesh forwarding
*
\******************************************************************************/

/*
 */
const BoundBox &ObjectGuiMesh::getBoundBox() const { Mesh *m = getMesh(); return m ? m->getBoundBox() : empty_box; }
const BoundSphere &ObjectGuiMesh::getBoundSphere() const { Mesh *m = getMesh(); return m ? m->getBoundSphere() : empty_sphere; }
int ObjectGuiMesh::getNumSurfaces() const { Mesh *m = getMesh(); return m ? m->getNumSurfaces() : 0; }
int ObjectGuiMesh::findSurface(const char *name) const { Mesh *m = getMesh(); return m ? m->findSurface(name) : -1; }
const char *ObjectGuiMesh::getSurfaceName(int s) const { Mesh *m = getMesh(); return m ? m->getSurfaceName(s) : nullptr; }
int ObjectGuiMesh::getNumTriangles(int s) const { Mesh *m = getMesh(); return m ? m->getNumTriangles(s) : 0; }
const BoundBox &ObjectGuiMesh::getBoundBox(int s) const { Mesh *m = getMesh(); return m ? m->getBoundBox(s) : empty_box; }
const BoundSphere &ObjectGuiMesh::getBoundSphere(int s) const { Mesh *m = getMesh(); return m ? m->getBoundSphere(s) : empty_sphere; }

int ObjectGuiMesh::getIntersection(const vec3 &p0,const vec3 &p1,int s) const {
	Mesh *m = getMesh();
	return m ? m->getIntersection(p0,p1,s) : 0;
}

int ObjectGuiMesh::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int s) const {
	Mesh *m = getMesh();
	if(m == nullptr || m->getIntersection(p0,p1,point,plane,triangle,s) == 0) return 0;
	return unit_plane(plane);
}

int ObjectGuiMesh::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int s) const {
	Mesh *m = getMesh();
	return m ? m->getIntersection(p0,p1,point,normal,texcoord,s) : 0;
}

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
int ObjectGuiMesh::loadWorld(const Xml *xml) {
	if(xml->isChild("mesh") == 0) {
		Log::error("ObjectGuiMesh::loadWorld(): can't find mesh node\n");
		return 0;
	}
	create_mesh(xml->getChild("mesh")->getData().get());
	if(xml->isChild("gui") == 0) {
		Log::error("ObjectGuiMesh::loadWorld(): can't find gui node\n");
		return 0;
	}
	create_gui(xml->getChild("gui")->getData().get());
	if(gui) {
		int w = gui->getWidth(), h = gui->getHeight();
		if(xml->isChild("screen_width")) w = xml->getChild("screen_width")->getIntData();
		if(xml->isChild("screen_height")) h = xml->getChild("screen_height")->getIntData();
		setScreenSize(w,h);
	}
	if(xml->isChild("control_distance")) setControlDistance(xml->getChild("control_distance")->getFloatData());
	return Object::loadWorld(xml);
}

int ObjectGuiMesh::saveWorld(Xml *xml) const {
	xml->addChild("mesh")->setData(mesh_name.get());
	xml->addChild("gui")->setData(gui_name.get());
	xml->addChild("screen_width")->setIntData(gui ? gui->getWidth() : 0);
	xml->addChild("screen_height")->setIntData(gui ? gui->getHeight() : 0);
	xml->addChild("control_distance")->setFloatData(control_distance);
	return Object::saveWorld(xml);
}

int ObjectGuiMesh::saveState(const Stream &stream) const {
	stream.writeString(mesh_name.get());
	stream.writeString(gui_name.get());
	stream.writeInt(gui ? gui->getWidth() : 0);
	stream.writeInt(gui ? gui->getHeight() : 0);
	stream.writeFloat(control_distance);
	return Object::saveState(stream);
}

int ObjectGuiMesh::restoreState(const Stream &stream) {
	String m, g;
	try {
		m = stream.readString();
		g = stream.readString();
	} catch(const char *) {
		Log::error("ObjectGuiMesh::restoreState(): can't read names\n");
		return 0;
	}
	int size[2];
	float distance;
	if(stream.readIntArray(size,2) == 0 || stream.readFloatArray(&distance,1) == 0) {
		Log::error("ObjectGuiMesh::restoreState(): can't read state\n");
		return 0;
	}
	create_mesh(m.get());
	create_gui(g.get());
	if(gui) setScreenSize(size[0],size[1]);
	setControlDistance(distance);
	return Object::restoreState(stream);
}

/******************************************************************************\
*
* Drawing and the GUI texture
*
\******************************************************************************/

/*
 */
int ObjectGuiMesh::render(int pass,ObjectSurface *surface) {
	(void)pass;
	Render *render = engine.render;
	RenderState *state = render ? render->getState() : nullptr;
	Mesh *m = getMesh();
	if(state) {
		Texture *t = texture ? texture->getColorTexture(0) : render->getBlack2DTexture();
		state->setTexture(GUI_TEXTURE_SLOT,GUI_TEXTURE_SLOT,t);
	}
	int index = surface ? surface->surface : 0;
	if(m && index >= 0 && index < m->getNumSurfaces()) {
		int triangles = m->render(index);
		if(render) {
			render->addTriangles(triangles);
			render->addSurfaces(1);
			render->addDips(1);
		}
	}
	rendered = 1;
	return 1;
}

void ObjectGuiMesh::getMouse(float u,float v,int &x,int &y) const {
	x = y = 0;
	if(gui == nullptr) return;
	// texture v grows with GUI y
	x = (int)(gui->getWidth() * u);
	y = (int)(gui->getHeight() * v);
}

int ObjectGuiMesh::getPickRay(const EngineCamera *camera,vec3 &p0,vec3 &p1) const {
	App *app = engine.app;
	if(camera == nullptr || app == nullptr || app->getWidth() <= 0 || app->getHeight() <= 0) return 0;
	// the player's lens has the aspect 1: the width follows the window
	mat4 P = *camera->projection;
	P.m00 *= (float)app->getHeight() / (float)app->getWidth();
	return ObjectGui::getPickRay(P,*camera->imodelview,control_distance,p0,p1);
}

void ObjectGuiMesh::refresh(float ifps,const EngineCamera &camera) {
	rendered = 0;
	gui->update(ifps);
	int gw = gui->getWidth(), gh = gui->getHeight();
	if(texture == nullptr || texture->getWidth() != gw || texture->getHeight() != gh) {
		TextureRender *made = engine.render_manager ? engine.render_manager->createTextureRender2D(gw,gh,TEXTURE_FLAGS) : nullptr;
		texture = made;
	}
	vec3 eye = camera.imodelview->getColumn3(3);
	float d = (eye - getWorldTransform().getColumn3(3)).length();
	Widget *focus = Gui::getFocus();
	if(d > control_distance && focus && gui->isChild(focus)) focus->removeFocus();
	
	RenderState *state = engine.render ? engine.render->getState() : nullptr;
	if(texture) texture->enable();
	if(state) {
		const float clear[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
		state->setBufferMask(RENDER_BUFFER_COLOR);
		state->clearBuffer(RENDER_BUFFER_COLOR,clear,1.0f,0);
	}
	gui->enable(gw,gh);
	int buttons = engine.gui ? engine.gui->getMouseButton() : 0;
	int looking = engine.isMouseEnabled();
	vec3 p0, p1;
	if(d > control_distance || looking || getPickRay(&camera,p0,p1) == 0) {
		gui->render(NO_MOUSE,NO_MOUSE,buttons,0);
	} else {
		vec4 texcoord;
		Object *hit = ObjectGui::pickObject(p0,p1,&texcoord);
		int grab = Gui::getMouseGrab();
		int mine = (focus && gui->isChild(focus));
		int x = 0, y = 0, show = 0, restore = 0;
		if(hit == this) {
			getMouse(texcoord.x,texcoord.y,x,y);
			show = 1;
			if(grab && mine == 0 && engine.gui && engine.gui->getActivity() == 0) {
				Gui::setFocus(nullptr);
				Gui::setMouseGrab(0);
				restore = 1;
			}
		} else if(grab == 0 && mine == 0) {
			buttons = 0;
		} else {
			// a drag goes on where it was when the ray leaves the mesh
			x = gui->getMouseX();
			y = gui->getMouseY();
		}
		gui->render(x,y,buttons,show);
		if(show && engine.gui) engine.gui->setMouseCursor(0);
		if(restore && Gui::getFocus() == nullptr) {
			Gui::setFocus(focus);
			Gui::setMouseGrab(grab);
		}
	}
	gui->disable();
	if(texture) {
		texture->flush();
		texture->disable();
	}
	// the GUI's drawer binds its own program and blending behind the render
	// state: the state forgets what it holds, so the next draw sets its own
	if(state) state->clearStates();
}

void ObjectGuiMesh::update(float ifps) {
	if(needUpdate() == 0) return;
	EngineCamera camera;
	if(engine.getCamera(camera) && rendered && gui) refresh(ifps,camera);
	Node::update(ifps);
}
