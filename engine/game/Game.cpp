/* Game: the game clock.
 */

#include <math.h>
#include <string.h>
#include <time.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Timer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "world/Node.h"
#include "world/editor/Editor.h"

/*
 */
Game::Game() : random((unsigned int)::time(nullptr)), noise_seed(1), player(nullptr) {
	clear();
}

Game::~Game() {
	
}

/*
 */
float Game::getIFps() const {
	if(enabled == 0) return 0.0f;
	if(ifps > 1e-6f) return ifps * scale;
	return engine.ifps * scale;
}

// the own ifps stands for the frame time too; the ftime field is the limiter's
float Game::getFTime() const {
	if(enabled == 0) return 0.0f;
	if(ifps > 1e-6f) return ifps * scale;
	return engine.ftime * scale;
}

double Game::getDayTime() const {
	return fmod(time,86400.0);
}

void Game::setScale(float s) {
	if(!(s <= 16.0f)) s = 16.0f;
	if(s < 0.0f) s = 0.0f;
	scale = s;
}

/* A compare-and-swap step keeps concurrent draws from losing or repeating
 * a state; draws of one thread see the plain sequence.
 */
unsigned int Game::step() {
	unsigned int old_seed = random.load(std::memory_order_relaxed);
	unsigned int new_seed;
	do {
		new_seed = old_seed * 1103515245u + 12345u;
	} while(random.compare_exchange_weak(old_seed,new_seed,std::memory_order_relaxed) == 0);
	return new_seed;
}

unsigned int Game::getRandom() {
	return step();
}

// the range is formed unsigned: a range wider than an int counts as below 2
int Game::getRandomInt(int from,int to) {
	int range = (int)((unsigned int)to - (unsigned int)from);
	if(range <= 1) return from;
	unsigned int limit = (2147483647u / (unsigned int)range) * (unsigned int)range;
	unsigned int seed = step();
	while(seed > limit) seed = step();
	return (int)((unsigned int)from + seed % (unsigned int)range);
}

float Game::getRandomFloat(float from,float to) {
	unsigned int bits = (step() & 0x7fffffu) | 0x3f800000u;
	float f;
	memcpy(&f,&bits,sizeof(f));
	return from + (to - from) * (f - 1.0f);
}

float Game::getNoise1(float x,float size,float frequency) const {
	return noise.getTileableTurbulence1(x,size,frequency);
}

float Game::getNoise2(const vec2 &point,const vec2 &size,float frequency) const {
	return noise.getTileableTurbulence2(point.x,point.y,size.x,size.y,frequency);
}

float Game::getNoise3(const vec3 &point,const vec3 &size,float frequency) const {
	return noise.getTileableTurbulence3(point.x,point.y,point.z,size.x,size.y,size.z,frequency);
}

void Game::set_noise_seed(unsigned int seed) {
	noise.setSeed(seed);
	noise_seed = (seed == 0) ? 1 : seed;
}

void Game::removeNode(const Node *node) {
	if(player && node && engine.getPlayerNode(player) == node) player = nullptr;
}

/*
 */
void Game::clear() {
	enabled = 1;
	ifps = -1.0f;
	ftime = -1.0f;
	scale = 1.0f;
	time = 0.0;
	random.store(0);
	set_noise_seed(0);
	player = nullptr;
}

void Game::update() {
	if(enabled == 0) return;
	float step_time = getIFps();
	time += step_time;
	// while the editor has its own camera the game's player stands still
	if(player && (engine.editor == nullptr || engine.editor->getPlayer() == nullptr)) {
		engine.getPlayerNode(player)->update(step_time);
	}
}

// a busy wait: the floor is met to the microsecond
void Game::flush(float spent) {
	if(enabled == 0 || !(ftime > 1e-6f)) return;
	long double begin = Timer::getFloatTime();
	while((long double)(ftime - spent) > Timer::getFloatTime() - begin) {
		
	}
}

/*
 */
int Game::loadWorld(const Xml *xml) {
	if(xml->isChild("enabled")) setEnabled(xml->getChild("enabled")->getBoolData());
	if(xml->isChild("ifps")) setIFps(xml->getChild("ifps")->getFloatData());
	if(xml->isChild("scale")) setScale(xml->getChild("scale")->getFloatData());
	return 1;
}

int Game::saveWorld(Xml *xml) const {
	if(enabled == 0) xml->addChild("enabled")->setBoolData(0);
	if(ifps != -1.0f) xml->addChild("ifps")->setFloatData(ifps);
	if(scale != 1.0f) xml->addChild("scale")->setFloatData(scale);
	return 1;
}

/*
 */
int Game::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)enabled);
	stream.writeFloat(ifps);
	stream.writeFloat(scale);
	stream.writeFloat((float)time);
	stream.writeUInt(random.load());
	stream.writeUInt(noise_seed);
	// the editor's own camera is no node of the world and does not come
	// back; a world node that is also the editor's player does, and a game
	// that clears the editor's player after a restore still has it
	Player *editor_player = (engine.editor) ? engine.editor->getPlayer() : nullptr;
	const Node *node = engine.getPlayerNode(player);
	if(player && (player != editor_player || engine.editor->isNode(node))) {
		stream.writeUChar(1);
		stream.writeInt(node->getID());
		stream.writeInt(node->getType());
	} else {
		stream.writeUChar(0);
	}
	return 1;
}

int Game::restoreState(const Stream &stream) {
	setEnabled(stream.readUChar());
	setIFps(stream.readFloat());
	setScale(stream.readFloat());
	time = stream.readFloat();
	setSeed(stream.readUInt());
	set_noise_seed(stream.readUInt());
	if(stream.readUChar() == 0) return 1;
	Node *node = Node::getNode(stream.readInt());
	// only a node that is a player can become one
	Player *p = engine.getNodePlayer(node);
	if(node == nullptr || stream.readInt() != node->getType() || p == nullptr) {
		Log::error("Game::restoreState(): can't find player node\n");
		return 0;
	}
	player = p;
	return 1;
}
