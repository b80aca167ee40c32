// Terrain files: sizes and layout of the main and side files, the values
// stored, the reader's refusals and messages, and saving.

#include <gtest/gtest.h>

#include <float.h>
#include <math.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "common/SaveFaults.h"
#include "filesystem/FileSystem.h"
#include "filesystem/FsTestUtil.h"
#include "TerrainTestUtil.h"

using namespace terrain_test;
using test_common::logOf;

namespace {

// a main file of the given header and node count, boxes all flat
std::vector<unsigned char> mainFile(int magic,int sx,int sy,float step,float height,float lod,int nodes) {
	std::vector<unsigned char> ret(24 + nodes * 24,0);
	int header[6] = { magic, sx, sy, 0, 0, 0 };
	memcpy(&header[3],&step,4);
	memcpy(&header[4],&height,4);
	memcpy(&header[5],&lod,4);
	memcpy(ret.data(),header,24);
	return ret;
}

unsigned short value(const std::vector<unsigned char> &file,size_t offset) {
	return (unsigned short)(file[offset] | (file[offset + 1] << 8));
}

} // namespace

TEST(TerrainFile, BytesOfOneLeaf) {
	Folder folder;
	std::string name = folder.file("t");
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(257,257,2.0f,100.0f));
	terrain.setHeight(1,0,100.0f);		// the scale: 32767
	terrain.setHeight(2,0,-3.0f);		// below 0: 0
	terrain.setHeight(3,0,50.0f);
	terrain.setHole(16,16,1);			// on the 16-grid: also in the subsample
	terrain.setHole(5,0,1);
	ASSERT_EQ(terrain.save(name.c_str()),1);
	EXPECT_EQ(fileSize(name),48);
	std::vector<unsigned char> side = readFile(name + "0000");
	ASSERT_EQ(side.size(),132676u);
	std::vector<unsigned char> main = readFile(name);
	EXPECT_EQ(std::string(main.begin(),main.begin() + 4),"tr03");
	EXPECT_EQ(value(side,2),32767);
	EXPECT_EQ(value(side,4),0);
	EXPECT_EQ(value(side,6),16384);		// 16383.5, to nearest
	EXPECT_EQ(value(side,10),0x8000);
	EXPECT_EQ(value(side,(16 * 257 + 16) * 2),0x8000);
	EXPECT_EQ(value(side,132098 + (17 + 1) * 2),0x8000);
	EXPECT_EQ(value(side,132098),0);
	// read back: heights in steps of scale / 32767, holes, and no heights yet
	RecordingTerrain back;
	ASSERT_EQ(back.load(name.c_str()),1);
	EXPECT_EQ(back.get_surface(0,0)->heights,nullptr);
	EXPECT_FLOAT_EQ(back.getHeight(1,0),100.0f);
	EXPECT_NEAR(back.getHeight(3,0),50.0f,100.0f / 32767.0f);
	EXPECT_EQ(back.getHole(5,0),1);
	EXPECT_EQ(back.getHole(4,0),0);
	EXPECT_EQ(back.getStep(),2.0f);
}

