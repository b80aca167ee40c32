/* EditorLightMap: light gathering, texel shading and the bake.
 */

#include "world/editor/EditorLightMap.h"
#include "world/lights/LightOmni.h"
#include "world/lights/LightProj.h"
#include "world/lights/LightSpot.h"
#include "world/lights/LightWorld.h"
#include "world/World.h"
#include "base/Log.h"
#include "engine/Engine.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "mesh/MeshDynamic.h"
#include "mesh/MeshRenderTriangle.h"
#include "objects/Object.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"

namespace {

// a vector too short to divide by its length is scaled up instead
vec3 normalize_baked(const vec3 &v) {
	float l2 = length2(v);
	if(l2 < 1e-8f) return v * 1e8f;
	return v * (1.0f / sqrtf(l2));
}

// NaN goes to the lower bound
float clamp_baked(float v,float lo,float hi) {
	if(!(v > lo)) return lo;
	return (v < hi) ? v : hi;
}

int to_byte(float v) {
	v *= 255.0f;
	if(!(v > 0.0f)) return 0;
	if(v >= 255.0f) return 255;
	return (int)v;
}

vec3 pixel_color(const Image &image,const Image::Pixel &p) {
	(void)image;
	return vec3(p.iv[0] / 255.0f,p.iv[1] / 255.0f,p.iv[2] / 255.0f);
}

/* The image of an omni or projected light, kept when it has the wanted type;
 * it is sampled as 8-bit colour.
 */
Image *load_light_image(const char *name,int type) {
	if(name == nullptr || name[0] == '\0') return nullptr;
	Image *image = new Image();
	int ok = image->load(name);
	if(ok && image->isCombinedFormat()) ok = image->decombine();
	if(ok && image->isCompressedFormat()) ok = image->decompress();
	if(ok && image->getFormat() != IMAGE_FORMAT_RGBA8) ok = image->convertToFormat(IMAGE_FORMAT_RGBA8);
	if(ok == 0 || image->getType() != type) {
		delete image;
		return nullptr;
	}
	return image;
}

void set_vertex(EditorLightMapRender::Vertex &v,int size,const vec3 &position,const vec3 &normal,float u,float w) {
	v.x = size * u - 0.5f;
	v.y = size * w - 0.5f;
	v.position = position;
	v.normal = normal;
}

} // namespace

/******************************************************************************\
*
* EditorLightMapRender
*
\******************************************************************************/

EditorLightMapRender::Light::Light() : type(0), shadow(0), color(0.0f), position(0.0f),
	axis_x(1.0f,0.0f,0.0f), axis_y(0.0f,1.0f,0.0f), axis_z(0.0f,0.0f,1.0f), iradius(1.0f),
	power(1.0f), shadow_ambient(0.0f), shadow_position(0.0f), shadow_range(1.0f), image(nullptr) {
	
}

EditorLightMapRender::EditorLightMapRender(Object *object,Vector<Light> &lights,Image &image)
	: transform(object->getWorldTransform()), rotation(object->getWorldTransform()), lights(lights), image(image) {
	
}

EditorLightMapRender::~EditorLightMapRender() {
	
}

float EditorLightMapRender::get_attenuation(const vec3 &d,float iradius,float power) const {
	return clamp_baked((1.0f - length2(d * iradius)) * power,0.0f,1.0f);
}

float EditorLightMapRender::get_attenuation(const vec3 *axes,const vec3 &d,const vec3 &iradius,float power) const {
	vec3 v = axes[0] * (iradius.x * dot(d,axes[0]));
	v += axes[1] * (iradius.y * dot(d,axes[1]));
	v += axes[2] * (iradius.z * dot(d,axes[2]));
	return clamp_baked((1.0f - length2(v)) * power,0.0f,1.0f);
}

int EditorLightMapRender::get_intersection(const vec3 &p0,const vec3 &p1) const {
	if(engine.world == nullptr) return 0;
	int surface = -1;
	return (engine.world->getIntersection(p0,p1,-1,surface) != nullptr);
}

float EditorLightMapRender::get_shadow(const vec3 &point,const vec3 &light,const vec3 &e1,const vec3 &e2,const float *ds,const float *dt) const {
	vec3 a = (rotation * (e1 * ds[0] + e2 * dt[0])) * 0.5f;
	vec3 b = (rotation * (e1 * ds[1] + e2 * dt[1])) * 0.5f;
	int hits = 0;
	for(int i = -1; i <= 1; i++) {
		for(int j = -1; j <= 1; j++) {
			hits += get_intersection(point + a * (float)j + b * (float)i,light);
		}
	}
	return 1.0f - hits * 0.11111111f;
}

