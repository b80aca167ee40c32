/* BodyWater: world elements, states, snapshots and copying.
 *
 * Grid sizes come from outside data: a reader takes W and H only when both
 * are at least 2 and W * H stays within the 16-bit index range, and only
 * when the element or stream holds every value; a refusal leaves the body
 * without a grid. With a good size, a step that is not a positive finite
 * number is refused before the body changes at all.
 */

#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "objects/Object.h"
#include "physics/bodies/BodyWater.h"

/******************************************************************************\
*
* World elements
*
\******************************************************************************/

namespace {

// a value not a number is not written: it would not read back
inline int differs(float value,float def) { return (value < def || value > def); }

}

int BodyWater::loadWorld(const Xml *xml) {
	
	// the grid is read aside first: a bad step is refused before anything
	// changes, as the step divides by it; a bad size clears the grid below
	const Xml *x = xml->isChild("mesh") ? xml->getChild("mesh") : nullptr;
	if(x && (x->isChild("heights") == 0 || x->isChild("grounds") == 0 || x->isChild("usage") == 0)) x = nullptr;
	int w = 0,h = 0,good_size = 0;
	Vector<float> new_heights,new_grounds;
	Vector<int> use;
	if(x) {
		w = x->getIntArg("size_x");
		h = x->getIntArg("size_y");
		if(is_grid_size(w,h)) {
			int n = w * h;
			new_heights.resize(n);
			new_grounds.resize(n);
			use.resize(n);
			good_size = (x->getChild("heights")->getFloatArrayData(new_heights.get(),n) &&
				x->getChild("grounds")->getFloatArrayData(new_grounds.get(),n) &&
				x->getChild("usage")->getIntArrayData(use.get(),n));
		}
		if(good_size && is_grid_step(x->getFloatArg("step_x"),x->getFloatArg("step_y")) == 0) {
			Log::error("BodyWater::loadWorld(): bad grid step\n");
			return 0;
		}
	}
	
	if(xml->isArg("absorption")) setAbsorption(xml->getBoolArg("absorption"));
	if(xml->isArg("intersection")) setIntersection(xml->getBoolArg("intersection"));
	if(xml->isChild("depth")) setDepth(xml->getChild("depth")->getFloatData());
	if(xml->isChild("distance")) setDistance(xml->getChild("distance")->getFloatData());
	if(xml->isChild("density")) setDensity(xml->getChild("density")->getFloatData());
	if(xml->isChild("liquidity")) setLiquidity(xml->getChild("liquidity")->getFloatData());
	if(xml->isChild("linear_damping")) setLinearDamping(xml->getChild("linear_damping")->getFloatData());
	if(xml->isChild("angular_damping")) setAngularDamping(xml->getChild("angular_damping")->getFloatData());
	if(xml->isChild("interaction_force")) setInteractionForce(xml->getChild("interaction_force")->getFloatData());
	
	if(x) {
		if(good_size == 0) {
			clear_grid();
			Log::error("BodyWater::loadWorld(): bad grid size\n");
			return 0;
		}
		resize_grid(w,h);
		step_x = x->getFloatArg("step_x");
		step_y = x->getFloatArg("step_y");
		offset_x = x->getFloatArg("offset_x");
		offset_y = x->getFloatArg("offset_y");
		volume = x->getFloatArg("volume");
		heights = new_heights;
		grounds = new_grounds;
		for(int p = 0; p < w * h; p++) {
			depths[p] = heights[p] - grounds[p];
			usage[p] = (char)use[p];
		}
		old_depths = depths;
		old_heights = heights;
		old_velocity_x = velocity_x;
		old_velocity_y = velocity_y;
		place_vertices();
	}
	return Body::loadWorld(xml);
}

int BodyWater::saveWorld(Xml *xml) const {
	if(absorption) xml->setBoolArg("absorption",1);
	if(intersection == 0) xml->setBoolArg("intersection",0);
	if(differs(depth,1.0f)) xml->addChild("depth")->setFloatData(depth);
	if(differs(distance,1e8f)) xml->addChild("distance")->setFloatData(distance);
	if(differs(density,1.0f)) xml->addChild("density")->setFloatData(density);
	if(differs(liquidity,1.0f)) xml->addChild("liquidity")->setFloatData(liquidity);
	if(differs(linear_damping,1.0f)) xml->addChild("linear_damping")->setFloatData(linear_damping);
	if(differs(angular_damping,1.0f)) xml->addChild("angular_damping")->setFloatData(angular_damping);
	if(differs(interaction_force,1.0f)) xml->addChild("interaction_force")->setFloatData(interaction_force);
	if(size_x && size_y) {
		Xml *x = xml->addChild("mesh");
		x->setIntArg("size_x",size_x);
		x->setIntArg("size_y",size_y);
		x->setFloatArg("step_x",step_x);
		x->setFloatArg("step_y",step_y);
		x->setFloatArg("offset_x",offset_x);
		x->setFloatArg("offset_y",offset_y);
		x->setFloatArg("volume",volume);
		int n = size_x * size_y;
		x->addChild("heights")->setFloatArrayData(heights.get(),n);
		x->addChild("grounds")->setFloatArrayData(grounds.get(),n);
		Vector<int> use;
		use.resize(n);
		for(int p = 0; p < n; p++) use[p] = usage[p];
		x->addChild("usage")->setIntArrayData(use.get(),n);
	}
	return Body::saveWorld(xml);
}

/******************************************************************************\
*
* States
*
\******************************************************************************/

