// libFuzzer targets of the shapes' readers. Reader 1: the first byte picks
// the kind, the rest is its saved-state record. Reader 2: the input is the
// text of a convex shape's element. Afterwards the shape is placed, tested and
// saved again, so that whatever the reader kept is used.

#include <stdint.h>
#include <stddef.h>

#include <memory>
#include <string>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "physics/shapes/Shape.h"
#include "physics/shapes/ShapeConvex.h"

static void exercise(Shape *shape) {
	shape->setTransform(translate(vec3(1.0f, 2.0f, 3.0f)) * rotateZ(30.0f));
	vec3 point, normal, center;
	shape->getIntersection(vec3(-10.0f, 0.5f, 0.5f), vec3(10.0f, 0.5f, 0.5f), point, normal);
	shape->getBuoyancy(vec4(0.0f, 0.0f, -1.0f, 2.5f), center);
	shape->getInertia();
	Buffer out;
	shape->saveState(out);
	Xml xml("shape");
	shape->saveWorld(&xml);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
#if VELMORA_FUZZ_SHAPE_READER == 1
	if(size < 1) return 0;
	std::unique_ptr<Shape> shape(Shape::createShape(data[0] % Shape::NUM_SHAPES));
	Buffer record;
	record.write(data + 1, 1, (unsigned int)(size - 1));
	record.seekSet(0);
	try {
		if(shape->restoreState(record)) exercise(shape.get());
	} catch(const char *message) {
		// the stream's read error, as the state restore's entry point reports it
	}
#else
	std::string text((const char*)data, size);
	Xml xml;
	xml.parse(text.c_str());
	ShapeConvex convex;
	convex.loadWorld(&xml);
	exercise(&convex);
#endif
	return 0;
}