// every stored value, from heights as a load makes them: a save writes each
// one back, and a save after a load rewrites the same side file
TEST(TerrainFile, SaveKeepsEveryStoredValue) {
	// the smallest scale taken: 32767 / scale is finite from there on
	float smallest = 32767.0f / FLT_MAX;
	while(!std::isfinite(32767.0f / smallest)) smallest = nextafterf(smallest,1.0f);
	const float scales[] = { 100.0f, 37.5f, 255.0f, 1000.0f, 12.3f, 3.0f, smallest, 2.0f * smallest, 32767.0f * FLT_MIN, 1e-20f, 9.9e29f };
	for(float scale : scales) {
		SCOPED_TRACE(scale);
		Folder folder;
		std::string name = folder.file("t"),again = folder.file("u");
		RecordingTerrain terrain;
		ASSERT_TRUE(terrain.create(257,257,1.0f,scale));
		const float step = scale / 32767.0f;
		for(int k = 0; k < 257 * 257; k++) terrain.setHeight(k % 257,k / 257,(float)(k % 32768) * step);
		terrain.setHeight(5,5,scale);
		ASSERT_EQ(terrain.save(name.c_str()),1);
		std::vector<unsigned char> side = readFile(name + "0000");
		ASSERT_EQ(side.size(),132676u);
		int wrong = 0;
		for(int k = 0; k < 257 * 257; k++) {
			int expected = (k == 5 * 257 + 5) ? 32767 : k % 32768;
			if(value(side,(size_t)k * 2) != expected) wrong++;
		}
		EXPECT_EQ(wrong,0);
		
		RecordingTerrain back;
		ASSERT_EQ(back.load(name.c_str()),1);
		back.setHeight(7,7,back.getHeight(7,7));
		ASSERT_EQ(back.save(again.c_str()),1);
		EXPECT_TRUE(readFile(again + "0000") == side);
	}
}

TEST(TerrainFile, RecordsOfFourLeavesAndTheirBoxes) {
	Folder folder;
	std::string name = folder.file("t");
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(513,513,1.0f,10.0f));
	// one marker per leaf at its first point
	terrain.setHeight(1,1,1.0f);
	terrain.setHeight(257,1,2.0f);
	terrain.setHeight(1,257,3.0f);
	terrain.setHeight(257,257,4.0f);
	terrain.setLodDistance(7.0f);
	ASSERT_EQ(terrain.save(name.c_str()),1);
	EXPECT_EQ(fileSize(name),144);
	std::vector<unsigned char> side = readFile(name + "0000");
	ASSERT_EQ(side.size(),4u * 132676u);
	for(int record = 0; record < 4; record++) {
		EXPECT_EQ(value(side,record * 132676 + 258 * 2),(int)((record + 1) * 3276.7f + 0.5f)) << record;
	}
	// the root's box spans the heights after the save's update
	RecordingTerrain back;
	ASSERT_EQ(back.load(name.c_str()),1);
	EXPECT_EQ(back.getLodDistance(),7.0f);
	EXPECT_FLOAT_EQ(back.getBoundBox().getMax().z,4.0f);
	EXPECT_FLOAT_EQ(back.getBoundBox().getMax().x,512.0f);
	EXPECT_FLOAT_EQ(back.get_surface(1,1)->getBoundBox().getMin().x,256.0f);
}

/* A large grid's side files by hand: sparse files of 256 records, one leaf
 * marked where its file and record must be.
 */
TEST(TerrainFile, SideFilesOfALargeGrid) {
	Folder folder;
	std::string name = folder.file("big");
	std::vector<unsigned char> main = mainFile(0x33307274,8193,8193,1.0f,32767.0f,1e8f,1365);
	writeFile(name,main.data(),main.size());
	for(int i = 0; i < 4; i++) {
		char suffix[8];
		snprintf(suffix,sizeof(suffix),"%04x",i);
		std::string side = name + suffix;
		FILE *f = fopen(side.c_str(),"wb");
		ASSERT_NE(f,nullptr);
		ASSERT_EQ(ftruncate(fileno(f),256 * 132676),0);
		// leaf (17, 18) lives in file 3 as record 33; leaf (1, 2) in file 0 as record 33
		unsigned short marker = (unsigned short)(100 + i);
		fseek(f,33 * 132676,SEEK_SET);
		fwrite(&marker,2,1,f);
		fclose(f);
	}
	RecordingTerrain terrain;
	ASSERT_EQ(terrain.load(name.c_str()),1);
	EXPECT_EQ(terrain.getNumFiles(),4);
	EXPECT_EQ(terrain.getHeight(17 * 256,18 * 256),103.0f);
	EXPECT_EQ(terrain.getHeight(1 * 256,2 * 256),100.0f);
	EXPECT_EQ(terrain.getHeight(17 * 256,2 * 256),101.0f);
	EXPECT_EQ(terrain.getHeight(1 * 256,18 * 256),102.0f);
	EXPECT_EQ(terrain.getHeight(1 * 256 + 1,2 * 256),0.0f);
}

