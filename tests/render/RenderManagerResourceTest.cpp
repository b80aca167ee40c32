// Named render resources: records shared by name and counted by reference,
// the handles' per-frame cache, dummies while files stream in, the budget,
// purge, reload and hot-reload sweeps, over a counting do-nothing factory and
// real files in a scratch data folder.

#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../filesystem/FsTestUtil.h"
#include "engine/Console.h"
#include "filesystem/FileSystem.h"
#include "image/Image.h"
#include "render/RenderManager.h"
#include "render/Texture.h"
#include "render/null/NULLMesh.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "render/null/NULLTexture.h"
#include "world/editor/Editor.h"

// The tests run a render manager through its handles and judge it mostly by counters that the
// derived mesh, texture and dynamic mesh classes raise when built and lower when destroyed.
// SetUp() saves the global engine registry and zeroes the counters, then a test writes its data
// files and calls start() to mount them and build the manager. Time moves only by hand: a test
// raises engine.frame to age handles and records, and calls update() to let the manager act.
// Handles are locals of the test bodies, so they release before TearDown() deletes the manager.
extern ConsoleVariableClamp<int> filesystem_memory;

namespace {

// live objects, and the first texels a texture was created from
struct Counts {
	// A live count falls again on destruction, a creates count only rises. A dummy and a full
	// object count as two.
	int meshes = 0;
	int mesh_creates = 0;
	int textures = 0;
	int texture_creates = 0;
	int dynamic = 0;
	int dynamic_mode = -1;
	int mesh_memory = 0;
	// Four RGBA8 texels of four bytes, which is the whole of a 2x2 image.
	unsigned char texels[16] = {};
};

// Plain ints without a lock, so a test with threads must create and destroy counted objects on one
// thread only.
Counts counts;

class CountingMesh : public NULLMesh {
	public:
		CountingMesh() { counts.meshes++; counts.mesh_creates++; }
		~CountingMesh() override { counts.meshes--; }
		// Read at the time of the call, so a test can set the size before or after the meshes
		// exist.
		int getMemoryUsage() const override { return counts.mesh_memory; }
};

class CountingTexture : public NULLTexture {
	public:
		CountingTexture() { counts.textures++; counts.texture_creates++; }
		~CountingTexture() override { counts.textures--; }
		int create(Image &image,int flags) override {
			const unsigned char *p = image.getPixels();
			// The size check guarantees the 16 bytes: 2 * 2 * 4. Smaller, empty or differently
			// formatted images leave the texels of an earlier creation in place.
			if(p && image.getFormat() == IMAGE_FORMAT_RGBA8 && image.getWidth() >= 2 && image.getHeight() >= 2) memcpy(counts.texels,p,16);
			return NULLTexture::create(image,flags);
		}
};

class CountingMeshDynamic : public NULLMeshDynamic {
	public:
		explicit CountingMeshDynamic(int mode) : NULLMeshDynamic(mode) { counts.dynamic++; counts.dynamic_mode = mode; }
		~CountingMeshDynamic() override { counts.dynamic--; }
};

class CountingManager : public NULLRenderManager {
	protected:
		Mesh *create_mesh() const override { return new CountingMesh(); }
		MeshDynamic *create_meshdynamic(int mode) const override { return new CountingMeshDynamic(mode); }
		Texture *create_texture() const override { return new CountingTexture(); }
};

class RenderManagerResourceTestRender : public NULLRender {
	public:
		// Both values are plain members, so a test can change them after start() and even between
		// two updates.
		int getGPUMemory() const override { return gpu_memory; }
		int getTextures() const override { return quality; }
		int gpu_memory = 1024;
		int quality = 2;
};

// an image of the given size with a full mip chain, or one level
void writeImage(const std::string &path,int width,int height,int mipmaps) {
	Image image;
	// A failed ASSERT leaves only this helper, and the calling test runs on without the file.
	ASSERT_EQ(image.create2D(width,height,IMAGE_FORMAT_RGBA8,1,1),1);
	if(mipmaps) { ASSERT_EQ(image.createMipmaps(),1); }
	ASSERT_EQ(image.save(path.c_str()),1) << path;
}

// One counter for each loader, to tell which of two loaders given for the same name really ran.
int loader_calls[2];
void loader0(const char*,Image &image) { loader_calls[0]++; image.create2D(16,16,IMAGE_FORMAT_RGBA8,1,1); }
void loader1(const char*,Image &image) { loader_calls[1]++; image.create2D(16,16,IMAGE_FORMAT_RGBA8,1,1); }

class RenderManagerResourceTest : public ::testing::Test {
	protected:
		RenderManagerResourceTest() : app("resmgr") { }
		
