/* Clouds: the automaton, its tables, density and light.
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "image/Image.h"
#include "objects/sky/Clouds.h"

/*
 */
namespace {
	
	enum {
		TABLE_SIZE = 256 * 256,
		NUM_PHASES = 7,
	};
	
	// NaN counts as 0: a chance value picks a table row
	inline float clamp01(float v) {
		if(!(v > 0.0f)) return 0.0f;
		return (v < 1.0f) ? v : 1.0f;
	}
	
	inline int wrap(int v,int size) {
		v %= size;
		return (v < 0) ? v + size : v;
	}
	
	// the bits that hold levels of a column
	inline unsigned int level_mask(int depth) {
		return (depth >= 32) ? 0xffffffffu : ((1u << depth) - 1u);
	}
	
	// image coordinate of a density offset, already reduced by the image size;
	// a huge or undefined offset can't overflow the conversion
	inline int offset_texel(float v,int size) {
		double d = trunc((double)v);
		if(d != d) return 0;
		return (int)fmod(d,(double)size);
	}
}

/*
 */
Clouds::Clouds() : density_image(nullptr), appearance_table(nullptr), extinction_table(nullptr),
	humidity_words(nullptr), activation_words(nullptr), cloud_words(nullptr), sums(nullptr), light(nullptr), slices(nullptr), clouds_image(nullptr) {
	clear();
}

Clouds::~Clouds() {
	clear();
}

/*
 */
void Clouds::clear() {
	width = 0;
	height = 0;
	depth = 0;
	num_layers = 0;
	step = 0;
	phase = 0;
	humidity = 0.01f;
	transition = 0.005f;
	extinction = 0.1f;
	delete density_image;
	density_image = nullptr;
	density_offset = vec3(0.0f,0.0f,0.0f);
	light_direction = vec3(0.0f,0.0f,1.0f);
	delete [] appearance_table;
	delete [] extinction_table;
	delete [] humidity_words;
	delete [] activation_words;
	delete [] cloud_words;
	delete [] sums;
	delete [] light;
	delete [] slices;
	appearance_table = nullptr;
	extinction_table = nullptr;
	humidity_words = nullptr;
	activation_words = nullptr;
	cloud_words = nullptr;
	sums = nullptr;
	light = nullptr;
	slices = nullptr;
	delete clouds_image;
	clouds_image = nullptr;
}

/* Draws come in a fixed order (level, row, variant; u, w, p, q) so a seed
 * gives the same tables on every build.
 */
int Clouds::create(int w,int h,int d,int layers) {
	clear();
	// columns are summed four levels at a time and lit by 2x2x2 blocks; the
	// sums of a long ring must fit their 16 bits and the state its int counts
	if(w < 2 || h < 2 || (w & 1) || (h & 1) || w > 4096 || h > 4096 || d < 4 || d > 32 || (d & 3) || layers < 1 || layers > 1024 ||
		(long long)w * h * (layers + 1) > 0x7fffffffLL / 4) {
		Log::error("Clouds::create(): bad clouds dimension %dx%dx%d %d\n",w,h,d,layers);
		return 0;
	}
	width = w;
	height = h;
	depth = d;
	num_layers = layers;
	
	appearance_table = new unsigned int[TABLE_SIZE];
	extinction_table = new unsigned int[TABLE_SIZE];
	memset(appearance_table,0,sizeof(unsigned int) * TABLE_SIZE);
	memset(extinction_table,0,sizeof(unsigned int) * TABLE_SIZE);
	for(int i = 0; i < depth; i++) {
		float t = (float)i / (float)(depth - 1);
		unsigned int bit = 1u << i;
		for(int j = 0; j < 256; j++) {
			float jt = (float)j * t;
			float jt2 = jt * 0.5f;
			for(int k = 0; k < 256; k++) {
				float u = random.getFloat(0.0f,jt);
				float v = random.getFloat(0.0f,jt2);
				int p = random.getInt(0,256);
				if(p < (int)((float)j - u)) appearance_table[j * 256 + k] |= bit;
				int q = random.getInt(0,256);
				if(q < (int)(v + (float)(j / 2))) extinction_table[j * 256 + k] |= bit;
			}
		}
	}
	
	size_t columns = (size_t)width * height;
	size_t words = columns * (num_layers + 1);
	humidity_words = new unsigned int[words];
	activation_words = new unsigned int[words];
	cloud_words = new unsigned int[words];
	memset(humidity_words,0,sizeof(unsigned int) * words);
	memset(activation_words,0,sizeof(unsigned int) * words);
	memset(cloud_words,0,sizeof(unsigned int) * words);
	sums = new short[columns * depth];
	memset(sums,0,sizeof(short) * columns * depth);
	size_t half = (size_t)(width / 2) * (height / 2) * (depth / 2);
	light = new unsigned char[half * 2];
	memset(light,0,half * 2);
	slices = new unsigned char[columns * depth];
	memset(slices,0,columns * depth);
	
	clouds_image = new Image();
	return clouds_image->create3D(width,height,depth,IMAGE_FORMAT_RG8,1,1);
}