TEST(TerrainFile, RefusedMainFiles) {
	Folder folder;
	struct Case {
		std::vector<unsigned char> bytes;
		std::string message;	// %s stands for the file's name
	} cases[] = {
		{ mainFile(0x32307274,257,257,1.0f,1.0f,1.0f,1), "Terrain::load(): wrong magic 0x32307274 in \"%s\" file\n" },
		{ std::vector<unsigned char>{ 't', 'r' }, "Terrain::load(): wrong magic 0x0000 in \"%s\" file\n" },
		{ std::vector<unsigned char>{ 't', 'r', '0', '3', 1, 1 }, "Terrain::load(): \"%s\" file is too short\n" },
		{ mainFile(0x33307274,257,257,1.0f,1.0f,1.0f,0), "Terrain::load(): \"%s\" file is too short for 1 boxes\n" },
		{ mainFile(0x33307274,513,513,1.0f,1.0f,1.0f,4), "Terrain::load(): \"%s\" file is too short for 5 boxes\n" },
		{ mainFile(0x33307274,257,257,0.0f,1.0f,1.0f,1), "Terrain::load(): bad step 0 or height 1 in \"%s\" file\n" },
		{ mainFile(0x33307274,257,257,1.0f,-2.0f,1.0f,1), "Terrain::load(): bad step 1 or height -2 in \"%s\" file\n" },
		{ mainFile(0x33307274,257,257,NAN,1.0f,1.0f,1), "Terrain::load(): bad step nan or height 1 in \"%s\" file\n" },
		// scales whose numbers break down: heights that would not come back
		// from a save, a step below the normal floats
		{ mainFile(0x33307274,257,257,1.0f,4.6e-41f,1.0f,1), "Terrain::load(): bad step 1 or height 4.60004e-41 in \"%s\" file\n" },
		{ mainFile(0x33307274,257,257,1.0f,2.3e-41f,1.0f,1), "Terrain::load(): bad step 1 or height 2.29995e-41 in \"%s\" file\n" },
		{ mainFile(0x33307274,257,257,1.0f,1e-36f,1.0f,1), "Terrain::load(): bad step 1 or height 1e-36 in \"%s\" file\n" },
		{ mainFile(0x33307274,257,257,1.0f,nextafterf(32767.0f / FLT_MAX,0.0f),1.0f,1), "Terrain::load(): bad step 1 or height 9.62936e-35 in \"%s\" file\n" },
		{ mainFile(0x33307274,257,257,1e-40f,1.0f,1.0f,1), "Terrain::load(): bad step 9.99995e-41 or height 1 in \"%s\" file\n" },
		{ mainFile(0x33307274,257,257,nextafterf(FLT_MIN,0.0f),1.0f,1.0f,1), "Terrain::load(): bad step 1.17549e-38 or height 1 in \"%s\" file\n" },
		{ mainFile(0x33307274,(1 << 30) + 1,257,1.0f,1.0f,1.0f,1),
			"Terrain::create_surfaces(): bad terrain size 1073741825x257 maximum terrain size is 65537\nTerrain::load(): bad terrain size in \"%s\" file\n" },
		{ mainFile(0x33307274,300,257,1.0f,1.0f,1.0f,1),
			"Terrain::create_surfaces(): bad terrain size 300x257 is not power of two plus one\nTerrain::load(): bad terrain size in \"%s\" file\n" },
	};
	int i = 0;
	for(const Case &c : cases) {
		std::string name = folder.file("bad" + std::to_string(i++));
		writeFile(name,c.bytes.data(),c.bytes.size());
		RecordingTerrain terrain;
		int ret = 1;
		std::string log = logOf([&] { ret = terrain.load(name.c_str()); });
		std::string expected = c.message;
		size_t at = expected.find("%s");
		expected.replace(at,2,name);
		EXPECT_EQ(ret,0) << expected;
		EXPECT_EQ(log,expected);
		EXPECT_FALSE(terrain.isLoaded());
	}
	RecordingTerrain terrain;
	std::string missing = folder.file("missing");
	std::string log = logOf([&] { EXPECT_EQ(terrain.load(missing.c_str()),0); });
	EXPECT_EQ(log,"Terrain::load(): can't open \"" + missing + "\" file\n");
}