		void SetUp() override {
			// A copy of the whole registry, so TearDown() can undo whatever a test puts into it.
			saved = engine;
			counts = Counts();
			loader_calls[0] = loader_calls[1] = 0;
			engine.frame = 1000;
			engine.render = nullptr;
			engine.app = nullptr;
			engine.editor = nullptr;
			engine.world = nullptr;
		}
		void TearDown() override {
			// The manager goes first, while the render and file system it was built over still
			// exist. Both deletes accept null, for a test that failed early or deleted the manager
			// itself.
			delete manager;
			delete render;
			engine.render_manager = nullptr;
			engine.render = nullptr;
			engine.filesystem = nullptr;
			fs.reset();
			// Console variables outlive the fixture, so a value left by one test would change the
			// next one.
			render_manager_load_meshes.set(0);
			render_manager_load_textures.set(0);
			filesystem_memory.set(filesystem_memory.getDefault());
			// Everything returns to the saved registry except the console, which keeps its present
			// pointer instead of the one SetUp() saw.
			EngineRegistry keep = saved;
			keep.console = engine.console;
			engine = keep;
		}
		
		// mounts the data folder as it is now, then makes the manager
		void start() {
			fs.reset(new FileSystem());
			engine.filesystem = fs.get();
			// On failure this returns from start() alone, with render and manager still null.
			ASSERT_EQ(fs->init(nullptr),1);
			render = new RenderManagerResourceTestRender();
			engine.render = render;
			manager = new CountingManager();
			engine.render_manager = manager;
		}
		// Joined without a separator, so the folder path has to end in one. Tests write files
		// under this path but ask the manager for them by the bare name.
		std::string data(const char *name) const { return app.data() + name; }
		
		// Members are destroyed in reverse order, so the scratch folder outlives the log capture
		// and the file system.
		fstest::AppDir app;
		fstest::LogCapture log;
		std::unique_ptr<FileSystem> fs;
		RenderManagerResourceTestRender *render = nullptr;
		CountingManager *manager = nullptr;
		EngineRegistry saved;
};

} // namespace

/*
 */
TEST_F(RenderManagerResourceTest, RecordsAreSharedByNameAndKeepTheirIndex) {
	start();
	{
		// the first creation fixes flags and loader
		RenderManagedPtr<Texture> a = manager->createTexture("a.tex",TEXTURE_FILTER_POINT,loader0);
		// Other flags and another loader for a known name: both are ignored, as the checks on
		// loader_calls[1] and the point filter show.
		RenderManagedPtr<Texture> b = manager->createTexture("a.tex",TEXTURE_FILTER_LINEAR,loader1);
		EXPECT_EQ(a.getID(),b.getID());
		ASSERT_NE(b.get(),nullptr);
		EXPECT_EQ(b.get(),a.get());
		EXPECT_EQ(loader_calls[0],1);
		EXPECT_EQ(loader_calls[1],0);
		EXPECT_EQ(b.get()->getFlags() & TEXTURE_FILTER_MASK,TEXTURE_FILTER_POINT);
	}
	EXPECT_EQ(counts.textures,0);
	
	// the last release clears the record, the name keeps its index
	int id;
	{
		RenderManagedPtr<MeshDynamic> d = manager->createMeshDynamic(1,"dyn");
		id = d.getID();
		ASSERT_NE(d.get(),nullptr);
		EXPECT_EQ(counts.dynamic,1);
		// Assigning an empty handle drops the only reference, and the object goes at once, without
		// an update or a new frame.
		d = RenderManagedPtr<MeshDynamic>();
		EXPECT_TRUE(d.isNull());
		EXPECT_EQ(counts.dynamic,0);
	}
	{
		RenderManagedPtr<MeshDynamic> d = manager->createMeshDynamic(0,"dyn");
		EXPECT_EQ(d.getID(),id);
		ASSERT_NE(d.get(),nullptr);
		// The call asked for mode 0, but the name was first made with mode 1 and keeps it even
		// after its last release.
		EXPECT_EQ(counts.dynamic_mode,1);
		// self assignment changes nothing
		RenderManagedPtr<MeshDynamic> &self = d;
		// Releasing the old reference before taking the new one would bring the count to zero here
		// and destroy the object still in use.
		d = self;
		EXPECT_EQ(d.getID(),id);
		EXPECT_EQ(counts.dynamic,1);
		EXPECT_NE(d.get(),nullptr);
	}
	EXPECT_EQ(counts.dynamic,0);
}

