/* ObjectDecal: the world-file element of a record.
 *
 * Only the drawn geometry is kept: a record read back has no object and no
 * source vertices, and draws as stored.
 */

#include "base/Log.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "objects/decals/ObjectDecal.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"

/*
 */
int ObjectDecal::saveWorld(Xml *xml) const {
	// A field equal to the constant tested here is left out of the file, and loadWorld() leaves a
	// field alone when its element is missing. The constants therefore have to match what a fresh
	// record holds, or the value would change over a save and load.
	if(light_mask != -1) xml->addChild("light_mask")->setIntData(light_mask);
	if(init_time != 0.0) xml->addChild("init_time")->setFloatData((float)init_time);
	if(life_time != -1.0f) xml->addChild("life_time")->setFloatData(life_time);
	if(fade_time != 1.0f) xml->addChild("fade_time")->setFloatData(fade_time);
	if(render_vertices.size()) {
		Vector<float> data;
		// Each vertex takes 14 floats (3 + 4 + 3 + 4), so vertex 2 starts at float 28.
		data.resize(render_vertices.size() * 14);
		for(int i = 0; i < render_vertices.size(); i++) {
			const RenderVertex &v = render_vertices[i];
			// loadWorld() reads by position, so the order here and there must change together:
			// position, texcoord, normal, tangent.
			const float f[14] = { v.xyz.x, v.xyz.y, v.xyz.z, v.texcoord.x, v.texcoord.y, v.texcoord.z, v.texcoord.w,
				v.normal.x, v.normal.y, v.normal.z, v.tangent.x, v.tangent.y, v.tangent.z, v.tangent.w };
			for(int j = 0; j < 14; j++) data[i * 14 + j] = f[j];
		}
		Xml *x = xml->addChild("vertex");
		x->setIntArg("num_vertex",render_vertices.size());
		x->setFloatArrayData(data);
	}
	if(triangles.size()) {
		Vector<int> data;
		data.resize(triangles.size() * 3);
		for(int i = 0; i < triangles.size(); i++) {
			for(int j = 0; j < 3; j++) data[i * 3 + j] = triangles[i].indices[j];
		}
		Xml *x = xml->addChild("indices");
		// This counts single indices, not triangles: two triangles give 6.
		x->setIntArg("num_indices",data.size());
		x->setIntArrayData(data);
	}
	if(material) xml->addChild("material")->setData(material->getName());
	return 1;
}

/* Counts come from the file: each is checked against the data present and
 * every index against the vertices before the record changes.
 */
int ObjectDecal::loadWorld(const Xml *xml) {
	// Filled aside and copied in at the end, so a failed check returns with the record as it was.
	Vector<RenderVertex> rv;
	Vector<Triangle> tr;
	// both arrays are written only when there is geometry
	if(xml->isChild("vertex")) {
		const Xml *x = xml->getChild("vertex");
		int num = x->getIntArg("num_vertex");
		Vector<float> data;
		x->getFloatArrayData(data);
		// The upper limit is tested before the product, which keeps num * 14 at 917504 or less, so
		// it can't overflow. Surplus floats are ignored.
		if(num < 0 || num > MAX_VERTEX || data.size() < num * 14) {
			Log::error("ObjectDecal::loadWorld(): bad number of vertices\n");
			return 0;
		}
		rv.resize(num);
		for(int i = 0; i < num; i++) {
			const float *f = &data[i * 14];
			rv[i].xyz = vec3(f[0],f[1],f[2]);
			rv[i].texcoord = vec4(f[3],f[4],f[5],f[6]);
			rv[i].normal = vec3(f[7],f[8],f[9]);
			rv[i].tangent = vec4(f[10],f[11],f[12],f[13]);
		}
	}
	if(xml->isChild("indices")) {
		const Xml *x = xml->getChild("indices");
		int num = x->getIntArg("num_indices");
		Vector<int> data;
		x->getIntArrayData(data);
		if(num < 0 || data.size() < num) {
			Log::error("ObjectDecal::loadWorld(): bad number of indices\n");
			return 0;
		}
		// Whole triangles only: 7 indices give 2 triangles and the last index is dropped.
		tr.resize(num / 3);
		for(int i = 0; i < tr.size(); i++) {
			for(int j = 0; j < 3; j++) {
				int index = data[i * 3 + j];
				// rv holds at most 65536 vertices, so an index that passes is at most 65535 and
				// fits the 16-bit cast below. Without a vertex element rv is empty and any index
				// fails.
				if(index < 0 || index >= rv.size()) {
					Log::error("ObjectDecal::loadWorld(): bad triangle index\n");
					return 0;
				}
				tr[i].indices[j] = (unsigned short)index;
			}
		}
	}
	// Nothing from here on can fail.
	if(xml->isChild("light_mask")) setLightMask(xml->getChild("light_mask")->getIntData());
	if(xml->isChild("init_time")) setInitTime(xml->getChild("init_time")->getFloatData());
	if(xml->isChild("life_time")) setLifeTime(xml->getChild("life_time")->getFloatData());
	if(xml->isChild("fade_time")) setFadeTime(xml->getChild("fade_time")->getFloatData());
	if(xml->isChild("material")) {
		const char *name = xml->getChild("material")->getData().get();
		// Without a material manager the pointer becomes null; without the element the previous
		// material stays.
		material = engine.material_manager ? engine.material_manager->findMaterial(name) : nullptr;
	}
	// Replaces the old geometry even when the elements were missing, which leaves both arrays
	// empty.
	render_vertices = rv;
	triangles = tr;
	// Source vertices from earlier geometry would not match the loaded arrays.
	static_vertices.clear();
	dynamic_vertices.clear();
	return 1;
}