/* A scale that reads its points as next to nothing would save them as 0 or
 * 32767: the file is refused and stays as it was.
 */
TEST(TerrainFile, VanishingHeightScaleIsRefusedAndTheFilesStay) {
	Folder folder;
	std::string name = folder.file("t");
	std::vector<unsigned char> main = mainFile(0x33307274,257,257,1.0f,4.6e-41f,1.0f,1);
	writeFile(name,main.data(),main.size());
	std::vector<unsigned char> side(132676,0);
	side[0] = 32575 & 0xff;
	side[1] = 32575 >> 8;
	side[2] = 0;
	side[3] = 1;
	writeFile(name + "0000",side.data(),side.size());
	RecordingTerrain terrain;
	int ret = 1;
	std::string log = logOf([&] { ret = terrain.load(name.c_str()); });
	EXPECT_EQ(ret,0);
	EXPECT_EQ(log,"Terrain::load(): bad step 1 or height 4.60004e-41 in \"" + name + "\" file\n");
	EXPECT_FALSE(terrain.isLoaded());
	log = logOf([&] { EXPECT_EQ(terrain.save(name.c_str()),0); });
	EXPECT_EQ(log,"Terrain::save(): terrain is not loaded\n");
	EXPECT_EQ(readFile(name),main);
	EXPECT_EQ(readFile(name + "0000"),side);
	// nor can such a terrain be made
	log = logOf([&] { EXPECT_EQ(terrain.create(257,257,1.0f,4.6e-41f),0); });
	EXPECT_EQ(log,"Terrain::create_surfaces(): bad terrain step 1 or height 4.60004e-41\n");
	EXPECT_FALSE(terrain.isLoaded());
}

/* Under a new name the side files are written too, whether or not the
 * leaves were edited; the copy then stands alone.
 */
TEST(TerrainFile, SaveUnderANewNameWritesEverySideFile) {
	Folder folder;
	std::string name = folder.file("t"),copy = folder.file("copy");
	{
		// two side files of 16 leaves each
		RecordingTerrain terrain;
		ASSERT_TRUE(terrain.create(8193,257,1.0f,50.0f));
		for(int x = 0; x < 8193; x += 7) terrain.setHeight(x,x % 257,(float)(x % 50));
		terrain.setHole(4100,3,1);
		ASSERT_EQ(terrain.save(name.c_str()),1);
	}
	RecordingTerrain original;
	ASSERT_EQ(original.load(name.c_str()),1);
	RecordingTerrain terrain;
	ASSERT_EQ(terrain.load(name.c_str()),1);
	// the second file can't be put in place at first (its rename fails after
	// those of the main file and the first side file): the save says so,
	// and the next save under the same name still writes it
	int ret = 1;
	std::string log;
	{
		test_common::SaveFault fault(FileSave::CALL_RENAME,3,EIO);
		log = logOf([&] { ret = terrain.save(copy.c_str()); });
	}
	EXPECT_EQ(ret,0);
	EXPECT_EQ(log,"FileSave::commit(): can't write \"" + copy + "0001\" file: Input/output error\n"
		"Terrain::save(): can't create \"" + copy + "0001\" file\n");
	log = logOf([&] { ret = terrain.save(copy.c_str()); });
	EXPECT_EQ(ret,1);
	EXPECT_EQ(log,"");
	EXPECT_EQ(readFile(copy + "0000"),readFile(name + "0000"));
	EXPECT_EQ(readFile(copy + "0001"),readFile(name + "0001"));
	
	RecordingTerrain back;
	log = logOf([&] { ret = back.load(copy.c_str()); });
	EXPECT_EQ(ret,1);
	EXPECT_EQ(log,"");
	int wrong = 0;
	for(int y = 0; y < 257; y++) {
		for(int x = 0; x < 8193; x++) wrong += (back.getHeight(x,y) != original.getHeight(x,y) || back.getHole(x,y) != original.getHole(x,y));
	}
	EXPECT_EQ(wrong,0);
	EXPECT_NEAR(back.getHeight(7,7),7.0f,50.0f / 32767.0f);
	EXPECT_EQ(back.getHole(4100,3),1);
	
	// the terrain now reads and writes the copy; the original stays
	std::vector<unsigned char> before = readFile(name + "0001");
	terrain.setHeight(4097,1,20.0f);
	ASSERT_EQ(terrain.save(copy.c_str()),1);
	EXPECT_EQ(readFile(name + "0001"),before);
	RecordingTerrain edited;
	ASSERT_EQ(edited.load(copy.c_str()),1);
	EXPECT_NEAR(edited.getHeight(4097,1),20.0f,50.0f / 32767.0f);
}