TEST_F(RenderManagerResourceTest, PurgeFreesTheIndexForTheNextName) {
	start();
	int purged;
	{
		RenderManagedPtr<Texture> p = manager->createTexture("p.tex",0,loader0);
		purged = p.getID();
		RenderManagedPtr<Texture> kept = manager->createTexture("kept.tex",0,loader0);
		{
			RenderManagedPtr<Texture> dropped = manager->createTexture("dropped.tex",0,loader0);
		}
		p = RenderManagedPtr<Texture>();
		// a reload brings unreferenced records without dummy back in full
		manager->reloadTextures();
		EXPECT_EQ(counts.textures,3);
		// Until now p.tex and dropped.tex own their indexes although nothing refers to them.
		// Purging gives up both, so q.tex and r.tex below can take them in either order.
		manager->clear();
		// loaded and unreferenced went, the referenced one stays
		EXPECT_EQ(counts.textures,1);
		EXPECT_NE(kept.get(),nullptr);
		
		RenderManagedPtr<Texture> q = manager->createTexture("q.tex",0,loader0);
		RenderManagedPtr<Texture> r = manager->createTexture("r.tex",0,loader0);
		// the most recently freed index first
		EXPECT_TRUE(q.getID() == purged || r.getID() == purged);
		EXPECT_NE(q.getID(),r.getID());
		RenderManagedPtr<Texture> again = manager->createTexture("p.tex",0,loader0);
		// The old index now belongs to q.tex or r.tex, so the returning name must get a different
		// one.
		EXPECT_NE(again.getID(),purged);
		EXPECT_EQ(counts.textures,4);
	}
	EXPECT_EQ(counts.textures,0);
}

TEST_F(RenderManagerResourceTest, HandlesCacheEachModeForOneFrame) {
	// The content does not matter to the counting mesh. The file only has to exist so that it can
	// be queued.
	fstest::writeFile(data("m.mesh"),"not a mesh");
	start();
	RenderManagedPtr<Mesh> h1 = manager->createMesh("m.mesh");
	RenderManagedPtr<Mesh> h2 = manager->createMesh("m.mesh");
	// Two handles but one record, and so far only its dummy.
	EXPECT_EQ(counts.mesh_creates,1);
	
	// the dummy shows while the file is queued
	Mesh *dummy = h1.render();
	ASSERT_NE(dummy,nullptr);
	EXPECT_EQ(fs->checkFile("m.mesh"),1);
	// Nothing calls fs->update() here, so the file stays queued and unread.
	EXPECT_EQ(fs->validateFile("m.mesh"),0);
	
	// a forced load of a queued file reads it at once
	Mesh *full = h2.get();
	ASSERT_NE(full,nullptr);
	EXPECT_NE(full,dummy);
	EXPECT_EQ(counts.mesh_creates,2);
	
	// dummy() after render() in one frame keeps the cache, get() asks again
	EXPECT_EQ(h1.dummy(),dummy);
	EXPECT_EQ(h1.get(),full);
	EXPECT_EQ(h1.render(),full);
	engine.frame++;
	// The new frame makes the cache stale, so even dummy() asks the record and gets the full mesh.
	EXPECT_EQ(h1.dummy(),full);
	EXPECT_EQ(counts.mesh_creates,2);
	
	// a null handle resolves to nothing
	RenderManagedPtr<Mesh> none;
	EXPECT_EQ(none.get(),nullptr);
	EXPECT_EQ(none.dummy(),nullptr);
	EXPECT_EQ(none.render(),nullptr);
}

