// Small objects and bodies for the object tests: named surfaces with boxes
// of their own, a body that records what reaches it, and material and
// property libraries made for each test.

#ifndef VELMORA_TESTS_OBJECTS_OBJECT_FIXTURE_H
#define VELMORA_TESTS_OBJECTS_OBJECT_FIXTURE_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "game/PropertyManager.h"
#include "objects/Object.h"
#include "physics/bodies/Body.h"
#include "render/materials/MaterialManager.h"

namespace objects_test {

// surfaces with names and object-space boxes; the object's box is their union
class BoxesObject : public Object {
	public:
		struct Part {
			std::string name;
			BoundBox box;
		};
		explicit BoxesObject(std::vector<Part> parts) : Object(Node::OBJECT_MESH), parts(parts) {
			reshape(this->parts);
		}
		void reshape(std::vector<Part> p) {
			parts = p;
			bound_box.clear();
			for(const Part &part : parts) bound_box.expand(part.box);
			if(parts.empty()) bound_box.set(vec3_zero,vec3_zero);
			bound_sphere.set(bound_box);
			spheres.clear();
			for(const Part &part : parts) spheres.push_back(BoundSphere(part.box));
			update_surfaces();
			update_world_position();
		}
		int getNumSurfaces() const override { return (int)parts.size(); }
		const char *getSurfaceName(int surface) const override { return parts[surface].name.c_str(); }
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		const BoundBox &getBoundBox(int surface) const override { return parts[surface].box; }
		const BoundSphere &getBoundSphere(int surface) const override { return spheres[surface]; }
		Node *clone() const override {
			BoxesObject *o = new BoxesObject(parts);
			copy(o);
			return o;
		}
		// what the world's classes run after a move
		void place() { update_position(); }
		using Object::update_world_sector_center;
		using Object::get_query_geometry;
		std::vector<Part> parts;
		std::vector<BoundSphere> spheres;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

inline BoxesObject::Part part(const char *name,const vec3 &min,const vec3 &max) {
	return BoxesObject::Part{ name, BoundBox(min,max) };
}

// unit boxes side by side along x, one per name
inline std::vector<BoxesObject::Part> row(std::vector<std::string> names) {
	std::vector<BoxesObject::Part> parts;
	for(size_t i = 0; i < names.size(); i++) {
		parts.push_back(BoxesObject::Part{ names[i], BoundBox(vec3(2.0f * i,0.0f,0.0f),vec3(2.0f * i + 1.0f,1.0f,1.0f)) });
	}
	return parts;
}

// a body that records the transforms pushed into it
class RecordingBody : public Body {
	public:
		RecordingBody() : Body(Body::BODY_DUMMY) { }
		std::vector<mat4> pushed;
		int objects_seen = 0;
	protected:
		void update_transform(int mode) override { pushed.push_back(getTransform()); }
		void update_object() override { objects_seen++; }
};

// material and property managers with a small library each
class ObjectLibraries : public testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			engine.material_manager = new MaterialManager();
			engine.property_manager = new PropertyManager();
			char dir[] = "/tmp/velmora_objects_XXXXXX";
			ASSERT_NE(mkdtemp(dir),nullptr);
			path = std::string(dir) + "/lib.mat";
			FILE *file = fopen(path.c_str(),"wb");
			ASSERT_NE(file,nullptr);
			fputs("<materials version=\"1.05\">\n"
				"<material name=\"stone\"><options order=\"2\"/></material>\n"
				"<material name=\"moss\" parent=\"stone\"/>\n"
				"<material name=\"wood\"/>\n"
				"</materials>\n",file);
			fclose(file);
			ASSERT_EQ(engine.material_manager->load(path.c_str()),1);
			std::string properties = "<?xml version=\"1.0\"?>\n<properties version=\"1.00\">\n"
				"<property name=\"crate\"><parameter name=\"p\" type=\"string\"/></property>\n</properties>\n";
			char ppath[] = "/tmp/velmora_properties_XXXXXX";
			int fd = mkstemp(ppath);
			ASSERT_GE(fd,0);
			ASSERT_EQ(write(fd,properties.data(),properties.size()),(ssize_t)properties.size());
			close(fd);
			ASSERT_EQ(engine.property_manager->load(ppath),1);
			unlink(ppath);
		}
		void TearDown() override {
			delete engine.material_manager;
			delete engine.property_manager;
			engine = saved;
			unlink(path.c_str());
			rmdir(path.substr(0,path.rfind('/')).c_str());
		}
		Material *find(const char *name) { return engine.material_manager->findMaterial(name); }
		EngineRegistry saved;
		std::string path;
};

} // namespace objects_test

#endif /* VELMORA_TESTS_OBJECTS_OBJECT_FIXTURE_H */