/* A data file is saved where the file system found it, through temporary
 * files beside it: nothing lands in the program's folder, with or without
 * the side file at load.
 */
TEST(TerrainFile, SaveOfADataFileWritesItInPlace) {
	fstest::AppDir app("tersave");
	for(const char *name : { "kept", "sideless" }) {
		RecordingTerrain terrain;
		ASSERT_TRUE(terrain.create(257,257,1.0f,10.0f));
		ASSERT_EQ(terrain.save((app.data() + name).c_str()),1);
	}
	ASSERT_EQ(unlink((app.data() + "sideless0000").c_str()),0);
	struct Mounted {
		Mounted() { engine.filesystem = &fs; }
		~Mounted() { engine.filesystem = nullptr; }
		FileSystem fs;
	};
	auto exists = [](const std::string &path) { return access(path.c_str(),F_OK) == 0; };
	{
		Mounted mounted;
		ASSERT_EQ(mounted.fs.init(nullptr),1);
		for(const char *name : { "kept", "sideless" }) {
			SCOPED_TRACE(name);
			RecordingTerrain terrain;
			int ret = 0;
			logOf([&] { ret = terrain.load(name); });
			ASSERT_EQ(ret,1);
			terrain.setHeight(5,5,7.0f);
			EXPECT_EQ(terrain.save(name),1);
			for(const char *suffix : { "", "0000", ".tmp", "0000.tmp" }) {
				EXPECT_FALSE(exists(app.path + name + suffix)) << suffix;
			}
			EXPECT_FALSE(exists(app.data() + name + ".tmp"));
			EXPECT_FALSE(exists(app.data() + name + "0000.tmp"));
		}
	}
	for(const char *name : { "kept", "sideless" }) {
		RecordingTerrain back;
		ASSERT_EQ(back.load((app.data() + name).c_str()),1);
		EXPECT_NEAR(back.getHeight(5,5),7.0f,10.0f / 32767.0f) << name;
	}
}

TEST(TerrainFile, MissingAndShortSideFiles) {
	Folder folder;
	std::string name = folder.file("t");
	{
		RecordingTerrain terrain;
		ASSERT_TRUE(terrain.create(257,257,1.0f,10.0f));
		terrain.setHeight(3,3,5.0f);
		terrain.setHole(4,4,1);
		ASSERT_EQ(terrain.save(name.c_str()),1);
	}
	ASSERT_EQ(unlink((name + "0000").c_str()),0);
	RecordingTerrain terrain;
	std::string log = logOf([&] { EXPECT_EQ(terrain.load(name.c_str()),1); });
	EXPECT_EQ(log,"Terrain::load(): can't open \"" + name + "0000\" file\n");
	EXPECT_EQ(terrain.getHeight(3,3),0.0f);
	EXPECT_EQ(terrain.getHole(4,4),0);
	// saving makes the file again, flat
	ASSERT_EQ(terrain.save(name.c_str()),1);
	EXPECT_EQ(fileSize(name + "0000"),132676);
	// a side file cut short reads as flat ground with the read message
	std::vector<unsigned char> half(1000,0xff);
	writeFile(name + "0000",half.data(),half.size());
	RecordingTerrain shorter;
	ASSERT_EQ(shorter.load(name.c_str()),1);
	log = logOf([&] { EXPECT_EQ(shorter.getHeight(0,0),0.0f); });
	EXPECT_EQ(log,"Terrain::load_surface(): can't read 0x0 surface from \"" + name + "0000\" file\n");
	EXPECT_EQ(shorter.getHole(0,0),0);
}