void EditorLightMapRender::operator()(Vertex **vertex,int x,int y,float s,float t,const float *ds,const float *dt) const {
	const Vertex &c0 = *vertex[0];
	const Vertex &c1 = *vertex[1];
	const Vertex &c2 = *vertex[2];
	vec3 e1 = c1.position - c0.position;
	vec3 e2 = c2.position - c0.position;
	vec3 P = c0.position + e1 * s + e2 * t;
	vec3 N = normalize_baked(c0.normal + (c1.normal - c0.normal) * s + (c2.normal - c0.normal) * t);
	vec3 W = transform * (P + N * 0.001f);
	
	vec3 total(0.0f);
	for(int i = 0; i < lights.size(); i++) {
		const Light &light = lights[i];
		vec3 c(0.0f);
		if(light.type == Node::LIGHT_SPOT) {
			vec3 d = light.position - P;
			vec3 L = normalize_baked(d);
			float n = dot(L,N);
			n = (n < 1.0f) ? n : 1.0f;
			n = (n > 0.0f) ? n : 0.0f;
			c = light.color * (get_attenuation(d,light.iradius.x,light.power) * n);
		}
		else if(light.type == Node::LIGHT_OMNI) {
			vec3 d = light.position - P;
			vec3 L = normalize_baked(d);
			float n = clamp_baked(dot(L,N),0.0f,1.0f);
			const vec3 axes[3] = { light.axis_x, light.axis_y, light.axis_z };
			float a = get_attenuation(axes,d,light.iradius,light.power);
			c = light.color * (a * n);
			if(n > 0.0f && a > 0.0f) {
				if(light.image) {
					vec3 dir = light.texture_transform * (P - light.position);
					c = c * pixel_color(*light.image,light.image->getCube(&dir.x));
				}
				if(light.shadow) c = c * clamp_baked(get_shadow(W,light.shadow_position,e1,e2,ds,dt) + light.shadow_ambient,0.0f,1.0f);
			}
		}
		else if(light.type == Node::LIGHT_PROJ) {
			vec3 d = light.position - P;
			vec3 L = normalize_baked(d);
			float n = clamp_baked(dot(L,N),0.0f,1.0f);
			float a = get_attenuation(d,light.iradius.x,light.power);
			vec4 tc = light.texture_transform * vec4(P.x,P.y,P.z,1.0f);
			float u = tc.x / tc.w;
			float v = tc.y / tc.w;
			// NaN coordinates miss the frustum too
			if(!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f) || tc.z < 0.0f) {
				a = 0.0f;
			} else {
				c = light.color * (a * n);
			}
			if(n > 0.0f && a > 0.0f) {
				if(light.image) c = c * pixel_color(*light.image,light.image->get2D(u,v));
				if(light.shadow) c = c * clamp_baked(get_shadow(W,light.shadow_position,e1,e2,ds,dt) + light.shadow_ambient,0.0f,1.0f);
			}
		}
		else if(light.type == Node::LIGHT_WORLD) {
			vec3 L = normalize_baked(light.axis_z);
			float n = clamp_baked(dot(L,N),0.0f,1.0f);
			c = light.color * n;
			if(light.shadow && n > 0.0f) {
				vec3 target = transform * (P + L * light.shadow_range);
				c = c * clamp_baked(get_shadow(W,target,e1,e2,ds,dt) + light.shadow_ambient,0.0f,1.0f);
			}
		}
		total += c;
	}
	image.set2D(x,y,to_byte(total.x),to_byte(total.y),to_byte(total.z),255);
}

/******************************************************************************\
*
* EditorLightMap
*
\******************************************************************************/

EditorLightMap::EditorLightMap() {
	
}

EditorLightMap::~EditorLightMap() {
	
}

