/* Player: the camera node.
 */

#include <math.h>

#include "base/Xml.h"
#include "math/Transform.h"
#include "players/Player.h"

static FactoryCreator<Node,PlayerDummy> player_dummy_creator(Node::PLAYER_DUMMY);

/*
 */
Player::Player(int type) : Node(type), fov(60.0f), znear(0.1f), zfar(10000.0f), velocity(0.0f) {
	update_projection();
	modelview.setIdentity();
	imodelview.setIdentity();
	offset.setIdentity();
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
	player->setOffset(offset);
	player->setVelocity(velocity);
	player->setMaterials(materials.get());
	Node::copy(player);
}

/*
 */
void Player::update(float ifps) {
	update_controls(ifps);
	Node::update(ifps);
}

void Player::update_controls(float ifps) {
	(void)ifps;
}

/*
 */
int Player::loadWorld(const Xml *xml) {
	if(xml->isChild("fov")) setFov(xml->getChild("fov")->getFloatData());
	if(xml->isChild("znear")) setZNear(xml->getChild("znear")->getFloatData());
	if(xml->isChild("zfar")) setZFar(xml->getChild("zfar")->getFloatData());
	if(xml->isChild("materials")) setMaterials(xml->getChild("materials")->getData().get());
	return Node::loadWorld(xml);
}

int Player::saveWorld(Xml *xml) const {
	if(fabsf(fov - 60.0f) >= 1e-6f) xml->addChild("fov")->setFloatData(fov);
	if(fabsf(znear - 0.1f) >= 1e-6f) xml->addChild("znear")->setFloatData(znear);
	if(fabsf(zfar - 10000.0f) >= 1e-6f) xml->addChild("zfar")->setFloatData(zfar);
	if(materials.size()) xml->addChild("materials")->setData(materials.get());
	return Node::saveWorld(xml);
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