int Clouds::isCreated() const {
	return (clouds_image != nullptr && clouds_image->isLoaded());
}

/*
 */
void Clouds::setHumidity(float v) {
	humidity = clamp01(v);
}

void Clouds::setTransition(float v) {
	transition = clamp01(v);
}

void Clouds::setExtinction(float v) {
	extinction = clamp01(v);
}

void Clouds::setLightDirection(const vec3 &direction) {
	light_direction = normalize(direction);
}

/*
 */
int Clouds::setDensityImage(const Image &image) {
	delete density_image;
	density_image = nullptr;
	if(image.isLoaded() == 0) return 1;
	if(image.getType() != IMAGE_3D) {
		Log::error("Clouds::setDensityImage(): bad image type %s\n",image.getTypeName());
		return 0;
	}
	if(image.getFormat() != IMAGE_FORMAT_RGB8) {
		Log::error("Clouds::setDensityImage(): bad image format %s\n",image.getFormatName());
		return 0;
	}
	density_image = new Image(image);
	return 1;
}

/* Rounded to the nearest 1/65536 first, so table rows and light steps don't
 * depend on how a build rounds the last bits of a product.
 */
int Clouds::chanceIndex(float v) {
	double fixed = floor((double)v * 65536.0 + 0.5);
	double index = floor(fixed / 65536.0);
	if(!(index > -1073741824.0)) return (index != index) ? 0 : -1073741824;
	if(index > 1073741824.0) return 1073741824;
	return (int)index;
}

/*
 */
int Clouds::update(float ifps) {
	if(isCreated() == 0) {
		Log::error("Clouds::update(): clouds is not created\n");
		return 0;
	}
	switch(phase) {
		case 0: if(ifps > 0.0f) randomization(); break;
		case 1: subtraction(); break;
		case 2: if(ifps > 0.0f) simulation(); break;
		case 3: addition(); break;
		case 4: extraction(); break;
		case 5: illumination(); break;
		case 6: step++; phase = 0; return 1;
		default: return 0;
	}
	phase++;
	return 0;
}

/* The working slot gets the current state with bits added and cleared by
 * one 24-bit draw per column, which picks three table variants.
 */
