// The cloud automaton: its phase cycle, the tables' effect on the sky, the
// bit-sliced rules against a plain per-cell model fed the same draws, the
// light march, the density image and the saved state.

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "base/Buffer.h"
#include "base/CRC32.h"
#include "common/LogCapture.h"
#include "image/Image.h"
#include "math/Random.h"
#include "objects/sky/Clouds.h"
#include "objects/sky/StaticPtr.h"

using test_common::logOf;

namespace {

// a small grid keeps the tables and the checks fast
struct CloudsFixture : public ::testing::Test {
	// The seed goes in before create because create draws the tables from it. A failed ASSERT
	// leaves only this helper, not the test that called it.
	void make(int w = 8,int h = 8,int d = 8,int layers = 3,unsigned int seed = 17) {
		clouds.setSeed(seed);
		ASSERT_EQ(clouds.create(w,h,d,layers),1);
	}
	// One step takes seven update calls, one for each phase, so runSteps(12) makes 84 calls and
	// leaves the phase where it was.
	void runSteps(int steps,float ifps = 0.02f) {
		for(int i = 0; i < steps * 7; i++) clouds.update(ifps);
	}
	unsigned int imageHash() const {
		const Image *image = clouds.getCloudsImage();
		return CRC32::calculate(image->getPixels(),(int)image->getSize());
	}
	Clouds clouds;
};

// The image holds two bytes a texel, the light in red and then the density, so the walk starts at
// byte 1 and goes by 2.
int maxDensity(const Clouds &clouds) {
	const Image *image = clouds.getCloudsImage();
	int ret = 0;
	for(size_t i = 1; i < image->getSize(); i += 2) ret = std::max(ret,(int)image->getPixels()[i]);
	return ret;
}

} // namespace

TEST_F(CloudsFixture,UpdateCompletesAStepOnEverySeventhCall) {
	Clouds none;
	std::string log = logOf([&] { EXPECT_EQ(none.update(0.1f),0); });
	EXPECT_EQ(log,"Clouds::update(): clouds is not created\n");
	
	make();
	for(int i = 1; i <= 35; i++) {
		EXPECT_EQ(clouds.update(0.02f),(i % 7) == 0 ? 1 : 0) << "call " << i;
		EXPECT_EQ(clouds.getPhase(),i % 7);
		EXPECT_EQ(clouds.getStep(),i / 7);
	}
}

TEST_F(CloudsFixture,ChanceIndexRoundsToTheNearest65536th) {
	// The value is rounded to a 65536th first and then cut down to a whole row. 0.999995 is
	// 65535.67 of them, rounds to 65536 and gives 1, while 0.99999 is 65535.34 and gives 0. The
	// cut goes towards minus infinity, so -0.3 gives -1, but -0.000001 rounds to 0 first.
	struct { float v; int index; } cases[] = {
		{ 127.0f * 0.005f, 0 }, { 127.0f * 0.01f, 1 }, { 0.999995f, 1 }, { 0.99999f, 0 },
		{ 255.0f, 255 }, { -0.3f, -1 }, { -0.000001f, 0 }, { 256.0f, 256 },
	};
	for(auto &c : cases) EXPECT_EQ(Clouds::chanceIndex(c.v),c.index) << c.v;
}

// Both tables hold 256 rows of 256 column words, indexed as row * 256 + variant. The row comes
// from chanceIndex of a parameter, the variant from a random byte, and bit z of a word stands for
// level z.
TEST_F(CloudsFixture,TablesRowZeroIsEmptyAndChancesFollowTheRow) {
	make(8,8,8,2);
	const unsigned int *app = clouds.getAppearanceTable();
	const unsigned int *ext = clouds.getExtinctionTable();
	for(int k = 0; k < 256; k++) {
		EXPECT_EQ(app[k],0u);
		EXPECT_EQ(ext[k],0u);
		// level bits only
		EXPECT_EQ(app[255 * 256 + k] & ~0xffu,0u);
	}
	// row 255 level 0 sets almost every variant, the top level about half
	int low = 0,high = 0;
	for(int k = 0; k < 256; k++) {
		low += (app[255 * 256 + k] >> 0) & 1;
		high += (app[255 * 256 + k] >> 7) & 1;
	}
	EXPECT_GT(low,230);
	EXPECT_GT(high,80);
	EXPECT_LT(high,180);
}

