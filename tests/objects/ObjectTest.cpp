// The object base: per-surface settings, the level-of-detail summary,
// materials and properties by index and pattern, inherited copies and the
// walks that clear them.

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/PropertyLibrary.h"

#include "engine/Engine.h"
#include "game/Property.h"
#include "game/PropertyManager.h"
#include "objects/Object.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"

using test_common::logOf;

namespace {

// an object with named surfaces and unit boxes
class NamedObject : public Object {
	public:
		// The names must be in place before update_surfaces() runs, because getNumSurfaces()
		// counts them. The call belongs in this constructor since virtual calls made while the
		// base is being constructed do not reach the overrides here.
		explicit NamedObject(std::vector<std::string> names) : Object(Node::OBJECT_DUMMY), names(names) {
			update_surfaces();
		}
		int getNumSurfaces() const override { return (int)names.size(); }
		const char *getSurfaceName(int surface) const override { return names[surface].c_str(); }
		// a point at the origin, so distances are the camera's
		const BoundSphere &getWorldBoundSphere() const override { return sphere; }
		const BoundSphere &getWorldBoundSphere(int) const override { return sphere; }
		// The new names are stored first so that the records are rebuilt for the new number of
		// surfaces.
		void rebuild(std::vector<std::string> n) { names = n; update_surfaces(); }
		std::vector<std::string> names;
		BoundSphere sphere = BoundSphere(vec3(0.0f,0.0f,0.0f),0.0f);
};

// Fixture that gives each test fresh managers in the global engine and a small material library
// loaded from a temporary file. Stone has the child moss, which has the child wet_moss; wood
// stands apart. Tests about inheritance rely on exactly these levels.
class ObjectTest : public testing::Test {
	protected:
		void SetUp() override {
			engine.material_manager = new MaterialManager();
			engine.property_manager = new PropertyManager();
			// mkdtemp() writes the generated name over the six X characters, so this has to be a
			// writable array and not a pointer to a literal.
			char dir[] = "/tmp/velmora_objects_XXXXXX";
			ASSERT_NE(mkdtemp(dir),nullptr);
			path = std::string(dir) + "/lib.mat";
			FILE *file = fopen(path.c_str(),"wb");
			ASSERT_NE(file,nullptr);
			fputs("<materials version=\"1.05\">\n"
				"<material name=\"stone\"/>\n"
				"<material name=\"moss\" parent=\"stone\"/>\n"
				"<material name=\"wet_moss\" parent=\"moss\"/>\n"
				"<material name=\"wood\"/>\n"
				"</materials>\n",file);
			// Closing the file flushes the buffered text, so it must come before the load reads
			// the same path.
			fclose(file);
			ASSERT_EQ(engine.material_manager->load(path.c_str()),1);
			ASSERT_NE(engine.material_manager->findMaterial("wet_moss"),nullptr);
		}
		// Objects local to a test body are already destroyed when this runs, so their inherited
		// copies are released while the managers still exist.
		void TearDown() override {
			delete engine.material_manager;
			engine.material_manager = nullptr;
			delete engine.property_manager;
			engine.property_manager = nullptr;
			// The file goes first because rmdir() refuses a directory that is not empty.
			unlink(path.c_str());
			rmdir(path.substr(0,path.rfind('/')).c_str());
		}
		Material *find(const char *name) { return engine.material_manager->findMaterial(name); }
		std::string path;
};

TEST_F(ObjectTest,NewSurfacesReadTheDefaults) {
	NamedObject object({ "a", "b" });
	ASSERT_EQ(object.getNumSurfaceRecords(),2);
	for(int i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(object.isEnabled(i),1);
		EXPECT_EQ(object.isHidden(i),0);
		EXPECT_EQ(object.getParent(i),-1);
		// 127 is the seven lowest bits, so all the flags checked in the next test start out set.
		EXPECT_EQ(object.getSurfaceFlags(i),127);
		EXPECT_EQ(object.getLightMask(i),-1);
		EXPECT_EQ(object.getDecalMask(i),-1);
		EXPECT_EQ(object.getIntersectionMask(i),-1);
		EXPECT_EQ(object.getCollisionMask(i),-1);
		EXPECT_EQ(object.getReflectionMask(i),-1);
		EXPECT_EQ(object.getLodMinParent(i),1);
		EXPECT_EQ(object.getLodMaxParent(i),1);
		// The limits of plus and minus 1e8 stand for no limit. The object's own range, checked at
		// the end, starts with the same pair.
		EXPECT_EQ(object.getLodMinDistance(i),-1e8f);
		EXPECT_EQ(object.getLodMaxDistance(i),1e8f);
		EXPECT_EQ(object.isLodEnabled(i),1);
		EXPECT_EQ(object.getMaterial(i),nullptr);
		EXPECT_EQ(object.getProperty(i),nullptr);
		EXPECT_EQ(object.getWorldSector(i),nullptr);
	}
	EXPECT_EQ(object.findSurface("b"),1);
	EXPECT_EQ(object.findSurface("c"),-1);
	// A null name is answered like an unknown one, with -1.
	EXPECT_EQ(object.findSurface(nullptr),-1);
	EXPECT_EQ(object.getMinDistance(),-1e8f);
	EXPECT_EQ(object.getMaxDistance(),1e8f);
}

TEST_F(ObjectTest,FlagsSetAndClearTheirOwnBit) {
	// One row per flag, holding pointers to its setter and getter and the bit they share.
	// getCollision is overloaded, so its row needs a cast to select the version that takes just a
	// surface.
	struct Case {
		const char *name;
		void (Object::*set)(int,int);
		int (Object::*get)(int) const;
		int bit;
	};
	const Case cases[] = {
		{ "decal", &Object::setDecal, &Object::getDecal, 1 },
		{ "cast_shadow", &Object::setCastShadow, &Object::getCastShadow, 2 },
		{ "receive_shadow", &Object::setReceiveShadow, &Object::getReceiveShadow, 4 },
		{ "cast_world_shadow", &Object::setCastWorldShadow, &Object::getCastWorldShadow, 8 },
		{ "receive_world_shadow", &Object::setReceiveWorldShadow, &Object::getReceiveWorldShadow, 16 },
		{ "collision", &Object::setCollision, static_cast<int (Object::*)(int) const>(&Object::getCollision), 64 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		NamedObject object({ "a", "b" });
		(object.*c.set)(0,1);
		EXPECT_EQ((object.*c.get)(1),0);
		EXPECT_EQ((object.*c.get)(0),1);
		// Only the flag's own bit may go: clearing decal leaves 126, clearing collision leaves 63.
		EXPECT_EQ(object.getSurfaceFlags(1),127 & ~c.bit);
		(object.*c.set)(5,1);
		// The flag was set with 5, and it reads back as 1. Any bits of the value beyond the flag
		// itself must not spill into neighbouring flags, so the whole set is 127 again.
		EXPECT_EQ((object.*c.get)(1),1);
		EXPECT_EQ(object.getSurfaceFlags(1),127);
	}
	NamedObject object({ "a" });
	object.setIntersection(0,0);
	EXPECT_EQ(object.getIntersection(0),0);
	// Bit 32 is the one missing from the table above; without it the flags are 95.
	EXPECT_EQ(object.getSurfaceFlags(0),127 & ~32);
}

TEST_F(ObjectTest,LodParentsAndSummary) {
	NamedObject object({ "a", "b" });
	// Parent levels below zero are stored as 0. There is no matching upper limit by surface count:
	// 3 is kept on an object with two surfaces.
	object.setLodMinParent(-5,0);
	EXPECT_EQ(object.getLodMinParent(0),0);
	object.setLodMaxParent(3,0);
	EXPECT_EQ(object.getLodMaxParent(0),3);
	
	NamedObject lods({ "a", "b" });
	lods.setLodMaxDistance(100.0f,0);
	// A single limited surface is enough to mark the object as using levels of detail.
	EXPECT_EQ(lods.isLodUsed(),1);
	EXPECT_EQ(lods.isLodObject(),1);
	EXPECT_EQ(lods.getMinDistance(),-1e8f);
	// the other surface keeps the unlimited far limit
	EXPECT_EQ(lods.getMaxDistance(),1e8f);
	lods.setLodMaxDistance(50.0f,1);
	lods.setLodMinDistance(10.0f,0);
	lods.setLodMinDistance(20.0f,1);
	// The object's range is the union of its surfaces' ranges: the smaller of 10 and 20 for the
	// near limit and the larger of 100 and 50 for the far one. A tighter range would cut off a
	// surface that should still be seen.
	EXPECT_EQ(lods.getMinDistance(),10.0f);
	EXPECT_EQ(lods.getMaxDistance(),100.0f);
	// One surface with a parent level other than 1 ends the object-wide summary, so the range
	// falls back to unlimited although the surfaces have limits of their own.
	lods.setLodMinParent(0,0);
	EXPECT_EQ(lods.isLodObject(),0);
	EXPECT_EQ(lods.getMinDistance(),-1e8f);
	EXPECT_EQ(lods.getMaxDistance(),1e8f);
	
	// a rebuild resets the summary and every record
	lods.rebuild({ "x" });
	EXPECT_EQ(lods.isLodUsed(),0);
	EXPECT_EQ(lods.getLodMinDistance(0),-1e8f);
}

TEST_F(ObjectTest,ParentOutsideTheSurfacesIsStoredAsNone) {
	NamedObject object({ "a", "b" });
	// The parent comes first and the surface second: surface 1 now hangs below surface 0.
	object.setParent(0,1);
	EXPECT_EQ(object.getParent(1),0);
	// With two surfaces, 2 is the first index out of range. The bad value is logged and also
	// replaces the earlier parent 0 with -1, so the old link does not survive.
	std::string log = logOf([&] { object.setParent(2,1); });
	EXPECT_EQ(object.getParent(1),-1);
	EXPECT_NE(log.find("bad parent surface"),std::string::npos);
	log = logOf([&] { object.setParent(-7,0); });
	EXPECT_NE(log.find("Object::setParent(): bad parent surface -7"),std::string::npos) << log;
	EXPECT_EQ(object.getParent(0),-1);
}

TEST_F(ObjectTest,MaterialsByIndexAndPattern) {
	NamedObject object({ "body", "body_lod", "glass" });
	object.setMaterial("stone",0);
	EXPECT_EQ(object.getMaterial(0),find("stone"));
	EXPECT_STREQ(object.getMaterialName(0),"stone");
	
	// an unknown name by index leaves none
	std::string log = logOf([&] { object.setMaterial("missing",0); });
	// Assigning by index drops the old material even when the new name is unknown. The pattern
	// version further down looks up the name first and leaves the surfaces alone when that fails.
	EXPECT_NE(log.find("Object::setMaterial(): can't find \"missing\" material"),std::string::npos);
	EXPECT_EQ(object.getMaterial(0),nullptr);
	
	// The pattern matches body and body_lod but not glass.
	object.setMaterial("wood","body*");
	EXPECT_EQ(object.getMaterial(0),find("wood"));
	EXPECT_EQ(object.getMaterial(1),find("wood"));
	EXPECT_EQ(object.getMaterial(2),nullptr);
	// an unknown name by pattern changes nothing
	log = logOf([&] { object.setMaterial("missing","*"); });
	EXPECT_NE(log.find("can't find \"missing\" material"),std::string::npos);
	EXPECT_EQ(object.getMaterial(0),find("wood"));
	EXPECT_EQ(object.getMaterial(1),find("wood"));
	// null by pattern clears the matching ones
	object.setMaterial((const char*)nullptr,"*_lod");
	EXPECT_EQ(object.getMaterial(1),nullptr);
	EXPECT_EQ(object.getMaterial(0),find("wood"));
}

TEST_F(ObjectTest,InheritedCopyIsMadeOnceAndDroppedOnReassignment) {
	NamedObject object({ "a", "b" });
	EXPECT_EQ(object.getMaterialInherit(0),nullptr) << "nothing to inherit from";
	EXPECT_EQ(object.isMaterialInherited(0),0);
	object.setMaterial("stone",0);
	Material *stone = find("stone");
	// An inherited copy is a child of its material, so the child count shows how many copies are
	// alive. The later checks compare against this starting number.
	int childs = stone->getNumChilds();
	Material *copy = object.getMaterialInherit(0);
	ASSERT_NE(copy,nullptr);
	EXPECT_NE(copy,stone);
	EXPECT_EQ(copy->getParent(),stone);
	// Asking again returns the existing copy, and the child count below grows by one, not two.
	EXPECT_EQ(object.getMaterialInherit(0),copy);
	EXPECT_EQ(stone->getNumChilds(),childs + 1);
	EXPECT_EQ(object.isMaterialInherited(0),1);
	// The surface reports the name of the material it inherits from, not one belonging to the
	// copy.
	EXPECT_STREQ(object.getMaterialName(0),"stone");
	object.setMaterial("wood",0);
	EXPECT_EQ(object.isMaterialInherited(0),0);
	EXPECT_EQ(stone->getNumChilds(),childs) << "the copy is destroyed";
	
	// a rebuild and the destructor destroy copies too
	object.setMaterial("stone",1);
	ASSERT_NE(object.getMaterialInherit(1),nullptr);
	// Surface 1, which held the copy, no longer exists after the rebuild. Its copy has to be
	// destroyed along with the old records or the child count would stay too high.
	object.rebuild({ "a" });
	EXPECT_EQ(stone->getNumChilds(),childs);
	{
		NamedObject other({ "a" });
		other.setMaterial("stone",0);
		ASSERT_NE(other.getMaterialInherit(0),nullptr);
		EXPECT_EQ(stone->getNumChilds(),childs + 1);
	}
	// The inner scope has ended, so the count checks the destructor of the other object.
	EXPECT_EQ(stone->getNumChilds(),childs);
}

TEST_F(ObjectTest,ClearObjectMaterialReachesOneLevelDown) {
	NamedObject object({ "same", "copy", "child", "grandchild", "other" });
	object.setMaterial("stone",0);
	object.setMaterial("stone",1);
	ASSERT_NE(object.getMaterialInherit(1),nullptr);
	object.setMaterial("moss",2);
	object.setMaterial("wet_moss",3);
	object.setMaterial("wood",4);
	// Stone itself and its direct children are cleared. The inherited copy on surface 1 counts as
	// a direct child, and so does moss; wet_moss is two steps down and stays.
	Object::clearObjectMaterial(find("stone"));
	EXPECT_EQ(object.getMaterial(0),nullptr);
	EXPECT_EQ(object.getMaterial(1),nullptr);
	EXPECT_EQ(object.isMaterialInherited(1),0);
	EXPECT_EQ(object.getMaterial(2),nullptr);
	EXPECT_EQ(object.getMaterial(3),find("wet_moss"));
	EXPECT_EQ(object.getMaterial(4),find("wood"));
}

TEST_F(ObjectTest,PropertiesByIndexPatternAndInheritance) {
	Property *base = addTestProperty("crate");
	ASSERT_NE(base,nullptr);
	NamedObject object({ "a", "b" });
	object.setProperty("crate","*");
	EXPECT_EQ(object.getProperty(0),base);
	EXPECT_EQ(object.getProperty(1),base);
	// Properties follow the same rule as materials: an unknown name by index empties surface 0 and
	// leaves surface 1 with crate.
	std::string log = logOf([&] { object.setProperty("missing",0); });
	EXPECT_NE(log.find("Object::setProperty(): can't find \"missing\" property"),std::string::npos);
	EXPECT_EQ(object.getProperty(0),nullptr);
	Property *copy = object.getPropertyInherit(1);
	ASSERT_NE(copy,nullptr);
	EXPECT_EQ(copy->getParent(),base);
	EXPECT_EQ(object.getPropertyInherit(1),copy);
	EXPECT_STREQ(object.getPropertyName(1),"crate");
	// Surface 1 holds a copy here, not the property itself, and it is cleared because the copy's
	// parent is the one given. The final child count of 0 shows that the copy was destroyed too.
	Object::clearObjectProperty(base);
	EXPECT_EQ(object.getProperty(1),nullptr);
	EXPECT_EQ(object.isPropertyInherited(1),0);
	EXPECT_EQ(base->getNumChilds(),0);
}

} // namespace

namespace {

TEST_F(ObjectTest,ManagersClearSurfacesBeforeTheyDelete) {
	// Adds oak below wood in the loaded library; the arguments are the parent, the library and the
	// new name.
	ASSERT_EQ(engine.material_manager->inheritMaterial("wood",engine.material_manager->getLibraryName(0),"oak"),1);
	NamedObject object({ "a", "b", "c" });
	object.setMaterial("oak",0);
	object.setMaterial("wood",1);
	// With the copy in place, oak has a child owned by a surface. Removing oak must make the
	// surface let go of both, or it would keep a pointer to a deleted material.
	ASSERT_NE(object.getMaterialInherit(0),nullptr);
	EXPECT_EQ(engine.material_manager->removeMaterial("oak"),1);
	EXPECT_EQ(object.getMaterial(0),nullptr);
	EXPECT_EQ(object.getMaterial(1),find("wood"));
	
	// a child whose removal is refused stays, and so do its users
	const char *library = engine.material_manager->getLibraryName(0);
	ASSERT_EQ(engine.material_manager->inheritMaterial("wood",library,"pine"),1);
	ASSERT_EQ(engine.material_manager->inheritMaterial("pine",library,"knot"),1);
	// Knot can't be edited, so it survives the removal of its parent pine. It is attached to
	// pine's own parent, wood, and surface 2 goes on using it.
	find("knot")->setEditable(0);
	object.setMaterial("pine",0);
	object.setMaterial("knot",2);
	logOf([&] { EXPECT_EQ(engine.material_manager->removeMaterial("pine"),1); });
	EXPECT_EQ(object.getMaterial(0),nullptr);
	EXPECT_EQ(object.getMaterial(2),find("knot"));
	EXPECT_EQ(find("knot")->getParent(),find("wood"));
	
	object.setMaterial("stone",2);
	// Clearing the library deletes its materials, so the surfaces using wood and stone must both
	// end with none.
	EXPECT_EQ(engine.material_manager->clear(engine.material_manager->getLibraryName(0)),1);
	EXPECT_EQ(object.getMaterial(1),nullptr);
	EXPECT_EQ(object.getMaterial(2),nullptr);
	
	Property *crate = addTestProperty("crate");
	ASSERT_NE(crate,nullptr);
	object.setProperty("crate",0);
	// The copy makes this the harder case for properties as well: surface 0 refers to a child of
	// crate when the library is cleared.
	ASSERT_NE(object.getPropertyInherit(0),nullptr);
	EXPECT_EQ(engine.property_manager->clear(engine.property_manager->getLibraryName(0)),1);
	EXPECT_EQ(object.getProperty(0),nullptr);
}

} // namespace

namespace {

// the base measures every surface to the object's sphere at the origin
TEST_F(ObjectTest,LodRangesChooseSurfacesByDistance) {
	// The ranges meet at 10: near is on up to there and far from 10 to 20, with both off beyond
	// that. The parent set below puts far under near, which gives far a chain to climb in the
	// second half.
	NamedObject object({ "near", "far" });
	object.setLodMaxDistance(10.0f,0);
	object.setLodMinDistance(10.0f,1);
	object.setLodMaxDistance(20.0f,1);
	object.setParent(0,1);
	ASSERT_EQ(object.isLodObject(),1);
	struct Case { float x; int near; int far; };
	// The cameras stand just to either side of each limit, since the result exactly at 10 or 20 is
	// not what this test fixes.
	const Case object_cases[] = {
		{ 5.0f, 1, 0 },
		{ 9.9f, 1, 0 },
		{ 10.1f, 0, 1 },
		{ 19.9f, 0, 1 },
		{ 20.1f, 0, 0 },
	};
	for(const Case &c : object_cases) {
		SCOPED_TRACE(c.x);
		object.updateLods(vec3(c.x,0.0f,0.0f));
		EXPECT_EQ(object.isLodEnabled(0),c.near);
		EXPECT_EQ(object.isLodEnabled(1),c.far);
		object.updateLods(vec3(c.x,0.0f,0.0f),1);
		EXPECT_EQ(object.isLodEnabled(1),c.far);
	}
	
	// measured along the chain: level 5 stops at the chain's top, the object
	object.setLodMinParent(5,1);
	object.setLodMaxParent(0,1);
	// Mixed parent levels rule out the object-wide summary, so the distances are worked out per
	// surface. The results stay the same because this object returns one sphere at the origin
	// whichever surface is asked about.
	ASSERT_EQ(object.isLodObject(),0);
	for(const Case &c : object_cases) {
		SCOPED_TRACE(c.x);
		object.updateLods(vec3(c.x,0.0f,0.0f));
		EXPECT_EQ(object.isLodEnabled(0),c.near);
		EXPECT_EQ(object.isLodEnabled(1),c.x > 10.0f && c.x < 20.0f);
	}
	
	// without ranges nothing is computed and every surface is on
	NamedObject plain({ "a" });
	plain.updateLods(vec3(1e6f,0.0f,0.0f));
	EXPECT_EQ(plain.isLodEnabled(0),1);
}

} // namespace