int EditorLightMap::render(Object *object,const Vector<int> &surfaces,int size,Image &image) {
	if(object == nullptr) {
		Log::error("EditorLightMap::render(): object is NULL\n");
		return 0;
	}
	if(size < 1) {
		Log::error("EditorLightMap::render(): bad size %d\n",size);
		return 0;
	}
	
	// refuse surfaces the mesh does not have before anything is drawn
	Mesh *mesh = nullptr;
	MeshDynamic *dynamic = nullptr;
	ObjectMeshDynamic *dynamic_object = nullptr;
	if(object->getType() == Node::OBJECT_MESH) {
		mesh = static_cast<ObjectMesh*>(object)->getMesh();
		int num_surfaces = (mesh) ? mesh->getNumSurfaces() : 0;
		for(int i = 0; i < surfaces.size(); i++) {
			if(surfaces[i] < 0 || surfaces[i] >= num_surfaces) {
				Log::error("EditorLightMap::render(): bad surface number %d\n",surfaces[i]);
				return 0;
			}
		}
	} else if(object->getType() == Node::OBJECT_MESH_DYNAMIC) {
		dynamic_object = static_cast<ObjectMeshDynamic*>(object);
		dynamic = dynamic_object->getMesh();
	}
	
	if(image.create2D(size,size,IMAGE_FORMAT_RGBA8,1,1) == 0) {
		Log::error("EditorLightMap::render(): can't create %dx%d image\n",size,size);
		return 0;
	}
	
	// the lights whose bounds reach the object, in object space
	Vector<EditorLightMapRender::Light> lights;
	if(engine.world) {
		Vector<Node*> nodes;
		engine.world->getIntersection(object->getWorldBoundBox(),nodes);
		const mat4 &iobject = object->getIWorldTransform();
		for(int i = 0; i < nodes.size(); i++) {
			Node *node = nodes[i];
			int type = node->getType();
			if(type < Node::LIGHT_PROB || type > Node::LIGHT_WORLD) continue;
			::Light *l = static_cast< ::Light*>(node);
			EditorLightMapRender::Light light;
			mat4 m = iobject * l->getWorldTransform();
			light.type = type;
			light.shadow = l->getShadow();
			const vec4 &color = l->getColor();
			light.color = vec3(color.x,color.y,color.z) * (l->getMultiplier() * l->getDiffuseScale());
			light.position = m.getColumn3(3);
			light.axis_x = normalize_baked(m.getColumn3(0));
			light.axis_y = normalize_baked(m.getColumn3(1));
			light.axis_z = normalize_baked(m.getColumn3(2));
			light.power = 1.0f / l->getAttenuation();
			light.shadow_ambient = l->getShadowAmbient();
			light.shadow_position = l->getWorldTransform() * l->getShadowOffset();
			if(type == Node::LIGHT_SPOT) {
				light.iradius.x = 1.0f / static_cast<LightSpot*>(l)->getRadius();
			}
			else if(type == Node::LIGHT_OMNI) {
				LightOmni *omni = static_cast<LightOmni*>(l);
				const vec3 &radius = omni->getRadius();
				light.iradius = vec3(1.0f / radius.x,1.0f / radius.y,1.0f / radius.z);
				light.image = load_light_image(omni->getImageTextureName(),IMAGE_CUBE);
				light.texture_transform = rotation(l->getIWorldTransform() * object->getWorldTransform());
			}
			else if(type == Node::LIGHT_PROJ) {
				LightProj *proj = static_cast<LightProj*>(l);
				light.iradius.x = 1.0f / proj->getRadius();
				light.image = load_light_image(proj->getImageTextureName(),IMAGE_2D);
				light.texture_transform = translate(0.5f,0.5f,0.5f) * scale(-0.5f,0.5f,0.5f) * proj->getProjection() * l->getIWorldTransform() * object->getWorldTransform();
			}
			else if(type == Node::LIGHT_WORLD) {
				light.shadow_range = static_cast<LightWorld*>(l)->getShadowRange();
			}
			lights.append(light);
		}
	}
	
	EditorLightMapRender func(object,lights,image);
	EditorLightMapRender::Vertex corners[3];
	EditorLightMapRender::Vertex *corner[3] = { &corners[0], &corners[1], &corners[2] };
	
	if(mesh) {
		for(int i = 0; i < surfaces.size(); i++) {
			int surface = surfaces[i];
			const Mesh::Vertex *vertex = mesh->getVertex(surface);
			int num_vertex = mesh->getNumVertex(surface);
			const Mesh::Triangle *triangles = mesh->getTriangles(surface);
			int num_triangles = mesh->getNumTriangles(surface);
			for(int j = 0; j < num_triangles; j++) {
				const Mesh::Triangle &triangle = triangles[j];
				int ok = 1;
				for(int k = 0; k < 3; k++) {
					int index = triangle.v[k];
					if(index < 0 || index >= num_vertex) { ok = 0; break; }
					const Mesh::Vertex &v = vertex[index];
					set_vertex(corners[k],size,v.position,v.normal,v.texcoord.z,v.texcoord.w);
				}
				if(ok) MeshRenderTriangle(corner,0,0,size,size,func);
			}
		}
	}
	else if(dynamic) {
		// indices are the editing script's to keep: a corner past the vertices drops its triangle
		const ObjectMeshDynamic::RenderVertex *vertex = dynamic_object->getVertexArray();
		int num_vertex = dynamic_object->getNumVertex();
		const unsigned short *indices = dynamic->getIndices();
		int num_triangles = dynamic->getNumIndices() / 3;
		for(int j = 0; j < num_triangles; j++) {
			int ok = 1;
			for(int k = 0; k < 3; k++) {
				int index = indices[j * 3 + k];
				if(index >= num_vertex) { ok = 0; break; }
				const ObjectMeshDynamic::RenderVertex &v = vertex[index];
				set_vertex(corners[k],size,v.position,v.normal,v.texcoord.z,v.texcoord.w);
			}
			if(ok) MeshRenderTriangle(corner,0,0,size,size,func);
		}
	}
	
	for(int i = 0; i < lights.size(); i++) delete lights[i].image;
	return 1;
}