// A cloud cell can only come from an active one, so with empty activation words nothing builds up.
// Twelve steps write each of the three ring slots four times.
TEST_F(CloudsFixture,DefaultParametersKeepTheSkyClear) {
	make();
	runSteps(12);
	EXPECT_EQ(maxDensity(clouds),0);
	for(int s = 0; s < clouds.getNumLayers(); s++) {
		for(int i = 0; i < 64; i++) EXPECT_EQ(clouds.getActivationWords(s)[i],0u);
	}
}

// Extinction 0 picks row 0 of its table, which is empty, so no draw can clear a cloud bit and a
// column may only gain bits.
TEST_F(CloudsFixture,ExtinctionZeroNeverClearsACloud) {
	make(8,8,8,3);
	clouds.setHumidity(1.0f);
	clouds.setTransition(1.0f);
	clouds.setExtinction(0.0f);
	int columns = 64,seen = 0;
	for(int step = 0; step < 10; step++) {
		std::vector<unsigned int> before(clouds.getCloudWords(step % 3),clouds.getCloudWords(step % 3) + columns);
		runSteps(1);
		const unsigned int *after = clouds.getCloudWords((step + 1) % 3);
		for(int i = 0; i < columns; i++) {
			EXPECT_EQ(before[i] & ~after[i],0u) << "step " << step << " column " << i;
			seen |= (after[i] != 0);
		}
	}
	EXPECT_TRUE(seen);
	EXPECT_GT(maxDensity(clouds),0);
}

TEST_F(CloudsFixture,FixedSeedGivesAStableImage) {
	make(16,16,8,4,1234);
	// Parameters are set after create, since create puts them back to their defaults.
	clouds.setHumidity(0.3f);
	clouds.setTransition(0.05f);
	clouds.setExtinction(0.05f);
	runSteps(10);
	unsigned int first = imageHash();
	EXPECT_GT(maxDensity(clouds),0);
	
	Clouds again;
	again.setSeed(1234);
	again.create(16,16,8,4);
	again.setHumidity(0.3f);
	again.setTransition(0.05f);
	again.setExtinction(0.05f);
	for(int i = 0; i < 70; i++) again.update(0.02f);
	const Image *image = again.getCloudsImage();
	EXPECT_EQ(CRC32::calculate(image->getPixels(),(int)image->getSize()),first);
	// the same on every build: single precision draws and rounded chances
	EXPECT_EQ(first,0xf4600b2fu) << std::hex << first;
}

// one cell of the plain model
struct Cell { bool h, a, c; };