int BodyWater::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)absorption);
	stream.writeUChar((unsigned char)intersection);
	stream.writeFloat(distance);
	stream.writeFloat(depth);
	stream.writeFloat(density);
	stream.writeFloat(liquidity);
	stream.writeFloat(linear_damping);
	stream.writeFloat(angular_damping);
	stream.writeFloat(interaction_force);
	stream.writeInt(size_x);
	stream.writeInt(size_y);
	stream.writeFloat(step_x);
	stream.writeFloat(step_y);
	stream.writeFloat(offset_x);
	stream.writeFloat(offset_y);
	stream.writeFloat(volume);
	int n = size_x * size_y;
	stream.writeFloatArray(heights.get(),n);
	stream.writeFloatArray(grounds.get(),n);
	stream.writeFloatArray(velocity_x.get(),n);
	stream.writeFloatArray(velocity_y.get(),n);
	stream.writeFloatArray(old_heights.get(),n);
	stream.writeCharArray(usage.get(),n);
	return Body::saveState(stream);
}

int BodyWater::restoreState(const Stream &stream) {
	int absorb = stream.readUChar();
	int intersect = stream.readUChar();
	float settings[7];
	for(float &value : settings) value = stream.readFloat();
	int w = stream.readInt();
	int h = stream.readInt();
	float sx = stream.readFloat();
	float sy = stream.readFloat();
	float ox = stream.readFloat();
	float oy = stream.readFloat();
	float v = stream.readFloat();
	// a bad step on a grid of a good size is refused before anything changes:
	// the step divides by it
	int good_size = ((w == 0 && h == 0) || is_grid_size(w,h));
	if(good_size && is_grid_step(sx,sy) == 0) {
		Log::error("BodyWater::restoreState(): bad grid step\n");
		return 0;
	}
	setAbsorption(absorb);
	intersection = intersect;
	setDistance(settings[0]);
	depth = settings[1];
	setDensity(settings[2]);
	setLiquidity(settings[3]);
	setLinearDamping(settings[4]);
	setAngularDamping(settings[5]);
	setInteractionForce(settings[6]);
	// an empty grid is a body that never met a mesh
	if(good_size == 0) {
		clear_grid();
		Log::error("BodyWater::restoreState(): bad grid size\n");
		return 0;
	}
	resize_grid(w,h);
	step_x = sx;
	step_y = sy;
	offset_x = ox;
	offset_y = oy;
	volume = v;
	int n = w * h;
	if(stream.readFloatArray(heights.get(),n) == 0 || stream.readFloatArray(grounds.get(),n) == 0 ||
		stream.readFloatArray(velocity_x.get(),n) == 0 || stream.readFloatArray(velocity_y.get(),n) == 0 ||
		stream.readFloatArray(old_heights.get(),n) == 0 || stream.readCharArray(usage.get(),n) == 0) {
		clear_grid();
		Log::error("BodyWater::restoreState(): bad grid size\n");
		return 0;
	}
	for(int p = 0; p < n; p++) {
		depths[p] = heights[p] - grounds[p];
		old_depths[p] = old_heights[p] - grounds[p];
	}
	old_velocity_x = velocity_x;
	old_velocity_y = velocity_y;
	place_vertices();
	return Body::restoreState(stream);
}

/******************************************************************************\
*
* Snapshots
*
\******************************************************************************/

int BodyWater::saveScene(const Stream &stream) const {
	int n = size_x * size_y;
	stream.writeFloatArray(heights.get(),n);
	stream.writeFloatArray(grounds.get(),n);
	stream.writeFloatArray(velocity_x.get(),n);
	stream.writeFloatArray(velocity_y.get(),n);
	stream.writeFloatArray(old_heights.get(),n);
	return Body::saveScene(stream);
}

int BodyWater::restoreScene(const Stream &stream) {
	int n = size_x * size_y;
	if(stream.readFloatArray(heights.get(),n) == 0 || stream.readFloatArray(grounds.get(),n) == 0 ||
		stream.readFloatArray(velocity_x.get(),n) == 0 || stream.readFloatArray(velocity_y.get(),n) == 0 ||
		stream.readFloatArray(old_heights.get(),n) == 0) {
		clear_grid();
		Log::error("BodyWater::restoreScene(): bad grid size\n");
		return 0;
	}
	for(int p = 0; p < n; p++) {
		depths[p] = heights[p] - grounds[p];
		old_depths[p] = old_heights[p] - grounds[p];
	}
	old_velocity_x = velocity_x;
	old_velocity_y = velocity_y;
	return Body::restoreScene(stream);
}

/******************************************************************************\
*
* Copying
*
\******************************************************************************/

Body *BodyWater::clone(Object *object) const {
	BodyWater *body = new BodyWater();
	copy(body);
	body->setObject(object,0);
	return body;
}

BodyWater *BodyWater::copy(BodyWater *body) const {
	body->setAbsorption(absorption);
	body->setDistance(distance);
	body->setDensity(density);
	body->setLiquidity(liquidity);
	body->setLinearDamping(linear_damping);
	body->setAngularDamping(angular_damping);
	body->setInteractionForce(interaction_force);
	body->intersection = intersection;
	body->depth = depth;
	body->size_x = size_x;
	body->size_y = size_y;
	body->step_x = step_x;
	body->step_y = step_y;
	body->offset_x = offset_x;
	body->offset_y = offset_y;
	body->volume = volume;
	if(body != this) {
		body->depths = depths;
		body->heights = heights;
		body->grounds = grounds;
		body->velocity_x = velocity_x;
		body->velocity_y = velocity_y;
		body->old_depths = old_depths;
		body->old_heights = old_heights;
		body->old_velocity_x = old_velocity_x;
		body->old_velocity_y = old_velocity_y;
		body->usage = usage;
		body->vertices = vertices;
	}
	Body::copy(body);
	return body;
}
