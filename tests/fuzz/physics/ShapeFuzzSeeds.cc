// Writes seeds of the shape readers: a record of every kind (the first byte
// names the kind) and the elements of a few convex shapes.

#include <stdio.h>

#include <memory>
#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "physics/Physics.h"
#include "physics/shapes/Shape.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"
#include "physics/shapes/ShapeConvex.h"

// Builds shapes, bodies and a physics object in memory, saves them with their own writers and puts
// the bytes into folders named on the command line. State records start with a byte that main
// writes ahead of the saved data, while convex elements are bare text. A file that cannot be
// opened is skipped and the exit code stays 0, so the folders must exist beforehand.
static void write_file(const std::string &name, const std::string &bytes) {
	FILE *file = fopen(name.c_str(), "wb");
	if(file == nullptr) return;
	fwrite(bytes.data(), 1, bytes.size(), file);
	fclose(file);
}

// Rewinds the caller's buffer first, because writing has left its position at the end, then reads
// until getc gives -1.
static std::string bytes_of(const Buffer &buffer) {
	std::string out;
	buffer.seekSet(0);
	int c;
	while((c = buffer.getc()) != -1) out += (char)c;
	return out;
}

// Makes a prism: the lower ring fills the first sides entries, the upper ring the next. With 4
// sides, corner 1 is points[1] and points[5]. The array holds 64 points, so sides may be at most
// 32. The caller owns the result.
static ShapeConvex *hull(int sides) {
	vec3 points[64];
	for(int i = 0; i < sides; i++) {
		float a = 6.2831853f * i / sides;
		points[i] = vec3(cosf(a), sinf(a), -0.5f);
		points[i + sides] = vec3(cosf(a), sinf(a), 0.5f);
	}
	ShapeConvex *convex = new ShapeConvex();
	convex->setVertex(points, sides * 2, 0.0f);
	return convex;
}

int main(int argc, char **argv) {
	if(argc < 3) return 1;
	std::string states = argv[1];
	std::string worlds = argv[2];
	for(int type = 0; type < Shape::NUM_SHAPES; type++) {
		for(int placed = 0; placed < 2; placed++) {
			// Convex shapes come from hull, as createShape is given no points: 4 sides when plain,
			// 8 when placed.
			std::unique_ptr<Shape> shape(type == Shape::SHAPE_CONVEX ? hull(4 + placed * 4) : Shape::createShape(type));
			shape->setName(placed ? "named" : "");
			if(placed) shape->setTransform(translate(vec3(1.0f, 0.0f, 2.0f)) * rotateX(20.0f));
			Buffer record;
			record.writeUChar((unsigned char)type);
			shape->saveState(record);
			write_file(states + "/" + shape->getTypeName() + std::to_string(placed), bytes_of(record));
		}
	}
	for(int sides : { 3, 4, 12 }) {
		std::unique_ptr<ShapeConvex> convex(hull(sides));
		Xml xml("shape");
		convex->saveWorld(&xml);
		write_file(worlds + "/prism" + std::to_string(sides), xml.getSubTree().get());
	}
	if(argc >= 4) {
		std::string bodies = argv[3];
		// a dummy body without shapes, a rigid one with a moved box and a sphere
		for(int type = 0; type < 2; type++) {
			std::unique_ptr<Body> body(Body::createBody(type));
			body->setName("seed");
			if(type == 1) {
				body->addShape(new ShapeBox(vec3(1.0f, 2.0f, 3.0f)), translate(vec3(1.0f, 0.0f, 0.0f)));
				body->addShape(new ShapeSphere(0.5f));
				body->addShape(hull(5));
			}
			Buffer record;
			// Gives 0 for the dummy body and 2 for the rigid one; the physics record below uses 1.
			record.writeUChar((unsigned char)(type * 2));
			body->saveState(record);
			write_file(bodies + "/" + body->getTypeName(), bytes_of(record));
		}
		// a rigid box resting on the floor the target makes, with its contact
		{
			// Shape ids start over, so those of ground and box follow from their order here, not
			// from the shapes made above.
			Shape::clearID();
			BodyDummy floor;
			ShapeBox *ground = new ShapeBox(vec3(10.0f, 10.0f, 1.0f));
			floor.addShape(ground);
			BodyRigid body;
			ShapeBox *box = new ShapeBox(vec3(1.0f));
			body.addShape(box);
			Vector<Shape::Contact> batch;
			Shape::Contact c = { 3, vec3(0.0f), vec3(0.0f, 0.0f, 1.0f), 0.0f, 0.01f, box, ground, nullptr, -1 };
			batch.append(c);
			body.addContacts(batch);
			Buffer record;
			record.writeUChar(2);
			body.saveState(record);
			body.saveHierarchy(record);
			write_file(bodies + "/resting", bytes_of(record));
		}
		Physics physics;
		physics.setGravity(vec3(0.0f, 1.0f, -3.0f));
		physics.setNumIterations(4);
		Buffer record;
		record.writeUChar(1);
		physics.saveState(record);
		write_file(bodies + "/physics", bytes_of(record));
	}
	return 0;
}