// The model keeps plain bools and applies the rules one cell at a time; its columns are then
// packed into words and compared with the automaton's after every step.
TEST_F(CloudsFixture,BitSlicedStepEqualsAPlainPerCellModel) {
	const int W = 6,H = 4,D = 8,L = 3;
	make(W,H,D,L,99);
	clouds.setHumidity(0.8f);
	clouds.setTransition(0.2f);
	clouds.setExtinction(0.3f);
	const unsigned int *app = clouds.getAppearanceTable();
	const unsigned int *ext = clouds.getExtinctionTable();
	// These rows must match the ones the automaton picks: 101.6 gives 101 for humidity, 25.4 gives
	// 25 for activation and 38.4 gives 38 for extinction. Extinction is scaled by 128, the other
	// two by 127.
	int rh = Clouds::chanceIndex(127.0f * 0.8f);
	int ra = Clouds::chanceIndex(127.0f * 0.2f);
	int re = Clouds::chanceIndex(128.0f * 0.3f);
	
	auto at = [&](int x,int y) { return ((y + H) % H) * W + (x + W) % W; };
	std::vector<Cell> cur(W * H * D,Cell{ false, false, false });
	std::vector<std::vector<bool>> ring(L,std::vector<bool>(W * H * D,false));
	for(int step = 0; step < 8; step++) {
		// the same draws as the automaton's randomisation
		Random random(clouds.getSeed());
		std::vector<Cell> work(cur);
		for(int i = 0; i < W * H; i++) {
			// One 24-bit draw serves a whole column: the low byte picks the humidity variant, the
			// next the activation variant and the top one the extinction variant, so 0x030201
			// picks 1, 2 and 3. The number and order of the draws have to match the automaton's,
			// or the columns drift apart.
			unsigned int c = (unsigned int)random.getInt(0,16777216);
			for(int z = 0; z < D; z++) {
				Cell &cell = work[i * D + z];
				cell.h = cell.h || ((app[rh * 256 + (c & 255)] >> z) & 1);
				cell.a = cell.a || ((app[ra * 256 + ((c >> 8) & 255)] >> z) & 1);
				cell.c = cell.c && !((ext[re * 256 + ((c >> 16) & 255)] >> z) & 1);
			}
		}
		std::vector<Cell> next(W * H * D);
		for(int y = 0; y < H; y++) for(int x = 0; x < W; x++) for(int z = 0; z < D; z++) {
			auto act = [&](int cx,int cy,int cz) { return cz >= 0 && cz < D && work[at(cx,cy) * D + cz].a; };
			// A cell can be set off by eleven neighbours: two above, one below and two on each
			// side along x and y.
			bool f = act(x,y,z + 1) || act(x,y,z + 2) || act(x,y,z - 1);
			for(int d = -2; d <= 2; d++) if(d) f = f || act(x + d,y,z) || act(x,y + d,z);
			const Cell &w = work[at(x,y) * D + z];
			Cell &n = next[at(x,y) * D + z];
			// The new cell is read from work alone, so the order of the cells does not matter. A
			// humid cell with an active neighbour turns active and stays humid for that step; on
			// the next one it becomes cloud and loses both other bits.
			n.h = w.h && !w.a;
			n.a = !w.a && w.h && f;
			n.c = w.c || w.a;
		}
		cur = next;
		for(int i = 0; i < W * H * D; i++) ring[(step + 1) % L][i] = cur[i].c;
		
		runSteps(1);
		int slot = (step + 1) % L;
		for(int i = 0; i < W * H; i++) {
			unsigned int h = 0,a = 0,c = 0;
			for(int z = 0; z < D; z++) {
				h |= (unsigned int)cur[i * D + z].h << z;
				a |= (unsigned int)cur[i * D + z].a << z;
				c |= (unsigned int)cur[i * D + z].c << z;
			}
			ASSERT_EQ(clouds.getHumidityWords(slot)[i],h) << "step " << step << " column " << i;
			ASSERT_EQ(clouds.getActivationWords(slot)[i],a) << "step " << step << " column " << i;
			ASSERT_EQ(clouds.getCloudWords(slot)[i],c) << "step " << step << " column " << i;
		}
		// the running sums count cloud cells of 2x2x2 blocks over the ring
		for(int y = 0; y < H; y++) for(int x = 0; x < W; x++) for(int z = 0; z < D; z++) {
			int sum = 0;
			// The bits of k choose the corner of the block: bit 0 steps in x, bit 1 in y and bit 2
			// in z. Cells above the top level add nothing, so a block there counts at most four a
			// slot.
			for(int s = 0; s < L; s++) for(int k = 0; k < 8; k++) {
				int cz = z + (k >> 2);
				if(cz < D) sum += ring[s][at(x + (k & 1),y + ((k >> 1) & 1)) * D + cz];
			}
			ASSERT_EQ(clouds.getDensitySums()[at(x,y) * D + z],sum) << x << " " << y << " " << z;
			// density bytes, faded at the bottom and top two levels
			int density = std::min(32 * sum / L,255);
			// The cap comes before the fade. A full block over three slots sums to 24, and 32 * 24
			// / 3 is 256, one more than a byte holds.
			if(z == 0 || z == D - 1) density = 0;
			else if(z == 1 || z == D - 2) density >>= 1;
			ASSERT_EQ(clouds.getCloudsImage()->getPixels()[((z * H + y) * W + x) * 2 + 1],density);
		}
	}
	EXPECT_GT(maxDensity(clouds),0);
}

TEST_F(CloudsFixture,UpdateZeroCompletesStepsWithoutChange) {
	make();
	clouds.setHumidity(1.0f);
	clouds.setTransition(1.0f);
	runSteps(4);
	Buffer before;
	ASSERT_EQ(clouds.saveState(before),1);
	for(int i = 1; i <= 14; i++) EXPECT_EQ(clouds.update(0.0f),(i % 7) == 0 ? 1 : 0);
	EXPECT_EQ(clouds.getStep(),6);
	// step 4 -> 6 with the ring unchanged; only the counter moved
	Buffer after;
	clouds.saveState(after);
	ASSERT_EQ(before.getSize(),after.getSize());
	// The step counter sits at byte 20, behind the seed and four sizes of 4 bytes each. Copying
	// the new one over the old leaves the memcmp to judge the rest.
	memcpy(before.getData() + 20,after.getData() + 20,4);
	EXPECT_EQ(memcmp(before.getData(),after.getData(),before.getSize()),0);
}

