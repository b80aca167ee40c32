/* Player: the camera node.
 */

#include <math.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "math/Transform.h"
#include "players/Controls.h"
#include "players/ControlsApp.h"
#include "players/Player.h"
#include "players/PlayerActor.h"
#include "players/PlayerPersecutor.h"
#include "players/PlayerSpectator.h"
#include "render/renderer/Visualizer.h"

// all kinds here, beside the base, so that a static link keeps every creator
static FactoryCreator<Node,PlayerDummy> player_dummy_creator(Node::PLAYER_DUMMY);
static FactoryCreator<Node,PlayerSpectator> player_spectator_creator(Node::PLAYER_SPECTATOR);
static FactoryCreator<Node,PlayerPersecutor> player_persecutor_creator(Node::PLAYER_PERSECUTOR);
static FactoryCreator<Node,PlayerActor> player_actor_creator(Node::PLAYER_ACTOR);

/*
 */
Player::Player(int type) : Node(type), fov(60.0f), znear(0.1f), zfar(10000.0f), up(0.0f,0.0f,1.0f), velocity(0.0f), controlled(1), controls(nullptr), controls_frame(-1), controls_id(-1) {
	update_projection();
	modelview.setIdentity();
	imodelview.setIdentity();
	offset.setIdentity();
	controls = engine.controls;
}

Player::~Player() {
	
}

/* The aspect stays 1: the renderer corrects the width for its viewport.
 */
void Player::update_projection() {
	projection = perspective(fov,1.0f,znear,zfar);
}

void Player::setFov(float f) {
	// NaN takes the lower bound
	fov = (f > 0.0f) ? ((f < 180.0f) ? f : 180.0f) : 0.0f;
	update_projection();
}

void Player::setZNear(float z) {
	znear = (z > 0.0f) ? z : 0.0f;
	update_projection();
}

void Player::setZFar(float z) {
	zfar = (z > 0.0f) ? z : 0.0f;
	update_projection();
}

void Player::setModelview(const mat4 &m) {
	modelview = m;
	inverse(imodelview,m);
}

void Player::setUp(const vec3 &u) {
	up = normalize(u);
}

Controls *Player::getControls() const {
	return Controls::isControls(controls) ? controls : nullptr;
}

void Player::update_transform() {
	modelview = getIWorldTransform();
	imodelview = getWorldTransform();
	Node::update_transform();
}

void Player::copy(Player *player) const {
	player->setFov(fov);
	player->setZNear(znear);
	player->setZFar(zfar);
	player->setProjection(projection);
	player->setModelview(modelview);
	player->setUp(up);
	player->setOffset(offset);
	player->setVelocity(velocity);
	player->setMaterials(materials.get());
	player->setControlled(controlled);
	player->setControls(controls);
	Node::copy(player);
}

/*
 */
void Player::push_out(Shape *shape,Vector<Shape::Contact> &contacts,vec3 &point,vec3 *velocity,PushOut &hooks) {
	for(int pass = 0; pass < 4; pass++) {
		hooks.place(point);
		contacts.clear();
		if(shape->getCollision(contacts,0.0f) == 0 || contacts.size() == 0) break;
		float k = 1.0f / contacts.size();
		for(int i = 0; i < contacts.size(); i++) {
			const Shape::Contact &c = contacts[i];
			point += c.normal * (c.depth * k);
			if(velocity) *velocity -= c.normal * dot(*velocity,c.normal);
			hooks.touch(c);
		}
		hooks.pushed();
	}
}

/*
 */
/* The world updates the nodes the renderer saw again after the game did,
 * resetting their frames: the player keeps its own, so its controls run
 * once an engine frame.
 */
void Player::update(float ifps) {
	if(controls_frame != engine.frame) {
		controls_frame = engine.frame;
		updateControls(ifps);
	}
	Node::update(ifps);
}

void Player::updateControls(float ifps) {
	update_controls(ifps);
}

void Player::update_controls(float ifps) {
	(void)ifps;
}

/*
 */
void Player::renderHandler() {
	if(engine.game && engine.game->getPlayer() == this) return;
	if(engine.visualizer) engine.visualizer->renderBoxHandler(this,vec3(1.0f / 3.0f),vec4(1.0f,1.0f,1.0f,1.0f));
}

void Player::renderVisualizer() {
	if(engine.visualizer) engine.visualizer->renderFrustum(getWorldTransform(),projection,vec4(1.0f,1.0f,1.0f,1.0f));
}

/*
 */