TEST_F(RenderManagerResourceTest, TextureDummiesComeFromTheFilesOwnMips) {
	writeImage(data("big.dds"),1024,1024,1);
	writeImage(data("odd.dds"),100,512,1);
	writeImage(data("flat.dds"),256,256,0);
	writeImage(data("plain.png"),256,256,0);
	start();
	
	// 1024 with mips: a 64x64 dummy, the full texture sharpens over four updates
	{
		RenderManagedPtr<Texture> t = manager->createTexture("big.dds",TEXTURE_FILTER_TRILINEAR);
		Texture *dummy = t.dummy();
		ASSERT_NE(dummy,nullptr);
		// Four halvings of the file's size: 1024, 512, 256, 128, 64.
		EXPECT_EQ(dummy->getWidth(),64);
		EXPECT_EQ(dummy->getHeight(),64);
		Texture *full = t.get();
		ASSERT_NE(full,nullptr);
		EXPECT_EQ(full->getWidth(),1024);
		std::vector<int> offsets = { full->getMipOffset() };
		for(int i = 0; i < 5; i++) {
			manager->update();
			offsets.push_back(full->getMipOffset());
		}
		// The start value and five updates. Offset 4 begins at 1024 >> 4 = 64, the size of the
		// dummy, so the switch shows no jump; the second 0 proves that it stops there.
		EXPECT_EQ(offsets,std::vector<int>({ 4, 3, 2, 1, 0, 0 }));
	}
	
	// no dummy: the creation loads them in full
	struct Case {
		const char *name;
		int width;
	};
	// Three ways to lose the dummy: a width that is no power of two in spite of its mips, a file
	// with a single level, and a PNG.
	for(const Case &c : { Case{ "odd.dds", 100 }, Case{ "flat.dds", 256 }, Case{ "plain.png", 256 } }) {
		int creates = counts.texture_creates;
		RenderManagedPtr<Texture> t = manager->createTexture(c.name,TEXTURE_FILTER_TRILINEAR);
		EXPECT_EQ(counts.texture_creates,creates + 1) << c.name;
		Texture *texture = t.dummy();
		ASSERT_NE(texture,nullptr) << c.name;
		// The full width from dummy() shows that the one object built at creation was no reduced
		// copy.
		EXPECT_EQ(texture->getWidth(),c.width) << c.name;
		EXPECT_EQ(texture->getMipOffset(),0) << c.name;
	}
	// one level with trilinear filtering is filtered linearly
	{
		RenderManagedPtr<Texture> t = manager->createTexture("flat.dds",0);
		EXPECT_EQ(t.get()->getFlags() & TEXTURE_FILTER_MASK,TEXTURE_FILTER_LINEAR);
	}
	EXPECT_NE(log.all().find("Texture \"odd.dds\" texture has non power of two size 100x512"),std::string::npos) << log.all();
	
	// a missing file: 2x2 red texels with alpha 0
	{
		RenderManagedPtr<Texture> t = manager->createTexture("missing.dds",0);
		Texture *texture = t.get();
		ASSERT_NE(texture,nullptr);
		EXPECT_EQ(texture->getWidth(),2);
		EXPECT_EQ(texture->getHeight(),2);
		for(int i = 0; i < 4; i++) {
			// The texels are those of the last image passed to create(), stored as r, g, b, a, so
			// i * 4 + 3 is alpha.
			EXPECT_EQ(counts.texels[i * 4 + 0],255);
			EXPECT_EQ(counts.texels[i * 4 + 1],0);
			EXPECT_EQ(counts.texels[i * 4 + 2],0);
			EXPECT_EQ(counts.texels[i * 4 + 3],0);
		}
	}
}

TEST_F(RenderManagerResourceTest, LowQualityStartsAtASmallerOffset) {
	writeImage(data("big.dds"),1024,1024,1);
	start();
	// Set before the texture is created, since the quality decides the size it is loaded at.
	render->quality = 0;
	RenderManagedPtr<Texture> t = manager->createTexture("big.dds",0);
	Texture *full = t.get();
	ASSERT_NE(full,nullptr);
	EXPECT_EQ(full->getWidth(),256);
	// Two levels are dropped, 1024 to 256, and 256 >> 2 is again 64. Two updates are then enough
	// to reach offset 0.
	EXPECT_EQ(full->getMipOffset(),2);
	manager->update();
	manager->update();
	EXPECT_EQ(full->getMipOffset(),0);
}