// A restored state plants a known density, so the light of each half cell can be worked out by
// hand. One light stands straight above; the other has no direction, and its samples all fall on
// the cell itself.
TEST_F(CloudsFixture,LightMarch) {
	const int W = 8,H = 8,D = 16;
	// every cell cloudy for the whole window: half cells of transparency 0 inside,
	// so the transmittance shows how many samples were taken
	struct { vec3 direction; } cases[] = { { vec3(0.0f,0.0f,1.0f) }, { vec3(0.0f,0.0f,0.0f) } };
	for(auto &c : cases) {
		Clouds clouds;
		clouds.setSeed(5);
		clouds.create(W,H,D,1);
		clouds.setHumidity(0.0f);
		clouds.setLightDirection(c.direction);
		// a uniform density of 64 in every texel through a restored state
		Buffer state;
		clouds.saveState(state);
		int words = W * H * 2;
		int header = 4 * 7;
		unsigned char *p = state.getData() + header + words * 4 * 3;
		short *sums = (short *)p;
		for(int i = 0; i < W * H * D; i++) sums[i] = 2;	// 32 * 2 / 1 = 64
		// Phase 4 makes the next two calls the extraction and the illumination, so the planted
		// sums are used before any phase works them out anew.
		int *phase = (int *)(state.getData() + 24);
		*phase = 4;
		state.seekSet(0);
		ASSERT_EQ(clouds.restoreState(state),1);
		clouds.update(0.0f);	// extraction
		clouds.update(0.0f);	// illumination
		const unsigned char *light = clouds.getLightBuffer();
		// The light buffer has half the grid's size on each axis and two bytes a cell,
		// transmittance and then transparency.
		for(int hz = 0; hz < D / 2; hz++) {
			int t = light[((hz * H / 2) * W / 2) * 2 + 0];
			int a = light[((hz * H / 2) * W / 2) * 2 + 1];
			if(c.direction.z == 1.0f) {
				// samples at hz + 2, hz + 4, hz + 6 below 8
				int expect = 255;
				// Each sample scales the light by the transparency found there and drops the
				// fraction. With 191 everywhere hz = 0 takes three samples, 255 to 190 to 141 to
				// 105; from hz = 6 up the first sample is already past the top and the full 255
				// stays.
				for(int s = hz + 2; s < D / 2 && s <= hz + 12; s += 2) expect = (expect * light[((s * H / 2) * W / 2) * 2 + 1]) >> 8;
				EXPECT_EQ(t,expect) << hz;
				if(hz >= D / 2 - 2) { EXPECT_EQ(t,255) << hz; }
			} else {
				int expect = 255;
				// With no direction the march reads its own cell six times: 190, 141, 105, 78, 58
				// and 43.
				for(int n = 0; n < 6; n++) expect = (expect * a) >> 8;
				EXPECT_EQ(t,expect) << hz;
				EXPECT_LT(t,255);
			}
		}
		// the transparency reads the density before the fade: 255 - 64 everywhere
		EXPECT_EQ(light[((3 * H / 2) * W / 2) * 2 + 1],191);
		// the red channel repeats the half cell's transmittance
		EXPECT_EQ(clouds.getCloudsImage()->getPixels()[((5 * H + 3) * W + 2) * 2],light[(((2 * H / 2) + 1) * W / 2 + 1) * 2]);
	}
}

