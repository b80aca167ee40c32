/* LightProb: the weighted contribution at a point, cube images to and from
 * coefficients, persistence and debug shape.
 */

#include <math.h>

#include "world/lights/LightProb.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Vector.h"
#include "base/Xml.h"
#include "image/Image.h"
#include "math/Half.h"
#include "math/Transform.h"
#include "render/renderer/Visualizer.h"

static FactoryCreator<Node,LightProb> light_prob_creator(Node::LIGHT_PROB);

/*
 */
static vec3 normalize_guarded(const vec3 &v) {
	float l2 = dot(v,v);
	if(l2 < 1e-8f) return v * 1e8f;
	return v * (1.0f / sqrtf(l2));
}

/* The world direction of the point (a, b) of cube face m, b rising with the
 * rows: faces keep their rows bottom first, as cube targets drawn with
 * cubeTransform() (the baker's faces) and the sampler store them.
 * cubeTransform() turns the world into the face's view, so the way back is
 * its transpose.
 */
static vec3 face_direction(const mat4 &m,float a,float b) {
	vec3 n;
	mul3(n,vec3(a,b,-1.0f),m);
	return normalize_guarded(n);
}

float LightProb::getBasis(int k,const vec3 &n) {
	switch(k) {
		case 0: return 0.282095f;
		case 1: return 0.488603f * n.y;
		case 2: return 0.488603f * n.z;
		case 3: return 0.488603f * n.x;
		case 4: return 1.092548f * n.x * n.y;
		case 5: return 1.092548f * n.y * n.z;
		case 6: return 0.946176f * n.z * n.z - 0.315392f;
		case 7: return 1.092548f * n.x * n.z;
		case 8: return 0.546274f * (n.x * n.x - n.y * n.y);
	}
	return 0.0f;
}

/*
 */
LightProb::LightProb() : Light(LIGHT_PROB), radius(0.0f) {
	for(int i = 0; i < NUM_COEFFICIENTS; i++) coefficients[i] = vec3(0.0f);
	setShadow(0);
	setRadius(vec3(1.0f));
}

LightProb::LightProb(const vec4 &color,const vec3 &r) : Light(LIGHT_PROB), radius(0.0f) {
	for(int i = 0; i < NUM_COEFFICIENTS; i++) coefficients[i] = vec3(0.0f);
	setColor(color);
	setShadow(0);
	setRadius(r);
}

LightProb::~LightProb() {
	
}

void LightProb::setRadius(const vec3 &r) {
	radius = vec3(r.x > 0.0f ? r.x : 0.0f,r.y > 0.0f ? r.y : 0.0f,r.z > 0.0f ? r.z : 0.0f);
	bound_box.set(-radius,radius);
	float m = radius.x;
	if(radius.y > m) m = radius.y;
	if(radius.z > m) m = radius.z;
	bound_sphere.set(vec3(0.0f),m);
	update_world_position();
}

void LightProb::setCoefficients(const vec3 *c) {
	for(int i = 0; i < NUM_COEFFICIENTS; i++) coefficients[i] = c[i];
}

/* A flat ellipsoid (a radius of 0) holds no volume: it reaches nothing.
 */
float LightProb::getCoefficients(vec3 *out,const vec3 &point) const {
	if(!(radius.x > 0.0f && radius.y > 0.0f && radius.z > 0.0f)) return 0.0f;
	const mat4 &m = getWorldTransform();
	vec3 axes[3];
	for(int i = 0; i < 3; i++) axes[i] = normalize_guarded(vec3(m.mat[i * 4 + 0],m.mat[i * 4 + 1],m.mat[i * 4 + 2]));
	vec3 d = vec3(m.mat[12],m.mat[13],m.mat[14]) - point;
	vec3 v = axes[0] * (dot(axes[0],d) / radius.x) + axes[1] * (dot(axes[1],d) / radius.y) + axes[2] * (dot(axes[2],d) / radius.z);
	float f = (1.0f - dot(v,v)) / getAttenuation();
	if(!(f > 0.0f)) f = 0.0f;
	else if(f > 1.0f) f = 1.0f;
	const vec4 &c = getColor();
	float k = getMultiplier() * f;
	vec3 w(c.x * k,c.y * k,c.z * k);
	for(int i = 0; i < NUM_COEFFICIENTS; i++) {
		out[i].x += coefficients[i].x * w.x;
		out[i].y += coefficients[i].y * w.y;
		out[i].z += coefficients[i].z * w.z;
	}
	return f;
}

/******************************************************************************\
*
* Cube images
*
\******************************************************************************/

/* 8-bit channels are read as byte / 255 and halves as their value; 16-bit
 * integer channels as word / 65535 and 32-bit floats as they are, so the
 * same light reads alike in every format.
 */
static vec3 texel_color(const Image &image,int x,int y,int face) {
	Image::Pixel p = image.getCube(x,y,face);
	if(image.isFloatFormat()) return vec3(p.f.r,p.f.g,p.f.b);
	if(image.isHalfFormat()) {
		half h[3];
		h[0].h = (unsigned short)p.i.r;
		h[1].h = (unsigned short)p.i.g;
		h[2].h = (unsigned short)p.i.b;
		return vec3(h[0].getFloat(),h[1].getFloat(),h[2].getFloat());
	}
	if(image.isUShortFormat()) return vec3(p.i.r / 65535.0f,p.i.g / 65535.0f,p.i.b / 65535.0f);
	return vec3(p.i.r * 0.003921569f,p.i.g * 0.003921569f,p.i.b * 0.003921569f);
}