void Clouds::randomization() {
	size_t columns = (size_t)width * height;
	int cur = step % num_layers;
	const unsigned int *h = humidity_words + columns * cur;
	const unsigned int *a = activation_words + columns * cur;
	const unsigned int *c = cloud_words + columns * cur;
	unsigned int *wh = humidity_words + columns * num_layers;
	unsigned int *wa = activation_words + columns * num_layers;
	unsigned int *wc = cloud_words + columns * num_layers;
	
	int iw = 0,ih = 0,id = 0,ox = 0,oy = 0,oz = 0;
	if(density_image) {
		iw = density_image->getWidth();
		ih = density_image->getHeight();
		id = density_image->getDepth();
		ox = offset_texel((float)iw * density_offset.x,iw);
		oy = offset_texel((float)ih * density_offset.y,ih);
		oz = wrap(offset_texel(density_offset.z,id),id);
	}
	
	for(int y = 0; y < height; y++) {
		int ty = density_image ? wrap((int)((long long)y * ih / height) + oy,ih) : 0;
		for(int x = 0; x < width; x++) {
			int r = 127,g = 127,b = 127;
			if(density_image) {
				int tx = wrap((int)((long long)x * iw / width) + ox,iw);
				Image::Pixel p = density_image->get3D(tx,ty,oz);
				r = p.i.r;
				g = p.i.g;
				b = p.i.b;
			}
			unsigned int draw = (unsigned int)random.getInt(0,16777216);
			size_t i = (size_t)y * width + x;
			wh[i] = appearance_table[chanceIndex((float)r * humidity) * 256 + (draw & 255)] | h[i];
			wa[i] = appearance_table[chanceIndex((float)g * transition) * 256 + ((draw >> 8) & 255)] | a[i];
			wc[i] = ~extinction_table[chanceIndex((float)(255 - b) * extinction) * 256 + ((draw >> 16) & 255)] & c[i];
		}
	}
}

/* The slot about to be overwritten leaves the running sums before the step
 * and the new state enters them after.
 */
void Clouds::window(int sign) {
	size_t columns = (size_t)width * height;
	int s = (step + 1) % num_layers;
	const unsigned int *c = cloud_words + columns * s;
	unsigned int mask = level_mask(depth);
	// four bits spread into the low bit of four bytes
	static const unsigned int spread[16] = {
		0x00000000u, 0x00000001u, 0x00000100u, 0x00000101u, 0x00010000u, 0x00010001u, 0x00010100u, 0x00010101u,
		0x01000000u, 0x01000001u, 0x01000100u, 0x01000101u, 0x01010000u, 0x01010001u, 0x01010100u, 0x01010101u,
	};
	for(int y = 0; y < height; y++) {
		int y1 = (y + 1 == height) ? 0 : y + 1;
		for(int x = 0; x < width; x++) {
			int x1 = (x + 1 == width) ? 0 : x + 1;
			// 64-bit so that the level above the top shifts in as empty
			unsigned long long w0 = c[y * width + x] & mask;
			unsigned long long w1 = c[y1 * width + x] & mask;
			unsigned long long w2 = c[y * width + x1] & mask;
			unsigned long long w3 = c[y1 * width + x1] & mask;
			short *sum = sums + ((size_t)y * width + x) * depth;
			// four levels at a time: each byte of a spread word counts one level
			for(int z = 0; z < depth; z += 4) {
				unsigned int n = spread[(w0 >> z) & 15] + spread[(w1 >> z) & 15] + spread[(w2 >> z) & 15] + spread[(w3 >> z) & 15];
				n += spread[(w0 >> (z + 1)) & 15] + spread[(w1 >> (z + 1)) & 15] + spread[(w2 >> (z + 1)) & 15] + spread[(w3 >> (z + 1)) & 15];
				sum[z + 0] = (short)(sum[z + 0] + sign * (int)(n & 0xff));
				sum[z + 1] = (short)(sum[z + 1] + sign * (int)((n >> 8) & 0xff));
				sum[z + 2] = (short)(sum[z + 2] + sign * (int)((n >> 16) & 0xff));
				sum[z + 3] = (short)(sum[z + 3] + sign * (int)(n >> 24));
			}
		}
	}
}

void Clouds::subtraction() {
	window(-1);
}

void Clouds::addition() {
	window(1);
}

/* Activation spreads one level down, two up and two columns sideways;
 * active cells turn into clouds and use up their humidity.
 */
