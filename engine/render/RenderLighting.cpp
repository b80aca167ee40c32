/* Render: the textures the root computes for materials: the environment's
 * irradiance as nine harmonic coefficients and a small cube, the colour
 * correction volume, the light noise volume and the light vector cube.
 *
 * Each is made on first use and rebuilt only after its inputs changed; the
 * shared-resource release drops them and the next use makes them again.
 */

#include <math.h>

#include "base/Log.h"
#include "image/Image.h"
#include "math/Half.h"
#include "math/Mat4.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "render/Render.h"
#include "render/Texture.h"

/******************************************************************************\
*
* Environment lighting
*
\******************************************************************************/

// the cosine-lobe convolution of each band
static const float environment_bands[9] = {
	3.141593f, 2.094395f, 2.094395f, 2.094395f, 0.785398f, 0.785398f, 0.785398f, 0.785398f, 0.785398f,
};

/*
 */
static void get_basis(const vec3 &d,float *y) {
	y[0] = 0.282095f;
	y[1] = 0.488603f * d.y;
	y[2] = 0.488603f * d.z;
	y[3] = 0.488603f * d.x;
	y[4] = 1.092548f * d.x * d.y;
	y[5] = 1.092548f * d.y * d.z;
	y[6] = 0.946176f * d.z * d.z - 0.315392f;
	y[7] = 1.092548f * d.x * d.z;
	y[8] = 0.546274f * (d.x * d.x - d.y * d.y);
}

/* The world direction of the point (u, v) of a cube face, v rising with the
 * rows: the faces keep their rows bottom first, as the cube targets drawn
 * with cubeTransform() and the sampler store them. cubeTransform() turns the
 * world into the face's view, so the way back is its transpose.
 */
static vec3 get_direction(const mat4 &transform,float u,float v) {
	vec3 d;
	mul3(d,vec3(u,v,-1.0f),transform);
	float length2 = d.x * d.x + d.y * d.y + d.z * d.z;
	if(length2 < 1e-8f) d *= 1e8f;
	else d *= 1.0f / sqrtf(length2);
	return d;
}

/* The colour of one texel. 16-bit integer and 32-bit float channels are
 * read too: an HDR environment loads as RGB32F and must light the world.
 */
static int get_color(const Image &image,const Image::Pixel &pixel,vec3 &color) {
	if(image.isUCharFormat()) {
		color = vec3(pixel.iv[0] / 255.0f,pixel.iv[1] / 255.0f,pixel.iv[2] / 255.0f);
	} else if(image.isHalfFormat()) {
		color = vec3(half::fromBits((unsigned short)pixel.iv[0]).getFloat(),half::fromBits((unsigned short)pixel.iv[1]).getFloat(),half::fromBits((unsigned short)pixel.iv[2]).getFloat());
	} else if(image.isUShortFormat()) {
		color = vec3(pixel.iv[0] / 65535.0f,pixel.iv[1] / 65535.0f,pixel.iv[2] / 65535.0f);
	} else if(image.isFloatFormat()) {
		color = vec3(pixel.fv[0],pixel.fv[1],pixel.fv[2]);
	} else {
		return 0;
	}
	return 1;
}

/*
 */
void Render::project_environment(const Image &image,vec3 *coefficients) {
	vec3 sums[9];
	float weight = 0.0f;
	vec3 color(0.0f);
	int width = image.getWidth();
	int height = image.getHeight();
	float y[9];
	for(int face = 0; face < 6; face++) {
		mat4 transform = cubeTransform(face);
		for(int j = 0; j < height; j++) {
			for(int i = 0; i < width; i++) {
				float u = (i + 0.5f) * 2.0f / width - 1.0f;
				float v = (j + 0.5f) * 2.0f / height - 1.0f;
				vec3 d = get_direction(transform,u,v);
				float t = u * u + v * v + 1.0f;
				float w = 1.0f / (t * sqrtf(t));
				get_color(image,image.getCube(i,j,face),color);
				get_basis(d,y);
				float sum = 0.0f;
				for(int k = 0; k < 9; k++) {
					float scale = environment_bands[k] * w * y[k];
					sums[k].x += scale * color.x;
					sums[k].y += scale * color.y;
					sums[k].z += scale * color.z;
					sum += y[k];
				}
				weight += w * sum;
			}
		}
	}
	float scale = (weight != 0.0f) ? 2.094395f / weight : 0.0f;
	for(int k = 0; k < 9; k++) coefficients[k] = vec3(sums[k].x * scale,sums[k].y * scale,sums[k].z * scale);
}