TEST_F(RenderManagerResourceTest, IdleRecordsOverTheBudgetUnload) {
	start();
	render->gpu_memory = 0;
	counts.mesh_memory = 1000;
	fstest::writeFile(data("unused.txt"),"");
	RenderManagedPtr<Texture> idle = manager->createTexture("idle.tex",0,loader0);
	RenderManagedPtr<Texture> used = manager->createTexture("used.tex",0,loader0);
	RenderManagedPtr<Mesh> idle_mesh = manager->createMesh("idle.mesh");
	RenderManagedPtr<Mesh> used_mesh = manager->createMesh("used.mesh");
	idle_mesh.get();
	used_mesh.get();
	EXPECT_EQ(counts.textures,2);
	// A dummy and a full object for each mesh, but one object for each texture, as those from a
	// loader have no dummy.
	EXPECT_EQ(counts.meshes,4);
	
	// within 128 frames nothing goes
	engine.frame += 128;
	// Exactly 128 frames after the last use still counts as in use, even with no budget at all.
	manager->update();
	EXPECT_EQ(counts.textures,2);
	EXPECT_EQ(counts.meshes,4);
	
	engine.frame += 72;
	// 200 frames have passed by now. Asking for the used pair before update() renews their last
	// use, which leaves only the idle pair over the limit.
	used.get();
	used_mesh.get();
	manager->update();
	// the full objects of the idle records went, their dummies stay
	EXPECT_EQ(counts.textures,1);
	EXPECT_EQ(counts.meshes,3);
	// Three meshes are alive and each reports 1000, so only the full object of used.mesh is
	// counted and the dummies are not.
	EXPECT_EQ(manager->getMeshMemoryUsage(),1000u);
	
	// the next draw shows the dummy at once
	EXPECT_NE(idle_mesh.render(),nullptr);
	EXPECT_NE(idle.render(),nullptr);
}

TEST_F(RenderManagerResourceTest, LargeMemoryGivesABudgetAndLoadedMeshesStay) {
	start();
	render->gpu_memory = 16384;
	counts.mesh_memory = 1000;
	RenderManagedPtr<Texture> texture = manager->createTexture("t.tex",0,loader0);
	RenderManagedPtr<Mesh> mesh = manager->createMesh("m.mesh");
	mesh.get();
	// Long past the idle limit of 128 frames, so the budget alone keeps both loaded.
	engine.frame += 300;
	manager->update();
	EXPECT_EQ(counts.textures,1);
	EXPECT_EQ(counts.meshes,2);
	
	// no budget, but meshes loaded ahead of use never unload
	render->gpu_memory = 0;
	render_manager_load_meshes.set(1);
	manager->update();
	EXPECT_EQ(counts.meshes,2);
	// The same update drops the texture, because the variable set above covers meshes only.
	EXPECT_EQ(counts.textures,0);
}

TEST_F(RenderManagerResourceTest, SkinnedReloadKeepsTheInstanceCount) {
	start();
	RenderManagedPtr<MeshSkinned> skinned = manager->createMeshSkinned("s.smesh");
	MeshSkinned *mesh = skinned.get();
	ASSERT_NE(mesh,nullptr);
	mesh->setNumInstances(5);
	manager->reloadMeshes();
	// Without a new frame the handle could answer from its cache and the reloaded mesh would not
	// be looked at.
	engine.frame++;
	MeshSkinned *again = skinned.get();
	ASSERT_NE(again,nullptr);
	EXPECT_EQ(again->getNumInstances(),5);
}