void Clouds::simulation() {
	size_t columns = (size_t)width * height;
	int s = (step + 1) % num_layers;
	const unsigned int *h = humidity_words + columns * num_layers;
	const unsigned int *a = activation_words + columns * num_layers;
	const unsigned int *c = cloud_words + columns * num_layers;
	unsigned int *nh = humidity_words + columns * s;
	unsigned int *na = activation_words + columns * s;
	unsigned int *nc = cloud_words + columns * s;
	for(int y = 0; y < height; y++) {
		const unsigned int *row = a + (size_t)y * width;
		const unsigned int *ym2 = a + (size_t)wrap(y - 2,height) * width;
		const unsigned int *ym1 = a + (size_t)wrap(y - 1,height) * width;
		const unsigned int *yp1 = a + (size_t)wrap(y + 1,height) * width;
		const unsigned int *yp2 = a + (size_t)wrap(y + 2,height) * width;
		for(int x = 0; x < width; x++) {
			size_t i = (size_t)y * width + x;
			unsigned int av = a[i];
			unsigned int f = (av >> 1) | (av >> 2) | (av << 1);
			f |= row[wrap(x - 2,width)] | row[wrap(x - 1,width)] | row[wrap(x + 1,width)] | row[wrap(x + 2,width)];
			f |= ym2[x] | ym1[x] | yp1[x] | yp2[x];
			nh[i] = h[i] & ~av;
			na[i] = ~av & h[i] & f;
			nc[i] = c[i] | av;
		}
	}
}

/*
 */
void Clouds::extraction() {
	size_t columns = (size_t)width * height;
	for(int z = 0; z < depth; z++) {
		unsigned char *slice = slices + columns * z;
		for(size_t i = 0; i < columns; i++) {
			int v = 32 * (int)sums[i * depth + z] / num_layers;
			slice[i] = (unsigned char)((v < 0) ? 0 : (v > 255) ? 255 : v);
		}
	}
	unsigned char *texels = clouds_image->getPixels();
	size_t count = columns * depth;
	for(size_t i = 0; i < count; i++) texels[i * 2 + 1] = slices[i];
}

/* Half resolution: each half cell's transparency, then at most six samples
 * marched toward the light in 8-bit fixed point.
 */
void Clouds::illumination() {
	int hw = width / 2,hh = height / 2,hd = depth / 2;
	unsigned char *texels = clouds_image->getPixels();
	
	for(int hz = 0; hz < hd; hz++) {
		for(int hy = 0; hy < hh; hy++) {
			for(int hx = 0; hx < hw; hx++) {
				int sum = 0;
				for(int k = 0; k < 8; k++) {
					int x = hx * 2 + (k & 1),y = hy * 2 + ((k >> 1) & 1),z = hz * 2 + (k >> 2);
					sum += texels[(((size_t)z * height + y) * width + x) * 2 + 1];
				}
				light[(((size_t)hz * hh + hy) * hw + hx) * 2 + 1] = (unsigned char)(255 - sum / 8);
			}
		}
	}
	
	// a direction longer than one (a tiny vector scaled up) makes long steps:
	// wide integers and a full wrap keep every sample inside the volume
	long long sx = 2LL * chanceIndex(256.0f * light_direction.x);
	long long sy = 2LL * chanceIndex(256.0f * light_direction.y);
	long long sz = 2LL * chanceIndex(256.0f * light_direction.z);
	for(int hz = 0; hz < hd; hz++) {
		for(int hy = 0; hy < hh; hy++) {
			for(int hx = 0; hx < hw; hx++) {
				int t = 255;
				long long px = (long long)hx * 256 + sx,py = (long long)hy * 256 + sy,pz = (long long)hz * 256 + sz;
				for(int n = 0; n < 6;) {
					long long cz = pz >> 8;
					if(cz < 0 || cz >= hd) break;
					long long cx = (px >> 8) % hw;
					long long cy = (py >> 8) % hh;
					if(cx < 0) cx += hw;
					if(cy < 0) cy += hh;
					t = (t * light[(((size_t)cz * hh + cy) * hw + cx) * 2 + 1]) >> 8;
					if(++n == 6) break;
					px += sx;
					py += sy;
					pz += sz;
				}
				light[(((size_t)hz * hh + hy) * hw + hx) * 2 + 0] = (unsigned char)t;
			}
		}
	}
	
	for(int z = 0; z < depth; z++) {
		for(int y = 0; y < height; y++) {
			for(int x = 0; x < width; x++) {
				texels[(((size_t)z * height + y) * width + x) * 2] = light[((((size_t)z / 2) * hh + y / 2) * hw + x / 2) * 2];
			}
		}
	}
	
	// the layer fades in and out at its bottom and top
	size_t columns = (size_t)width * height;
	for(size_t i = 0; i < columns; i++) {
		texels[i * 2 + 1] = 0;
		texels[(columns * (depth - 1) + i) * 2 + 1] = 0;
		texels[(columns + i) * 2 + 1] >>= 1;
		texels[(columns * (depth - 2) + i) * 2 + 1] >>= 1;
	}
}

