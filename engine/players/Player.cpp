/* Player: the camera node.
 */

#include "players/Player.h"

/*
 */
Player::Player(int type) : Node(type), velocity(0.0f) {
	
}

Player::~Player() {
	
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