TEST_F(RenderManagerResourceTest, ReloadCommandTakesMeshOrTexture) {
	start();
	RenderManagedPtr<Texture> t = manager->createTexture("t.tex",0,loader0);
	struct Case {
		// The first entry stands for the command name, so a lone "r" means no argument and reloads
		// everything. Words must match exactly, including case.
		std::vector<const char*> args;
		int loads;
		bool warned;
	};
	for(const Case &c : { Case{ { "r" }, 1, false }, Case{ { "r", "texture" }, 1, false }, Case{ { "r", "mesh" }, 0, false },
		Case{ { "r", "meshes" }, 0, true }, Case{ { "r", "Texture" }, 0, true } }) {
		int loads = loader_calls[0];
		log.clear();
		manager->render_manager_reload((int)c.args.size(),const_cast<char**>(c.args.data()));
		// t.tex is the only texture with this loader, so a texture reload adds one call and a mesh
		// reload none.
		EXPECT_EQ(loader_calls[0] - loads,c.loads) << c.args.size();
		EXPECT_EQ(log.count("Available arguments are: mesh, texture") == 1,c.warned);
	}
	log.clear();
	manager->render_manager_info();
	// 16 * 16 texels of 4 bytes are 1024 bytes. The reloads above left a single texture.
	EXPECT_EQ(log.count("Texture:          1/1   1Kb"),1) << log.all();
	EXPECT_EQ(log.count("Mesh:             0/0   0Kb"),1) << log.all();
}

TEST_F(RenderManagerResourceTest, EditorReloadsTouchedTextures) {
	writeImage(data("t.png"),16,16,0);
	fstest::writeFile(data("core/editor/editor.cpp"),"int init() { return 1; }\nint update() { return 1; }\nint shutdown() { return 1; }\n");
	start();
	Editor editor;
	RenderManagedPtr<Texture> t = manager->createTexture("t.png",0);
	ASSERT_NE(t.get(),nullptr);
	int creates = counts.texture_creates;
	
	// a newer file time
	std::string cmd = "touch -d '+1 minute' '" + data("t.png") + "'";
	// A whole minute ahead, as a plain touch right after writing could give the same time on a
	// coarse clock.
	ASSERT_EQ(system(cmd.c_str()),0);
	
	auto run = [&](int frames) {
		for(int i = 0; i < frames; i++) {
			engine.frame++;
			// Asking each frame keeps the texture in use while update() looks for changed files.
			// The tests expect the reload somewhere within the run, not on a given frame.
			t.get();
			manager->update();
		}
	};
	engine.editor = &editor;
	run(130);
	// Setting engine.editor is not enough: without a loaded script the changed file is left alone.
	EXPECT_EQ(log.count("Reloading \"t.png\" texture"),0);
	EXPECT_EQ(counts.texture_creates,creates);
	
	engine.console->setString("editor_script","core/editor/editor.cpp");
	// the script's cache goes to the working directory, the scratch folder
	Engine *core = engine.engine;
	engine.engine = nullptr;
	editor.editor_load();
	engine.engine = core;
	if(editor.isLoaded() == 0) {
		// The editor is a local and dies with the test body, so the registry must not keep its
		// address. The normal end clears it for the same reason.
		engine.editor = nullptr;
		GTEST_SKIP() << "the editor script does not load here: " << log.all();
	}
	run(130);
	// Once and not again in later frames, so the new file time has been taken over.
	EXPECT_EQ(log.count("Reloading \"t.png\" texture"),1) << log.all();
	EXPECT_EQ(counts.texture_creates,creates + 1);
	editor.shutdown();
	engine.editor = nullptr;
}

TEST_F(RenderManagerResourceTest, ForcedLoadReturnsWithAFullFileCache) {
	writeImage(data("big.dds"),1024,1024,1);
	// With the limit set to 16 below, this one file of 17 << 20 bytes fills the cache.
	fstest::writeFile(data("fill.bin"),std::string(17 << 20,'x'));
	start();
	filesystem_memory.set(16);
	ASSERT_EQ(fs->loadFile("fill.bin",0,1.0f),1);
	fs->update();
	ASSERT_EQ(fs->validateFile("fill.bin"),1);
	
	RenderManagedPtr<Texture> t = manager->createTexture("big.dds",0);
	Texture *dummy = t.render();
	ASSERT_NE(dummy,nullptr);
	// the loader waits for room: the file stays queued
	fs->update();
	EXPECT_EQ(fs->validateFile("big.dds"),0);
	// Nothing frees fill.bin in the meantime, so a forced load that waited for room would never
	// return.
	Texture *full = t.get();
	ASSERT_NE(full,nullptr);
	EXPECT_EQ(full->getWidth(),1024);
	EXPECT_EQ(fs->checkFile("big.dds"),0);
	fs->removeFile("fill.bin");
}