TEST_F(CloudsFixture,DensityImage) {
	Image plain;
	plain.create2D(4,4,IMAGE_FORMAT_RGB8);
	Image rgba;
	rgba.create3D(4,4,4,IMAGE_FORMAT_RGBA8);
	Image good;
	good.create3D(4,4,2,IMAGE_FORMAT_RGB8);
	Image empty;
	struct { const Image *image; int ret; const char *log; bool kept; } cases[] = {
		{ &plain, 0, "Clouds::setDensityImage(): bad image type 2D\n", false },
		{ &rgba, 0, "Clouds::setDensityImage(): bad image format RGBA8\n", false },
		{ &good, 1, "", true },
		{ &empty, 1, "", false },
	};
	for(auto &c : cases) {
		// Every case starts with a good image in place, so the kept column shows that a refused
		// image and an empty one both remove the old one.
		ASSERT_EQ(clouds.setDensityImage(good),1);
		int ret = -1;
		std::string log = logOf([&] { ret = clouds.setDensityImage(*c.image); });
		EXPECT_EQ(ret,c.ret);
		EXPECT_EQ(log,c.log);
		EXPECT_EQ(clouds.getDensityImage() != nullptr,c.kept);
	}
	// a full red and green image drives humidity and activation everywhere
	Image wet;
	wet.create3D(2,2,1,IMAGE_FORMAT_RGB8);
	for(int y = 0; y < 2; y++) for(int x = 0; x < 2; x++) wet.set3D(x,y,0,255,255,255,0);
	make();
	clouds.setDensityImage(wet);
	clouds.setHumidity(1.0f);
	clouds.setTransition(1.0f);
	// The offset goes far past any integer and below zero, and the lookup still has to land on a
	// texel. The four are alike, so whichever it finds gives the same sky.
	clouds.setDensityOffset(vec3(1e30f,-3.5f,7.0f));
	runSteps(6);
	EXPECT_GT(maxDensity(clouds),0);
	// create drops it
	make();
	EXPECT_EQ(clouds.getDensityImage(),nullptr);
}

TEST_F(CloudsFixture,StateRoundTrip) {
	make(8,8,8,3,77);
	clouds.setHumidity(1.0f);
	clouds.setTransition(0.5f);
	runSteps(5);
	// Two more calls stop inside the sixth step, at phase 2, so a half done step has to survive
	// the round trip as well.
	clouds.update(0.02f);
	clouds.update(0.02f);
	Buffer first;
	ASSERT_EQ(clouds.saveState(first),1);
	
	// the tables are not in the state: the same seed before create gives the same ones
	Clouds copy;
	copy.setSeed(77);
	copy.create(8,8,8,3);
	first.seekSet(0);
	ASSERT_EQ(copy.restoreState(first),1);
	EXPECT_EQ(copy.getSeed(),clouds.getSeed());
	EXPECT_EQ(copy.getStep(),5);
	EXPECT_EQ(copy.getPhase(),2);
	Buffer second;
	copy.saveState(second);
	ASSERT_EQ(first.getSize(),second.getSize());
	EXPECT_EQ(memcmp(first.getData(),second.getData(),first.getSize()),0);
	// both go on the same
	copy.setHumidity(1.0f);
	copy.setTransition(0.5f);
	for(int i = 0; i < 21; i++) {
		clouds.update(0.02f);
		copy.update(0.02f);
	}
	EXPECT_EQ(memcmp(clouds.getCloudsImage()->getPixels(),copy.getCloudsImage()->getPixels(),clouds.getCloudsImage()->getSize()),0);
}