void LightProb::setImageTexture(const Image &image) {
	if(image.isCombinedFormat() || image.isCompressedFormat()) {
		Log::error("LightProb::setImageTexture(): bad texture format %s\n",image.getFormatName());
		return;
	}
	if(image.getType() != IMAGE_CUBE) {
		Log::error("LightProb::setImageTexture(): bad texture type %s\n",image.getTypeName());
		return;
	}
	vec3 sum[NUM_COEFFICIENTS];
	for(int k = 0; k < NUM_COEFFICIENTS; k++) sum[k] = vec3(0.0f);
	float weight = 0.0f;
	int width = image.getWidth();
	int height = image.getHeight();
	for(int f = 0; f < 6; f++) {
		mat4 m = cubeTransform(f);
		for(int j = 0; j < height; j++) {
			for(int i = 0; i < width; i++) {
				float a = (i + 0.5f) * (2.0f / width) - 1.0f;
				float b = (j + 0.5f) * (2.0f / height) - 1.0f;
				vec3 n = face_direction(m,a,b);
				float c = a * a + b * b + 1.0f;
				float g = 1.0f / (c * sqrtf(c));
				vec3 color = texel_color(image,i,j,f);
				for(int k = 0; k < NUM_COEFFICIENTS; k++) {
					float basis = g * getBasis(k,n);
					float band = (k == 0) ? 3.141593f : (k < 4) ? 2.094395f : 0.785398f;
					sum[k] += color * (band * basis);
					weight += basis;
				}
			}
		}
	}
	float scale = 2.0943952f / weight;
	for(int k = 0; k < NUM_COEFFICIENTS; k++) coefficients[k] = sum[k] * scale;
}

void LightProb::getImageTexture(Image &image) const {
	image.createCube(32,32,IMAGE_FORMAT_RGBA16F,1,1);
	half one(1.0f);
	for(int f = 0; f < 6; f++) {
		mat4 m = cubeTransform(f);
		for(int j = 0; j < 32; j++) {
			for(int i = 0; i < 32; i++) {
				float a = (i + 0.5f) * 0.0625f - 1.0f;
				float b = (j + 0.5f) * 0.0625f - 1.0f;
				vec3 n = face_direction(m,a,b);
				vec3 color(0.0f);
				for(int k = 0; k < NUM_COEFFICIENTS; k++) color += coefficients[k] * getBasis(k,n);
				image.setCube(i,j,f,half(color.x).h,half(color.y).h,half(color.z).h,one.h);
			}
		}
	}
}

/******************************************************************************\
*
* Node overrides
*
\******************************************************************************/

/*
 */
void LightProb::renderVisualizer() {
	if(engine.visualizer) engine.visualizer->renderEllipsoid(getWorldTransform(),radius,getColor());
	Light::renderVisualizer();
}

LightProb *LightProb::clone() const {
	return copy(new LightProb(getColor(),radius));
}

LightProb *LightProb::copy(LightProb *light) const {
	light->setCoefficients(coefficients);
	Light::copy(light);
	return light;
}

/* A short "coefficients" element fills what it holds and keeps the rest.
 */
int LightProb::loadWorld(const Xml *xml) {
	if(xml->isChild("radius")) {
		vec3 r = radius;
		if(xml->getChild("radius")->getFloatArrayData(&r.x,3)) radius = r;
	}
	setRadius(radius);
	if(xml->isChild("coefficients")) {
		Vector<float> values;
		xml->getChild("coefficients")->getFloatArrayData(values);
		if(values.size() != NUM_COEFFICIENTS * 3) {
			Log::error("LightProb::loadWorld(): bad number of coefficients %d\n",values.size());
		}
		for(int i = 0; i < values.size() && i < NUM_COEFFICIENTS * 3; i++) coefficients[i / 3].v[i % 3] = values[i];
	}
	return Light::loadWorld(xml);
}

int LightProb::saveWorld(Xml *xml) const {
	xml->addChild("radius")->setFloatArrayData(&radius.x,3);
	float values[NUM_COEFFICIENTS * 3];
	for(int i = 0; i < NUM_COEFFICIENTS * 3; i++) values[i] = coefficients[i / 3].v[i % 3];
	xml->addChild("coefficients")->setFloatArrayData(values,NUM_COEFFICIENTS * 3);
	return Light::saveWorld(xml);
}

int LightProb::saveState(const Stream &stream) const {
	stream.writeFloatArray(&radius.x,3);
	float values[NUM_COEFFICIENTS * 3];
	for(int i = 0; i < NUM_COEFFICIENTS * 3; i++) values[i] = coefficients[i / 3].v[i % 3];
	stream.writeFloatArray(values,NUM_COEFFICIENTS * 3);
	return Light::saveState(stream);
}

int LightProb::restoreState(const Stream &stream) {
	vec3 r;
	float values[NUM_COEFFICIENTS * 3];
	if(stream.readFloatArray(&r.x,3) == 0 || stream.readFloatArray(values,NUM_COEFFICIENTS * 3) == 0) {
		Log::error("LightProb::restoreState(): can't read probe\n");
		return 0;
	}
	radius = r;
	setRadius(r);
	for(int i = 0; i < NUM_COEFFICIENTS * 3; i++) coefficients[i / 3].v[i % 3] = values[i];
	return Light::restoreState(stream);
}