TEST_F(RenderManagerResourceTest, JobThreadsResolveWhileNamesAreMade) {
	start();
	std::vector<RenderManagedPtr<MeshDynamic>> shared;
	for(int i = 0; i < 16; i++) {
		shared.push_back(manager->createMeshDynamic(1,("shared" + std::to_string(i)).c_str()));
		// Resolved here so that the objects exist before the threads start, which then have
		// nothing to create. The vector is complete as well, since growing it later could move
		// handles being read.
		shared.back().get();
	}
	std::atomic<bool> done(false);
	std::atomic<int> resolved(0);
	std::vector<std::thread> threads;
	for(int t = 0; t < 8; t++) {
		// t is captured by value because the loop goes on changing it. The rest is by reference
		// and outlives the join.
		threads.emplace_back([&,t]() {
			int i = t;
			while(!done.load()) {
				// The copy takes and drops a reference on every pass, while the vector's own
				// reference keeps the count above zero.
				RenderManagedPtr<MeshDynamic> copy = shared[i % shared.size()];
				// Neighbours overlap on purpose: thread 0 starts by resolving shared[1] through
				// the common handle while thread 1 copies it.
				if(copy.get() && shared[(i + 1) % shared.size()].render()) resolved++;
				i++;
			}
		});
	}
	// the threads are resolving before the names come
	while(resolved.load() < 64) std::this_thread::yield();
	std::vector<RenderManagedPtr<MeshDynamic>> made;
	for(int i = 0; i < 1000; i++) {
		made.push_back(manager->createMeshDynamic(0,("name" + std::to_string(i)).c_str()));
		made.back().get();
	}
	// Must come before the joins, as the threads loop until they see it.
	done = true;
	for(std::thread &t : threads) t.join();
	EXPECT_GT(resolved.load(),0);
	// 16 shared and 1000 new objects, none lost or made twice.
	EXPECT_EQ(counts.dynamic,1016);
	made.clear();
	shared.clear();
	EXPECT_EQ(counts.dynamic,0);
}

TEST_F(RenderManagerResourceTest, RebuildKeepsRecordsAndRegisteredObjectsRelease) {
	struct Held {
		int destroys = 0;
		// Only counts and frees nothing, so the object can still be read after the manager has
		// destroyed it.
		void destroy() { destroys++; }
		int getMemoryUsage() const { return 0; }
	};
	start();
	{
		RenderPtr<Held> held(new Held());
		// An empty pointer among the registered ones, which destroy() has to pass over.
		RenderPtr<Held> empty;
		RenderManagedPtr<Mesh> mesh = manager->createMesh("m.mesh");
		Mesh *dummy = mesh.render();
		ASSERT_NE(dummy,nullptr);
		manager->destroy();
		EXPECT_EQ(held->destroys,1);
		// a fresh dummy at once
		engine.frame++;
		EXPECT_NE(mesh.dummy(),nullptr);
		// moving the object leaves the source empty
		RenderPtr<Held> moved(held);
		EXPECT_EQ(held.get(),nullptr);
		manager->destroy();
		// One call from each destroy(). A source still registered with the object would have made
		// it 3.
		EXPECT_EQ(moved->destroys,2);
	}
	EXPECT_EQ(counts.meshes,0);
}

TEST_F(RenderManagerResourceTest, DestructorFreesUnreferencedDummies) {
	start();
	{
		RenderManagedPtr<Mesh> mesh = manager->createMesh("m.mesh");
		RenderManagedPtr<Texture> texture = manager->createTexture("t.tex",0,loader0);
	}
	// references gone: the records are empty but the dummy step ran again
	RenderManagedPtr<Mesh> again = manager->createMesh("m.mesh");
	EXPECT_NE(again.dummy(),nullptr);
	again = RenderManagedPtr<Mesh>();
	// The reload makes mesh objects again for names without any reference, so only the manager is
	// left to free them.
	manager->reloadMeshes();
	EXPECT_GT(counts.meshes,0);
	delete manager;
	// Deleted here so the counters can be checked afterwards. The null keeps TearDown() from
	// deleting it twice.
	manager = nullptr;
	engine.render_manager = nullptr;
	EXPECT_EQ(counts.meshes,0);
	EXPECT_EQ(counts.textures,0);
}