TEST_F(CloudsFixture,RestoreStateRefusals) {
	make(8,8,8,3,77);
	Buffer good;
	clouds.saveState(good);
	
	Clouds none;
	std::string log = logOf([&] { EXPECT_EQ(none.saveState(good),0); });
	EXPECT_EQ(log,"Clouds::saveState(): clouds is not created\n");
	good.seekSet(0);
	log = logOf([&] { EXPECT_EQ(none.restoreState(good),0); });
	EXPECT_EQ(log,"Clouds::restoreState(): clouds is not created\n");
	
	// Each row puts value at a byte offset of a good state: 4 to 16 are the sizes, 20 the step and
	// 24 the phase. The last row cuts the stream to 100 bytes instead, past the header and inside
	// the cell words.
	struct { int offset; int value; int size; const char *log; } cases[] = {
		{ 4, 16, -1, "Clouds::restoreState(): bad clouds dimension\n" },
		{ 8, 6, -1, "Clouds::restoreState(): bad clouds dimension\n" },
		{ 12, 4, -1, "Clouds::restoreState(): bad clouds dimension\n" },
		{ 16, 64, -1, "Clouds::restoreState(): bad clouds dimension\n" },
		{ 20, -1, -1, "Clouds::restoreState(): bad clouds step -1\n" },
		{ 24, 7, -1, "Clouds::restoreState(): bad clouds phase 7\n" },
		{ 24, -2, -1, "Clouds::restoreState(): bad clouds phase -2\n" },
		{ 0, 0, 100, "Clouds::restoreState(): can't read clouds state\n" },
	};
	for(auto &c : cases) {
		Clouds target;
		target.setSeed(1);
		target.create(8,8,8,3);
		target.setHumidity(1.0f);
		target.setTransition(1.0f);
		for(int i = 0; i < 10; i++) target.update(0.02f);
		Buffer before;
		target.saveState(before);
		
		Buffer bad;
		bad.write(good.getData(),1,c.size < 0 ? good.getSize() : c.size);
		if(c.size < 0) memcpy(bad.getData() + c.offset,&c.value,4);
		bad.seekSet(0);
		log = logOf([&] { EXPECT_EQ(target.restoreState(bad),0); });
		EXPECT_EQ(log,c.log);
		// the seed is replaced, nothing else
		EXPECT_EQ(target.getSeed(),*(unsigned int *)good.getData());
		Buffer after;
		target.saveState(after);
		// A refusal must leave the running sky whole, even when the stream ends halfway through
		// the cells. The compare starts at byte 4 to pass over the seed.
		EXPECT_EQ(memcmp(before.getData() + 4,after.getData() + 4,before.getSize() - 4),0) << c.log;
	}
}

TEST_F(CloudsFixture,ParametersClampAndLightNormalises) {
	struct { float in, out; } cases[] = { { -1.0f, 0.0f }, { 0.25f, 0.25f }, { 3.0f, 1.0f } };
	for(auto &c : cases) {
		clouds.setHumidity(c.in);
		clouds.setTransition(c.in);
		clouds.setExtinction(c.in);
		EXPECT_EQ(clouds.getHumidity(),c.out);
		EXPECT_EQ(clouds.getTransition(),c.out);
		EXPECT_EQ(clouds.getExtinction(),c.out);
	}
	// (0, 3, 4) has length 5, so y becomes 3 / 5. A zero vector has no length to divide by and has
	// to stay zero.
	clouds.setLightDirection(vec3(0.0f,3.0f,4.0f));
	EXPECT_FLOAT_EQ(clouds.getLightDirection().y,0.6f);
	clouds.setLightDirection(vec3(0.0f,0.0f,0.0f));
	EXPECT_EQ(clouds.getLightDirection().z,0.0f);
	make();
	EXPECT_EQ(clouds.getHumidity(),0.01f);
	EXPECT_EQ(clouds.getLightDirection().z,1.0f);
}

TEST(Clouds,CreateRefusesSizesItCannotHold) {
	// Depth 36 has more levels than the 32 bits of a column word, and 5000 layers could sum 8 *
	// 5000 = 40000 cloud cells, more than a short holds.
	struct { int w, h, d, layers; } cases[] = {
		{ 7, 8, 8, 1 }, { 8, 0, 8, 1 }, { 8, 8, 6, 1 }, { 8, 8, 36, 1 }, { 8, 8, 2, 1 }, { 8, 8, 8, 0 }, { 8, 8, 8, 5000 },
	};
	for(auto &c : cases) {
		Clouds clouds;
		std::string log = logOf([&] { EXPECT_EQ(clouds.create(c.w,c.h,c.d,c.layers),0); });
		EXPECT_EQ(log.rfind("Clouds::create(): bad clouds dimension",0),0u) << log;
		EXPECT_FALSE(clouds.isCreated());
		log = logOf([&] { EXPECT_EQ(clouds.update(0.1f),0); });
		EXPECT_EQ(log,"Clouds::update(): clouds is not created\n");
	}
}

TEST(StaticPtr,MakesOneInstanceOnFirstUse) {
	// The object is made by the first get and stays the same one until destroy. Width 0 shows that
	// the pointer makes the Clouds but does not call create on it.
	StaticPtr<Clouds> ptr;
	EXPECT_FALSE(ptr.isCreated());
	Clouds *first = ptr.get();
	EXPECT_EQ(ptr.get(),first);
	EXPECT_EQ(ptr->getWidth(),0);
	ptr.destroy();
	EXPECT_FALSE(ptr.isCreated());
}