/*
 */
int Render::setEnvironmentTextureName(const char *name) {
	if(name == nullptr) name = "";
	String file = name;
	environment_texture_name = file;
	if(file.size() == 0) {
		setEnvironmentCoefficients(nullptr);
		return 1;
	}
	Image image;
	if(image.load(file.get()) == 0) {
		Log::error("Render::setEnvironmentTextureName(): can't open \"%s\" environment texture\n",file.get());
	} else if((image.isCombinedFormat() && image.decombine() == 0) || (image.isCompressedFormat() && image.decompress() == 0)) {
		Log::error("Render::setEnvironmentTextureName(): bad texture format %s in \"%s\" texture\n",image.getFormatName(),file.get());
	} else if(image.getType() != IMAGE_CUBE && image.convertToType(IMAGE_CUBE) == 0) {
		Log::error("Render::setEnvironmentTextureName(): bad texture type %s in \"%s\" texture\n",image.getTypeName(),file.get());
	} else {
		vec3 coefficients[9];
		project_environment(image,coefficients);
		setEnvironmentCoefficients(coefficients);
		return 1;
	}
	setEnvironmentTextureName(nullptr);
	return 0;
}

/*
 */
void Render::setEnvironmentCoefficients(const vec3 *coefficients) {
	static const vec3 zero[9];
	if(coefficients == nullptr) coefficients = zero;
	for(int k = 0; k < 9; k++) {
		const vec3 &c = coefficients[k];
		vec3 &old = environment_coefficients[k];
		if(fabsf(old.x - c.x) < 1e-6f && fabsf(old.y - c.y) < 1e-6f && fabsf(old.z - c.z) < 1e-6f) continue;
		old = c;
		environment_changed = 1;
	}
}

/* Bytes are the integer part of 255 times the component, the product first
 * brought to the nearest 1/65536 so that exact values do not fall a unit short.
 */
static int to_byte(float value) {
	if(!(value > 0.0f)) return 0;
	if(value > 1.0f) value = 1.0f;
	double v = floor(value * 255.0 * 65536.0 + 0.5) / 65536.0;
	return (int)v;
}

Texture *Render::getEnvironmentTexture() {
	if(environment_texture && environment_changed == 0) return environment_texture;
	environment_changed = 0;
	
	Image image;
	image.createCube(32,32,IMAGE_FORMAT_RGBA8,1,1);
	float y[9];
	for(int face = 0; face < 6; face++) {
		mat4 transform = cubeTransform(face);
		unsigned char *pixels = image.getPixelsCube(face);
		for(int j = 0; j < 32; j++) {
			for(int i = 0; i < 32; i++) {
				vec3 d = get_direction(transform,(i + 0.5f) / 16.0f - 1.0f,(j + 0.5f) / 16.0f - 1.0f);
				get_basis(d,y);
				vec3 color(0.0f);
				for(int k = 0; k < 9; k++) {
					color.x += y[k] * environment_coefficients[k].x;
					color.y += y[k] * environment_coefficients[k].y;
					color.z += y[k] * environment_coefficients[k].z;
				}
				unsigned char *p = pixels + (j * 32 + i) * 4;
				p[0] = (unsigned char)to_byte(color.x * environment_exposure);
				p[1] = (unsigned char)to_byte(color.y * environment_exposure);
				p[2] = (unsigned char)to_byte(color.z * environment_exposure);
				p[3] = 255;
			}
		}
	}
	
	if(environment_texture) environment_texture->setImage(image);
	else environment_texture = create_environment_texture(image);
	return environment_texture;
}