TEST(TerrainFile, SecondSaveWritesOnlyTheMainFile) {
	Folder folder;
	std::string name = folder.file("t");
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(257,257,1.0f,10.0f));
	terrain.setHeight(3,3,5.0f);
	ASSERT_EQ(terrain.save(name.c_str()),1);
	// the saved leaf gave its heights back
	EXPECT_EQ(terrain.get_surface(0,0)->heights,nullptr);
	EXPECT_EQ(terrain.get_surface(0,0)->modified,0);
	// a rewritten file is a new file: an unchanged terrain keeps the old one
	auto inode = [&](const std::string &file) {
		struct stat st;
		return (stat(file.c_str(),&st) == 0) ? (long long)st.st_ino : -1LL;
	};
	long long side = inode(name + "0000"),main = inode(name);
	ASSERT_EQ(terrain.save(name.c_str()),1);
	EXPECT_EQ(fileSize(name),48);
	EXPECT_NE(inode(name),main);
	EXPECT_EQ(inode(name + "0000"),side);
	// an edit writes it again
	terrain.setHeight(3,3,6.0f);
	ASSERT_EQ(terrain.save(name.c_str()),1);
	EXPECT_NE(inode(name + "0000"),side);
	EXPECT_EQ(value(readFile(name + "0000"),(3 * 257 + 3) * 2),(int)(6.0f * 32767.0f / 10.0f));
}

/* A side file that can't be written keeps the old file and the edits: the
 * save says so.
 */
TEST(TerrainFile, FailedSaveKeepsEverything) {
	Folder folder;
	std::string name = folder.file("t");
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(257,257,1.0f,10.0f));
	terrain.setHeight(3,3,5.0f);
	ASSERT_EQ(terrain.save(name.c_str()),1);
	std::vector<unsigned char> before = readFile(name + "0000");
	terrain.setHeight(3,3,7.0f);
	// the side file's write fails (the main file's bytes go out first)
	int ret = 1;
	std::string log;
	{
		test_common::SaveFault fault(FileSave::CALL_WRITE,2,ENOSPC);
		log = logOf([&] { ret = terrain.save(name.c_str()); });
	}
	EXPECT_EQ(ret,0);
	EXPECT_EQ(log,"Terrain::save_surface(): can't write 0x0 surface into \"" + name + "0000\" file\n"
		"Terrain::save(): can't create \"" + name + "0000\" file\n");
	EXPECT_EQ(readFile(name + "0000"),before);
	EXPECT_EQ(terrain.get_surface(0,0)->modified,1);
	EXPECT_FLOAT_EQ(terrain.getHeight(3,3),7.0f);
	rmdir((name + "0000.tmp").c_str());
	EXPECT_EQ(terrain.save(name.c_str()),1);
	RecordingTerrain back;
	ASSERT_EQ(back.load(name.c_str()),1);
	EXPECT_NEAR(back.getHeight(3,3),7.0f,1e-3f);
	// nothing to save, and a main file that can't be made
	RecordingTerrain empty;
	log = logOf([&] { EXPECT_EQ(empty.save(name.c_str()),0); });
	EXPECT_EQ(log,"Terrain::save(): terrain is not loaded\n");
	std::string nowhere = folder.file("no/such/dir/t");
	log = logOf([&] { EXPECT_EQ(terrain.save(nowhere.c_str()),0); });
	EXPECT_EQ(log,"Terrain::save(): can't create \"" + nowhere + "\" file\n");
}