/*
 */
int Clouds::saveState(const Stream &stream) const {
	if(isCreated() == 0) {
		Log::error("Clouds::saveState(): clouds is not created\n");
		return 0;
	}
	int words = width * height * (num_layers + 1);
	stream.writeUInt(random.getSeed());
	stream.writeInt(width);
	stream.writeInt(height);
	stream.writeInt(depth);
	stream.writeInt(num_layers);
	stream.writeInt(step);
	stream.writeInt(phase);
	stream.writeUIntArray(humidity_words,words);
	stream.writeUIntArray(activation_words,words);
	stream.writeUIntArray(cloud_words,words);
	stream.writeShortArray(sums,width * height * depth);
	stream.writeUCharArray(clouds_image->getPixels(),(int)clouds_image->getSize());
	return 1;
}

/* Sizes are checked one at a time; a bad step or phase and a short stream
 * leave the automaton as it was, so its ring and sums stay consistent.
 */
int Clouds::restoreState(const Stream &stream) {
	if(isCreated() == 0) {
		Log::error("Clouds::restoreState(): clouds is not created\n");
		return 0;
	}
	random.setSeed(stream.readUInt());
	const int sizes[4] = { width, height, depth, num_layers };
	for(int i = 0; i < 4; i++) {
		if(stream.readInt() != sizes[i]) {
			Log::error("Clouds::restoreState(): bad clouds dimension\n");
			return 0;
		}
	}
	int new_step = stream.readInt();
	int new_phase = stream.readInt();
	if(new_step < 0) {
		Log::error("Clouds::restoreState(): bad clouds step %d\n",new_step);
		return 0;
	}
	if(new_phase < 0 || new_phase >= NUM_PHASES) {
		Log::error("Clouds::restoreState(): bad clouds phase %d\n",new_phase);
		return 0;
	}
	size_t words = (size_t)width * height * (num_layers + 1);
	size_t cells = (size_t)width * height * depth;
	size_t texels = clouds_image->getSize();
	unsigned int *h = new unsigned int[words];
	unsigned int *a = new unsigned int[words];
	unsigned int *c = new unsigned int[words];
	short *s = new short[cells];
	unsigned char *t = new unsigned char[texels];
	int ret = stream.readUIntArray(h,(int)words);
	ret = ret && stream.readUIntArray(a,(int)words);
	ret = ret && stream.readUIntArray(c,(int)words);
	ret = ret && stream.readShortArray(s,(int)cells);
	ret = ret && stream.readUCharArray(t,(int)texels);
	if(ret) {
		memcpy(humidity_words,h,sizeof(unsigned int) * words);
		memcpy(activation_words,a,sizeof(unsigned int) * words);
		memcpy(cloud_words,c,sizeof(unsigned int) * words);
		memcpy(sums,s,sizeof(short) * cells);
		memcpy(clouds_image->getPixels(),t,texels);
		step = new_step;
		phase = new_phase;
	} else {
		Log::error("Clouds::restoreState(): can't read clouds state\n");
	}
	delete [] h;
	delete [] a;
	delete [] c;
	delete [] s;
	delete [] t;
	return ret ? 1 : 0;
}