/******************************************************************************\
*
* Colour correction
*
\******************************************************************************/

/*
 */
int Render::setColorTextureName(const char *name) {
	if(name == nullptr) name = "";
	String file = name;
	color_texture_name = file;
	if(file.size() == 0) {
		if(color_image) {
			delete color_image;
			color_image = nullptr;
			color_changed = 1;
		}
		return 1;
	}
	delete color_image;
	color_image = new Image();
	if(color_image->load(file.get()) == 0) {
		Log::error("Render::setColorTextureName(): can't open \"%s\" color texture\n",file.get());
	} else if(color_image->getType() != IMAGE_3D && color_image->convertToType(IMAGE_3D) == 0) {
		Log::error("Render::setColorTextureName(): bad texture type %s in \"%s\" file\n",color_image->getTypeName(),file.get());
	} else if(color_image->isUCharFormat() == 0 || color_image->isRawFormat() == 0) {
		Log::error("Render::setColorTextureName(): bad texture format %s in \"%s\" file\n",color_image->getFormatName(),file.get());
	} else {
		color_changed = 1;
		return 1;
	}
	setColorTextureName(nullptr);
	return 0;
}

/* Brightness, then contrast around the middle grey.
 */
static float tone_curve(float a,float brightness,float contrast) {
	float b = brightness * 0.85f;
	float c = contrast * 0.85f;
	float e = (b < 0.0f) ? a * (b + 1.0f) : a + b * (1.0f - a);
	float p = (c < 0.0f) ? c + 1.0f : 1.0f / (1.0f - c);
	if(e < 0.5f) return 0.5f * powf(2.0f * ((e > 0.0f) ? e : 0.0f),p);
	float r = 1.0f - e;
	return 1.0f - 0.5f * powf(2.0f * ((r > 0.0f) ? r : 0.0f),p);
}

static int clamp_byte(float value) {
	if(!(value > 0.0f)) return 0;
	if(value >= 255.0f) return 255;
	return (int)value;
}

static float clamp01(float value) {
	return (value > 0.0f) ? ((value > 1.0f) ? 1.0f : value) : 0.0f;
}

Texture *Render::getColorTexture() {
	if(color_texture && color_changed == 0) return color_texture;
	color_changed = 0;
	
	float s = color_saturation;
	float g = 1.0f / color_gamma;
	Image image;
	image.create3D(32,32,32,IMAGE_FORMAT_RGBA8,1,1);
	float curve[32];
	for(int i = 0; i < 32; i++) curve[i] = tone_curve(i / 31.0f,color_brightness,color_contrast);
	unsigned char *p = image.getPixels3D(0);
	for(int z = 0; z < 32; z++) {
		for(int y = 0; y < 32; y++) {
			for(int x = 0; x < 32; x++) {
				float r0 = curve[x];
				float g0 = curve[y];
				float b0 = curve[z];
				float l = 0.3f * r0 + 0.59f * g0 + 0.11f * b0;
				float r = l + (r0 - l) * s;
				float gr = l + (g0 - l) * s;
				float b = l + (b0 - l) * s;
				r = powf((r > 0.0f) ? r : 0.0f,g);
				gr = powf((gr > 0.0f) ? gr : 0.0f,g);
				b = powf((b > 0.0f) ? b : 0.0f,g);
				if(color_image) {
					Image::Pixel pixel = color_image->get3D(clamp01(r),clamp01(gr),clamp01(b));
					p[0] = (unsigned char)pixel.iv[0];
					p[1] = (unsigned char)pixel.iv[1];
					p[2] = (unsigned char)pixel.iv[2];
				} else {
					p[0] = (unsigned char)clamp_byte(255.0f * r);
					p[1] = (unsigned char)clamp_byte(255.0f * gr);
					p[2] = (unsigned char)clamp_byte(255.0f * b);
				}
				p[3] = 255;
				p += 4;
			}
		}
	}
	
	if(color_texture) color_texture->setImage(image);
	else color_texture = create_color_texture(image);
	return color_texture;
}