int Player::loadWorld(const Xml *xml) {
	if(xml->isChild("fov")) setFov(xml->getChild("fov")->getFloatData());
	if(xml->isChild("znear")) setZNear(xml->getChild("znear")->getFloatData());
	if(xml->isChild("zfar")) setZFar(xml->getChild("zfar")->getFloatData());
	// stored as read: the file's vector is not normalised
	if(xml->isChild("up")) xml->getChild("up")->getFloatArrayData(up.v,3);
	if(xml->isChild("offset")) xml->getChild("offset")->getFloatArrayData(offset.mat,16);
	if(xml->isChild("materials")) setMaterials(xml->getChild("materials")->getData().get());
	if(xml->isChild("controlled")) setControlled(xml->getChild("controlled")->getBoolData());
	return Node::loadWorld(xml);
}

int Player::saveWorld(Xml *xml) const {
	if(fabsf(fov - 60.0f) >= 1e-6f) xml->addChild("fov")->setFloatData(fov);
	if(fabsf(znear - 0.1f) >= 1e-6f) xml->addChild("znear")->setFloatData(znear);
	if(fabsf(zfar - 10000.0f) >= 1e-6f) xml->addChild("zfar")->setFloatData(zfar);
	if(fabsf(up.x) >= 1e-6f || fabsf(up.y) >= 1e-6f || fabsf(up.z - 1.0f) >= 1e-6f) xml->addChild("up")->setFloatArrayData(up.v,3);
	if(compare(offset,mat4_identity,1e-6f) == 0) xml->addChild("offset")->setFloatArrayData(offset.mat,16);
	if(materials.size()) xml->addChild("materials")->setData(materials.get());
	if(controlled == 0) xml->addChild("controlled")->setBoolData(0);
	return Node::saveWorld(xml);
}

/* A subclass writes its own block first.
 */
int Player::saveState(const Stream &stream) const {
	const float lens[3] = { fov, znear, zfar };
	stream.writeFloatArray(lens,3);
	stream.writeFloatArray(projection.mat,16);
	stream.writeFloatArray(modelview.mat,16);
	stream.writeFloatArray(imodelview.mat,16);
	stream.writeFloatArray(up.v,3);
	stream.writeFloatArray(offset.mat,16);
	stream.writeFloatArray(velocity.v,3);
	stream.writeString(materials.get());
	stream.writeUChar((unsigned char)(controlled != 0));
	Controls *c = getControls();
	if(c) {
		stream.writeUChar(1);
		stream.writeInt(c->getID());
	} else {
		stream.writeUChar(0);
	}
	return Node::saveState(stream);
}

int Player::restoreState(const Stream &stream) {
	float lens[3];
	mat4 p,m,im,o;
	vec3 u,v;
	if(stream.readFloatArray(lens,3) == 0 || stream.readFloatArray(p.mat,16) == 0 ||
		stream.readFloatArray(m.mat,16) == 0 || stream.readFloatArray(im.mat,16) == 0 ||
		stream.readFloatArray(u.v,3) == 0 || stream.readFloatArray(o.mat,16) == 0 ||
		stream.readFloatArray(v.v,3) == 0) {
		Log::error("Player::restoreState(): can't read state\n");
		return 0;
	}
	char name[4096];
	if(stream.readString(name,sizeof(name)) == 0) {
		Log::error("Player::restoreState(): can't read materials\n");
		return 0;
	}
	fov = lens[0];
	znear = lens[1];
	zfar = lens[2];
	projection = p;
	modelview = m;
	imodelview = im;
	up = u;
	offset = o;
	velocity = v;
	materials = name;
	controlled = stream.readUChar();
	controls_id = -1;
	if(stream.readUChar()) {
		int id = stream.readInt();
		if(Node::isRestoringWorld()) {
			// the script that made the controls is read after the nodes:
			// the id may name an object not yet back, or one it displaces
			controls = nullptr;
			controls_id = id;
		} else {
			Controls *c = Controls::getControls(id);
			if(c == nullptr) return 0;
			controls = c;
		}
	} else {
		controls = nullptr;
	}
	return Node::restoreState(stream);
}

/* The hierarchy pass of a world state comes after the scripts' states, so
 * every controls object the state brings back holds its saved id by now.
 */
int Player::restoreHierarchy(const Stream &stream) {
	if(controls_id != -1) {
		Controls *c = Controls::getControls(controls_id);
		if(c == nullptr) return 0;
		controls = c;
		controls_id = -1;
	}
	return Node::restoreHierarchy(stream);
}

/******************************************************************************\
*
* PlayerDummy
*
\******************************************************************************/

/*
 */
PlayerDummy::PlayerDummy() : Player(PLAYER_DUMMY) {
	
}

PlayerDummy::~PlayerDummy() {
	
}

PlayerDummy *PlayerDummy::clone() const {
	PlayerDummy *player = new PlayerDummy();
	copy(player);
	return player;
}
