// Writes seeds of the scene's state block: no snapshot, an empty snapshot,
// and one holding a rigid body's snapshot record (body id 0).

#include <stdio.h>

#include <string>

#include "base/Buffer.h"
#include "engine/Engine.h"
#include "physics/bodies/Body.h"
#include "physics/Physics.h"
#include "physics/PhysicsScene.h"

static void write_file(const std::string &name, const Buffer &buffer) {
	FILE *file = fopen(name.c_str(), "wb");
	if(file == nullptr) return;
	fwrite(buffer.getData(), 1, buffer.getSize(), file);
	fclose(file);
}

int main(int argc, char **argv) {
	if(argc < 2) return 1;
	std::string out = argv[1];
	engine.physics = new Physics();
	Body::clearID();
	BodyRigid *body = new BodyRigid();
	body->setLinearVelocity(vec3(1.0f, 2.0f, 3.0f));
	Buffer record;
	body->saveScene(record);
	
	PhysicsScene scene;
	Buffer empty;
	scene.saveState(empty);
	write_file(out + "/none", empty);
	scene.saveScene();
	Buffer one;
	scene.saveState(one);
	write_file(out + "/empty_snapshot", one);
	
	// two snapshots, the first with the body's record
	Buffer block;
	block.writeInt(2);
	block.writeInt(2);
	block.writeInt(0);
	block.writeInt(5);
	block.writeInt(1);
	block.writeInt(body->getID());
	block.writeInt(record.getSize());
	block.writeInt(0);
	block.writeInt(record.getSize());
	block.write(record.getData(), 1, record.getSize());
	block.writeInt(1);
	block.writeInt(6);
	block.writeInt(0);
	block.writeInt(0);
	block.writeInt(0);
	write_file(out + "/body_snapshot", block);
	delete body;
	return 0;
}
