// The physics event callbacks through the launcher, headless: the world
// script makes its player and its bodies, sets frozen, position, contact and
// broken callbacks, and logs what each function receives; two contact
// functions delete bodies, their own or another queued one. The test reads
// the log back. Also: a mesh body's createShapes() without arguments.

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "LauncherRun.h"

#include "math/Vec3.h"
#include "math/Vec4.h"
#include "mesh/Mesh.h"

namespace {

using namespace launcher_run;

const char *floor_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"ObjectDummy\" name=\"floor\">\n"
	"   <transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 -1 1</transform>\n"
	"   <body type=\"BodyDummy\"><shape type=\"ShapeBox\"><size>40 40 2</size></shape></body>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

// bodies on objects of the script's own, deleted by the script at shutdown
// unless a contact function did it before
const char *callbacks_script =
	"PlayerActor actor; int frame = 0;\n"
	"BodyDummy fz; BodyDummy f4;\n"
	"ObjectDummy op0; ObjectDummy opd; ObjectDummy oc; ObjectDummy oj0; ObjectDummy oj1; ObjectDummy ok; ObjectDummy ok1; ObjectDummy ok2;\n"
	"BodyRigid p0; BodyRigid pd; BodyRigid c; BodyRigid j0; BodyRigid j1; BodyRigid k; BodyRigid k1; BodyRigid k2;\n"
	"BodyRigid box(ObjectDummy o,vec3 p) {\n"
	"	o.setWorldTransform(translate(p));\n"
	"	BodyRigid b = new BodyRigid(o);\n"
	"	ShapeBox s = new ShapeBox(b,vec3(1.0,1.0,1.0));\n"
	"	class_remove(s);\n"
	"	return b;\n"
	"}\n"
	"vec3 where(Body b) { return b.getTransform() * vec3(0.0,0.0,0.0); }\n"
	"void on_frozen(Body b,int v) { log.message(format(\"frozen %d %d %d\\n\",b.getID() == fz.getID(),b.isFrozen(),v)); }\n"
	"void on_frozen4(Body b,int v,int w,int x) { log.message(format(\"frozen4 called %d %d %d %d\\n\",b.getID(),v,w,x)); }\n"
	"void on_pos0(Body b) { if(b.getID() == p0.getID()) log.message(format(\"pos0 %d\\n\",frame)); }\n"
	"void on_posd(Body b) { vec3 p = where(b); log.message(format(\"posd %d %.9g %.9g %.9g\\n\",frame,p.x,p.y,p.z)); }\n"
	"void on_contact(Body b,int n) {\n"
	"	int good = 0;\n"
	"	if(n >= 0 && n < b.getNumContacts()) good = b.getContactImpulse(n) >= 0.000001;\n"
	"	if(good) log.message(\"contact ok\\n\");\n"
	"	else log.message(\"contact bad\\n\");\n"
	"}\n"
	"void on_broken(Joint j,string tag) { log.message(format(\"broken %s %s %d\\n\",j.getTypeName(),tag,j.isBroken())); }\n"
	"void kill(int slot) {\n"
	"	if(slot == 0 && k != 0) { delete k; k = 0; }\n"
	"	if(slot == 1 && k1 != 0) { delete k1; k1 = 0; }\n"
	"	if(slot == 2 && k2 != 0) { delete k2; k2 = 0; }\n"
	"}\n"
	"void kill_self(Body b,int n,int slot) { log.message(format(\"kill self %d %d\\n\",slot,n < b.getNumContacts())); kill(slot); }\n"
	"void kill_other(Body b,int n,int slot) { log.message(format(\"kill other %d %d\\n\",slot,n < b.getNumContacts())); kill(3 - slot); }\n"
	"int init() {\n"
	"	actor = new PlayerActor();\n"
	"	actor.setPhysical(0);\n"
	"	actor.setWorldTransform(translate(vec3(0.0,-10.0,0.0)));\n"
	"	engine.game.setPlayer(actor);\n"
	"	engine.game.setIFps(1.0 / 60.0);\n"
	"	fz = new BodyDummy(); fz.setFrozenCallback(\"on_frozen\",7);\n"
	"	f4 = new BodyDummy(); f4.setFrozenCallback(\"on_frozen4\");\n"
	"	op0 = new ObjectDummy(); p0 = box(op0,vec3(3.0,0.0,6.0)); p0.setPositionCallback(\"on_pos0\",0.0);\n"
	"	opd = new ObjectDummy(); pd = box(opd,vec3(6.0,0.0,6.0)); pd.setPositionCallback(\"on_posd\",1.0);\n"
	"	oc = new ObjectDummy(); c = box(oc,vec3(-3.0,0.0,0.6)); c.setContactCallback(\"on_contact\");\n"
	"	oj0 = new ObjectDummy(); j0 = box(oj0,vec3(-6.0,0.0,0.5));\n"
	"	oj1 = new ObjectDummy(); j1 = box(oj1,vec3(-6.0,0.0,2.5));\n"
	"	JointBall j = new JointBall(j0,j1,vec3(-6.0,0.0,1.5));\n"
	"	class_remove(j);\n"
	"	j.setMaxForce(1.0);\n"
	"	j.setBrokenCallback(\"on_broken\",\"snap\");\n"
	"	ok = new ObjectDummy(); k = box(ok,vec3(0.0,4.0,0.6)); k.setContactCallback(\"kill_self\",0);\n"
	"	ok1 = new ObjectDummy(); k1 = box(ok1,vec3(-3.0,4.0,0.6)); k1.setContactCallback(\"kill_other\",1);\n"
	"	ok2 = new ObjectDummy(); k2 = box(ok2,vec3(3.0,4.0,0.6)); k2.setContactCallback(\"kill_other\",2);\n"
	"	return 1;\n"
	"}\n"
	"int update() {\n"
	"	frame++;\n"
	"	vec3 p = where(p0);\n"
	"	log.message(format(\"tick %d %.9g %.9g %.9g\\n\",frame,p.x,p.y,p.z));\n"
	"	if(frame == 5) { fz.setFrozen(1); fz.setFrozen(0); }\n"
	"	if(frame == 8) f4.setFrozen(1);\n"
	"	if(frame == 12) f4.setFrozen(0);\n"
	"	if(frame == 90) {\n"
	"		log.message(format(\"alive %d %d %d\\n\",k != 0,k1 != 0,k2 != 0));\n"
	"		engine.console.run(\"quit\");\n"
	"	}\n"
	"	return 1;\n"
	"}\n"
	"int shutdown() {\n"
	"	delete fz; delete f4;\n"
	"	delete p0; delete pd; delete c; delete j0; delete j1;\n"
	"	kill(0); kill(1); kill(2);\n"
	"	delete op0; delete opd; delete oc; delete oj0; delete oj1; delete ok; delete ok1; delete ok2;\n"
	"	log.message(\"shutdown done\\n\");\n"
	"	return 1;\n"
	"}\n";

class LauncherPhysicsCallbacksTest : public LauncherFixture {
	protected:
		static int count(const std::string &text, const std::string &what) {
			int n = 0;
			for(size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
			return n;
		}
		// every logged line that starts with the word, without it and its
		// "hh:mm:ss " stamp
		static std::vector<std::string> lines(const std::string &text, const std::string &word) {
			std::vector<std::string> ret;
			std::string key = word + " ";
			for(size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
				if(at < 9 || text[at - 1] != ' ' || text[at - 4] != ':' || text[at - 7] != ':') continue;
				size_t end = text.find_first_of("\n<", at);
				ret.push_back(text.substr(at + key.size(), end - at - key.size()));
			}
			return ret;
		}
};

struct Point {
	float x, y, z;
	bool operator!=(const Point &p) const { return x != p.x || y != p.y || z != p.z; }
};

} // namespace

TEST_F(LauncherPhysicsCallbacksTest, ScriptFunctionsSeeFrozenMovingTouchingAndBrokenBodies) {
	make_root("/tmp/velmora-physics-callbacks-XXXXXX", idle_script);
	write_file(data + "w.world", floor_world);
	write_file(data + "w.cpp", callbacks_script);
	int status = run("world_load w");
	std::string text = log();
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err() << text;
	ASSERT_NE(text.find("shutdown done"), std::string::npos) << text;
	
	// frozen and unfrozen in one frame: one call, with the body and value 0
	EXPECT_EQ(count(text, "frozen 1 0 7"), 1) << text;
	EXPECT_EQ(count(text, "frozen "), 1) << text;
	// four parameters: the message at each of the two runs, no call
	EXPECT_EQ(count(text, "PhysicsBodyFrozenCallback::run(): can't find \"on_frozen4\" callback function"), 2) << text;
	EXPECT_EQ(count(text, "frozen4 called"), 0) << text;
	
	// distance 0: a call for exactly the frames after which the body stood
	// elsewhere
	std::map<int, Point> ticks;
	for(const std::string &l : lines(text, "tick")) {
		int f = 0;
		Point p;
		if(sscanf(l.c_str(), "%d %f %f %f", &f, &p.x, &p.y, &p.z) == 4) ticks[f] = p;
	}
	std::set<int> moves;
	for(const std::string &l : lines(text, "pos0")) moves.insert(atoi(l.c_str()));
	ASSERT_GE(ticks.size(), 80u) << text;
	int moved = 0;
	for(const auto &t : ticks) {
		auto next = ticks.find(t.first + 1);
		if(next == ticks.end()) continue;
		bool expected = next->second != t.second;
		moved += expected;
		EXPECT_EQ(moves.count(t.first) == 1, expected) << "frame " << t.first;
	}
	EXPECT_GT(moved, 20);
	// distance 1: the first call away from the origin, then only past a
	// unit from the last call's position
	std::vector<Point> far;
	for(const std::string &l : lines(text, "posd")) {
		int f = 0;
		Point p;
		if(sscanf(l.c_str(), "%d %f %f %f", &f, &p.x, &p.y, &p.z) == 4) far.push_back(p);
	}
	ASSERT_GE(far.size(), 3u) << text;
	EXPECT_LT(far.size(), (size_t)moved);
	EXPECT_GT(sqrtf(far[0].x * far[0].x + far[0].y * far[0].y + far[0].z * far[0].z), 1.0f);
	for(size_t i = 1; i < far.size(); i++) {
		float dx = far[i].x - far[i - 1].x, dy = far[i].y - far[i - 1].y, dz = far[i].z - far[i - 1].z;
		EXPECT_GT(sqrtf(dx * dx + dy * dy + dz * dz), 1.0f) << i;
	}
	
	// contacts: (body, contact number) of a pushed contact, never one without
	EXPECT_GT(count(text, "contact ok"), 0) << text;
	EXPECT_EQ(count(text, "contact bad"), 0) << text;
	// the joint breaks under the hanging box's weight: one call
	EXPECT_EQ(count(text, "broken JointBall snap 1"), 1) << text;
	EXPECT_EQ(count(text, "broken "), 1) << text;
	
	// a function deleting its own body: one call, the rest of its records
	// dropped
	EXPECT_EQ(count(text, "kill self 0 1"), 1) << text;
	EXPECT_EQ(count(text, "kill self"), 1) << text;
	// one deleting the other queued body: that one is never called
	std::vector<std::string> others = lines(text, "kill other");
	ASSERT_FALSE(others.empty()) << text;
	for(const std::string &l : others) EXPECT_EQ(l, others[0]) << text;
	int survivor = atoi(others[0].c_str());
	ASSERT_TRUE(survivor == 1 || survivor == 2) << others[0];
	EXPECT_NE(text.find(survivor == 1 ? "alive 0 1 0" : "alive 0 0 1"), std::string::npos) << text;
}

namespace {

// hulls of a two-cube mesh: without arguments, with the defaults written
// out, and with each default changed
const char *shapes_script =
	"int count(BodyRigid b,int depth,float error,float threshold) { b.createShapes(depth,error,threshold); return b.getNumShapes(); }\n"
	"int init() {\n"
	"	ObjectMesh o = new ObjectMesh(\"cubes.mesh\");\n"
	"	BodyRigid b = new BodyRigid(o);\n"
	"	b.createShapes();\n"
	"	log.message(format(\"shapes %d %d %d %d %d\\n\",b.getNumShapes(),count(b,4,0.01,0.01),count(b,0,0.01,0.01),\n"
	"		count(b,4,5.0,0.01),count(b,4,0.01,1.0)));\n"
	"	delete b; delete o;\n"
	"	return 1;\n"
	"}\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n";

}

TEST_F(LauncherPhysicsCallbacksTest, CreateShapesWithoutArgumentsTakesTheDefaults) {
	make_root("/tmp/velmora-physics-shapes-XXXXXX", shapes_script);
	// two unit cubes two units apart
	Mesh mesh;
	const int faces[6][4] = { { 0, 2, 3, 1 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 }, { 2, 6, 7, 3 }, { 0, 4, 6, 2 }, { 1, 3, 7, 5 } };
	std::vector<Mesh::Vertex> v;
	for(int cube = 0; cube < 2; cube++) {
		for(const auto &f : faces) {
			const int t[6] = { f[0], f[1], f[2], f[0], f[2], f[3] };
			for(int k : t) {
				Mesh::Vertex vertex;
				vertex.position = vec3(3.0f * cube + (float)(k & 1), (float)((k >> 1) & 1), (float)((k >> 2) & 1));
				vertex.normal = vec3(0.0f, 0.0f, 1.0f);
				vertex.texcoord = vec4(0.0f);
				v.push_back(vertex);
			}
		}
	}
	mesh.addTriangleSurface("cubes", v.data(), (int)v.size(), 0);
	ASSERT_EQ(mesh.save((data + "cubes.mesh").c_str()), 1);
	int status = run("quit");
	std::string text = log();
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err() << text;
	std::vector<std::string> l = lines(text, "shapes");
	ASSERT_EQ(l.size(), 1u) << text;
	int none = 0, defaults = 0, depth = 0, error = 0, threshold = 0;
	ASSERT_EQ(sscanf(l[0].c_str(), "%d %d %d %d %d", &none, &defaults, &depth, &error, &threshold), 5) << l[0];
	EXPECT_GE(none, 2);
	EXPECT_EQ(none, defaults);
	// each of the three defaults matters here
	EXPECT_NE(none, depth);
	EXPECT_NE(none, error);
	EXPECT_NE(none, threshold);
}