/******************************************************************************\
*
* Light lookups
*
\******************************************************************************/

/* Two points of the unit disc per texel, the squared radii stratified into
 * eighths and the angles into quarter turns; the same in every run.
 */
Texture *Render::getLightNoiseTexture() {
	if(getShaders() != RENDER_QUALITY_HIGH) return nullptr;
	if(light_noise_texture) return light_noise_texture;
	
	Random random(0);
	Image image;
	image.create3D(16,16,16,IMAGE_FORMAT_RGBA8,1,1);
	for(int x = 0; x < 16; x++) {
		for(int y = 0; y < 16; y++) {
			for(int z = 0; z < 16; z++) {
				float a0 = (random.getInt(0,8) + 0.5f) / 8.0f;
				float a1 = (random.getInt(0,8) + 0.5f) / 8.0f;
				int m = z % 2;
				float b0 = (2.0f * m + 0.5f) / 4.0f;
				float b1 = (2.0f * m + 1.5f) / 4.0f;
				float r0 = a0 + random.getFloat(-0.5f,0.5f) / 8.0f;
				float phi0 = 6.2831855f * (b0 + random.getFloat(-0.5f,0.5f) / 4.0f);
				float r1 = a1 + random.getFloat(-0.5f,0.5f) / 8.0f;
				float phi1 = 6.2831855f * (b1 + random.getFloat(-0.5f,0.5f) / 4.0f);
				float v[4] = {
					sqrtf(r0) * cosf(phi0), sqrtf(r0) * sinf(phi0),
					sqrtf(r1) * cosf(phi1), sqrtf(r1) * sinf(phi1),
				};
				int bytes[4];
				for(int i = 0; i < 4; i++) bytes[i] = clamp_byte((v[i] + 1.0f) * 127.5f);
				image.set3D(x,y,z,bytes[0],bytes[1],bytes[2],bytes[3]);
			}
		}
	}
	light_noise_texture = create_light_noise_texture(image);
	return light_noise_texture;
}

/* With texture arrays the shader looks the face up itself; without them the
 * cube gives coordinates in a 3 x 2 atlas of the six faces with a border of
 * 4/127 of a tile.
 */
Texture *Render::getLightVCubeTexture() {
	if(light_vcube_texture) return light_vcube_texture;
	
	Image image;
	if(getTextureArray()) {
		image.createCube(128,128,IMAGE_FORMAT_RGBA16,1,1);
		for(int face = 0; face < 6; face++) {
			for(int y = 0; y < 128; y++) {
				for(int x = 0; x < 128; x++) {
					image.setCube(x,y,face,x * 65535 / 127,y * 65535 / 127,face,0);
				}
			}
		}
	} else {
		static const int columns[6] = { 1, 1, 2, 0, 0, 2 };
		static const int rows[6] = { 0, 1, 1, 1, 0, 0 };
		image.createCube(128,128,IMAGE_FORMAT_RG16,1,1);
		for(int face = 0; face < 6; face++) {
			for(int y = 0; y < 128; y++) {
				for(int x = 0; x < 128; x++) {
					int r = (int)floor((x * 0.007378014 + 0.031496063 + columns[face]) * 21845.0);
					int g = (int)floor((y * 0.007378014 + 0.031496063 + rows[face]) * 32767.5);
					image.setCube(x,y,face,r,g,0,0);
				}
			}
		}
	}
	light_vcube_texture = create_light_vcube_texture(image);
	return light_vcube_texture;
}
