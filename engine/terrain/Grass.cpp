/* Grass: parameters, the cell grid, blade generation, cell choice and fade.
 */

#include <math.h>
#include <string.h>

#include "math/Math.h"
#include "math/Sort.h"
#include "math/BoundFrustum.h"
#include "terrain/Grass.h"

namespace {

inline float max0(float v) { return (v < 0.0f) ? 0.0f : v; }
inline float clamp01(float v) { if(v < 0.0f) return 0.0f; if(v > 1.0f) return 1.0f; return v; }
// The negated comparison also catches NaN, so the means stored through this stay at least 1e-6
// whatever the caller passes.
inline vec4 max_eps(const vec4 &v) {
	vec4 r = v;
	for(int i = 0; i < 4; i++) if(!(r[i] >= 1e-6f)) r[i] = 1e-6f;
	return r;
}

// [-1, 1] to a byte, the product rounded to 1/65536 first
inline unsigned char pack(float c) {
	float v = (c + 1.0f) * 127.5f;
	// Absorbs small float errors before the truncating cast: a product of 0.999999 becomes 1 here
	// instead of dropping to 0. A component of 0 gives 127.5 and packs to 127.
	v = floorf(v * 65536.0f + 0.5f) / 65536.0f;
	if(!(v > 0.0f)) return 0;
	if(v >= 255.0f) return 255;
	return (unsigned char)v;
}

// a float to a grid count: never beyond the limit, never undefined
inline int to_int(float v,int limit) {
	if(!(v > 0.0f)) return 0;
	if(v >= (float)limit) return limit;
	return (int)v;
}

// candidates a slot may try in one cell: enough for any density that can
// still fill the slot, never an endless walk
const float MAX_CANDIDATES = 65536.0f;

}

/*
 */
Grass::Grass() : world(nullptr), frame(0), can_create(0), num_triangles(0), num_dips(0),
	variation(0), intersection(0), num_slots(4), visible_distance(1e8f), fade_distance(1e8f), fade_attenuation(2.0f),
	size_x(1.0f), size_y(1.0f), step(1.0f), density(1.0f), threshold(0.5f), angle(0.0f),
	scale_mean(4.0f), scale_spread(1.0f), aspect_mean(1.0f), aspect_spread(0.5f),
	height_mean(1.0f), height_spread(0.5f), offset_mean(1e-6f), offset_spread(0.0f),
	up(0.0f,0.0f,1.0f) {
	update_bounds();
}

Grass::~Grass() {
	
}

void Grass::destroy() {
	cells.clear();
	visible_cells.clear();
}

int Grass::getMemoryUsage() const {
	return 0;
}

/*
 */
void Grass::setNumSlots(int n) { num_slots = (n < 1) ? 1 : n; clear(); }
// Like the other parameter setters, this drops the generated cells, because blades are baked with
// the old values. The field then regrows by at most one cell per update().
void Grass::setVisibleDistance(float d) { visible_distance = max0(d); clear(); }
void Grass::setFadeDistance(float d) { fade_distance = max0(d); clear(); }
void Grass::setFadeAttenuation(float a) { fade_attenuation = (a < 1e-6f) ? 1e-6f : a; clear(); }
void Grass::setSizeX(float s) { size_x = max0(s); clear(); update_bounds(); }
void Grass::setSizeY(float s) { size_y = max0(s); clear(); update_bounds(); }
// The floor keeps size / step finite for the grid counts.
void Grass::setStep(float s) { step = (s < 1e-6f) ? 1e-6f : s; clear(); }
void Grass::setDensity(float d) { density = max0(d); clear(); }
void Grass::setThreshold(float t) { threshold = clamp01(t); clear(); }
void Grass::setAngle(float a) { angle = clamp01(a); clear(); }
void Grass::setScale(const vec4 &m,const vec4 &s) { scale_mean = max_eps(m); scale_spread = s; clear(); }
void Grass::setAspect(const vec4 &m,const vec4 &s) { aspect_mean = max_eps(m); aspect_spread = s; clear(); }
void Grass::setHeight(const vec4 &m,const vec4 &s) { height_mean = max_eps(m); height_spread = s; clear(); }
void Grass::setOffset(const vec4 &m,const vec4 &s) { offset_mean = max_eps(m); offset_spread = s; clear(); }

// Cells survive a move because their vertices are stored in local space. Only the world-space
// bounds have to follow.
void Grass::setTransform(const mat4 &m) {
	// Saved before itransform is overwritten, since t needs the old inverse. Going from a
	// translation of 10 to one of 15 makes t a shift by 5, applied to bounds already in world
	// space.
	mat4 old_itransform = itransform;
	transform = m;
	itransform = inverse(m);
	up = normalize(m.getColumn3(2));
	mat4 t = m * old_itransform;
	for(CellMap::Iterator it = cells.begin(); it != cells.end(); ++it) {
		Cell &c = it->data;
		if(c.bound_box.isValid()) {
			c.bound_box.setTransform(t);
			c.bound_sphere.set(c.bound_box);
		}
	}
	update_bounds();
}

int Grass::getNumCellsX() const {
	// The step is only a target, as update_cells() stretches cells to fill the field: size 10 with
	// step 3 gives 3 cells of 3.33, and size 5000 with step 1 gives 1024 cells of about 4.88.
	int n = to_int(size_x / step,MAX_CELLS);
	return (n < 1) ? 1 : n;
}

int Grass::getNumCellsY() const {
	int n = to_int(size_y / step,MAX_CELLS);
	return (n < 1) ? 1 : n;
}

// The pointer goes into the map, so don't hold it across update() or clear(), which may move or
// drop the cell.
const Grass::Cell *Grass::getCell(int id) const {
	CellMap::Iterator it = cells.find(id);
	return (it == cells.end()) ? nullptr : &it->data;
}

/*
 */
void Grass::clear() {
	// The buffers are released first, because the cells hold their only handles here.
	// visible_cells points into the map and has to be emptied along with it.
	for(CellMap::Iterator it = cells.begin(); it != cells.end(); ++it) {
		if(it->data.vertex_buffer != -1) remove_vertex_buffer(it->data.vertex_buffer);
	}
	cells.clear();
	visible_cells.clear();
	update_bounds();
}

void Grass::update() {
	frame++;
	// Allows one new cell until the next update(), however many render() calls come in between.
	can_create = 1;
	// a removal moves node contents, so the keys are gathered first
	evicted.clear();
	for(CellMap::Iterator it = cells.begin(); it != cells.end(); ++it) {
		// The stamp is refreshed by update_cells() while a cell lies in a camera window. A cell
		// last stamped at frame 10 goes at frame 75, the first with a difference above 64.
		if(frame - it->data.frame > EVICT_UPDATES) {
			if(it->data.vertex_buffer != -1) remove_vertex_buffer(it->data.vertex_buffer);
			evicted.append(it->key);
		}
	}
	for(int i = 0; i < evicted.size(); i++) cells.remove(evicted[i]);
}

void Grass::update_cells(const vec3 &camera) {
	int nx = getNumCellsX();
	int ny = getNumCellsY();
	float cx_size = size_x / nx;
	float cy_size = size_y / ny;
	vec3 local = itransform * camera;
	// the window is worked out in 64 bits: the camera may be any distance
	// away and the default distances make R far larger than the grid
	const double huge = 1e15;
	double fx = (double)local.x / cx_size;
	double fy = (double)local.y / cy_size;
	// a camera that is not a number counts as far away
	long long cx = (fx < -huge) ? -(long long)huge : (fx <= huge) ? (long long)fx : (long long)huge;
	long long cy = (fy < -huge) ? -(long long)huge : (fy <= huge) ? (long long)fy : (long long)huge;
	float m = (cx_size < cy_size) ? cx_size : cy_size;
	// Radius in cells, measured with the shorter cell side so that it is large enough on both
	// axes. A field of zero size makes this infinite or NaN, which the test for R turns into the
	// extent.
	double fr = ((double)fade_distance + visible_distance) / m;
	// a radius past the grid's extent seen from the camera's cell gives the
	// same window, so it is capped there
	long long acx = (cx < 0) ? -cx : cx;
	long long acy = (cy < 0) ? -cy : cy;
	long long extent = ((acx > acy) ? acx : acy) + ((nx > ny) ? nx : ny);
	long long R = (!(fr == fr) || fr >= (double)extent) ? extent : (long long)fr;
	// One spare cell is kept on each side, and x1 is exclusive: cx = 3 and R = 2 give x0 = 0 and
	// x1 = 7, cells 0 to 6. A window wholly off the grid ends up empty.
	long long x0 = cx - R - 1; if(x0 < 0) x0 = 0; if(x0 > nx) x0 = nx;
	long long x1 = cx + R + 2; if(x1 > nx) x1 = nx;
	long long y0 = cy - R - 1; if(y0 < 0) y0 = 0; if(y0 > ny) y0 = ny;
	long long y1 = cy + R + 2; if(y1 > ny) y1 = ny;
	// A squared distance in cells, so a missing cell 1000 or more cells away is not created yet.
	double best = 1000000.0;
	int bx = -1,by = -1;
	for(int y = (int)y0; y < y1; y++) {
		for(int x = (int)x0; x < x1; x++) {
			CellMap::Iterator it = cells.find(y * nx + x);
			if(it != cells.end()) {
				// Stamping a cell that already exists is what protects it from eviction in
				// update().
				it->data.frame = frame;
				continue;
			}
			// exact while it matters: below 2^53, far past the 1000000 limit
			double dx = (double)(x - cx);
			double dy = (double)(y - cy);
			double d = dx * dx + dy * dy;
			if(d < best) {
				best = d;
				bx = x;
				by = y;
			}
		}
	}
	if(can_create && bx >= 0) {
		int made = 0;
		Cell &c = cells.find_or_append(by * nx + bx,made)->data;
		// The id has to be set before create_cell(), which seeds the generator from it.
		c.id = by * nx + bx;
		c.frame = frame;
		create_cell(c,vec3(bx * cx_size,by * cy_size,0.0f),vec3(bx * cx_size + cx_size,by * cy_size + cy_size,0.0f));
		can_create = 0;
	}
	for(CellMap::Iterator it = cells.begin(); it != cells.end(); ++it) {
		it->data.distance = it->data.bound_sphere.distance(camera);
	}
	update_bounds();
}

/*
 */
void Grass::create_blade(Cell &cell,const vec3 &position,int slot) {
	(void)cell;
	// The position comes in local. The density query takes it as it is, while the blade and the
	// ground query use world space.
	Blade b;
	b.normal = up;
	b.slot = slot;
	b.density = 1.0f;
	b.position = transform * position;
	if(world) {
		float v = world->getDensity(position,slot);
		// The fixed limit rejects bare mask areas even when the threshold is 0.
		if(v < 1e-6f || v < threshold) return;
		if(intersection) {
			GrassWorldBase::Contact contact;
			contact.point = vec3(0.0f,0.0f,0.0f);
			contact.normal = vec3(0.0f,0.0f,0.0f);
			if(world->getIntersection(b.position,up,contact) == 0) return;
			// The angle is a cosine: with unit normals, 0.5 rejects ground tilted more than 60
			// degrees from up.
			if(angle > dot(contact.normal,up)) return;
			b.position = contact.point;
			b.normal = contact.normal;
		}
		b.density = v;
	}
	blades.append(b);
}

float Grass::draw_positive(float mean,float spread) {
	float v = mean + random.getFloat(-spread,spread);
	// Redrawing avoids piling values up at the minimum. The mean is positive, so about half of the
	// draws or more pass, and the cap on tries bounds the loop for odd spreads.
	for(int i = 0; i < 64 && !(v >= 1e-6f); i++) v = mean + random.getFloat(-spread,spread);
	return (v >= 1e-6f) ? v : 1e-6f;
}

void Grass::create_cell(Cell &cell,const vec3 &min,const vec3 &max) {
	cell.num_vertex = 0;
	cell.vertex_buffer = -1;
	cell.bound_box.clear();
	cell.bound_sphere.clear();
	blades.clear();
	vertices.clear();
	float dx = max.x - min.x;
	float dy = max.y - min.y;
	float c = density * dx * dy;
	// Expected blades for one slot, density times area: density 10 on a 2 x 2 cell gives 40, and a
	// mean mask of 0.5 lowers it to 20.
	cell.counts = vec4(c,c,c,c);
	if(world) {
		vec4 d = world->getDensity(min,max);
		for(int i = 0; i < 4; i++) cell.counts[i] *= d[i];
	}
	// clamped before conversion: a huge density must not overflow
	for(int i = 0; i < 4; i++) {
		if(!(cell.counts[i] >= 0.0f)) cell.counts[i] = 0.0f;
		if(cell.counts[i] > MAX_CANDIDATES) cell.counts[i] = MAX_CANDIDATES;
	}
	int total = to_int(cell.counts.x + cell.counts.y + cell.counts.z + cell.counts.w,MAX_BLADES);
	blades.reserve(total);
	vertices.reserve(total * 4);
	float sx = dx / 8.0f;
	float sy = dy / 8.0f;
	int kept = 0;
	for(int s = 0; s < 4; s++) {
		// Seeding each slot separately keeps its candidates independent of how many numbers the
		// earlier slots drew.
		random.setSeed((unsigned int)cell.id * 413711u + (unsigned int)s * 113u);
		int start = blades.size();
		if(cell.counts[s] > 0.0f) {
			int tried = 0;
			// Candidates come in whole 8 x 8 blocks, one jittered point per square, for even
			// cover. A count of 100 runs two blocks, 128 candidates, and the surplus is cut after
			// the shuffle.
			while((float)tried < cell.counts[s] && blades.size() - start < MAX_SLOT_BLADES) {
				for(int j = 0; j < 8 && blades.size() - start < MAX_SLOT_BLADES; j++) {
					for(int k = 0; k < 8 && blades.size() - start < MAX_SLOT_BLADES; k++) {
						// The two draws are separate statements because C++ leaves the order of
						// evaluating call arguments open, and a swapped order would change the
						// field.
						float r1 = random.getFloat(0.0f,sx);
						float px = min.x + r1 + k * sx;
						float r2 = random.getFloat(0.0f,sy);
						float py = min.y + r2 + j * sy;
						create_blade(cell,vec3(px,py,min.z),s);
					}
				}
				tried += 64;
			}
		}
		int n = blades.size();
		// Shuffled before the cut below, which would otherwise remove blades from the last rows of
		// the block and leave a bare strip.
		for(int i = start; i < n; i += 2) {
			int a = random.getInt(start,n);
			int b = random.getInt(start,n);
			Blade t = blades[a];
			blades[a] = blades[b];
			blades[b] = t;
		}
		kept += (int)cell.counts[s];
		if(blades.size() > kept) blades.resize(kept);
	}
	int n = blades.size();
	// Mixes the slots, so a leading part of the buffer, such as the count from get_num_vertex(),
	// is a blend and not slot 0 first.
	for(int i = 0; i < n; i += 2) {
		int a = random.getInt(0,n);
		int b = random.getInt(0,n);
		Blade t = blades[a];
		blades[a] = blades[b];
		blades[b] = t;
	}
	float r2 = 0.0f;
	vec3 bmin(1e8f,1e8f,1e8f),bmax(-1e8f,-1e8f,-1e8f);
	for(int i = 0; i < n; i++) {
		const Blade &b = blades[i];
		const vec3 &nrm = b.normal;
		int s = b.slot;
		float a = random.getFloat(-3.1415927f,3.1415927f);
		float sa,ca;
		Math::sincosFast(a,sa,ca);
		vec3 d;
		mul3(d,transform,vec3(sa,ca,0.0f));
		// The double cross product removes the part of d along the normal, so the heading lies in
		// the ground plane. The next line makes it unit length.
		vec3 dir = cross(nrm,cross(d,nrm));
		dir = dir * Math::fastRsqrtf(length2(dir));
		float aspect = draw_positive(aspect_mean[s],aspect_spread[s]);
		float height = draw_positive(height_mean[s],height_spread[s]);
		// Sparse mask areas grow smaller blades: scale 4 with spread 1 at density 0.2 gives 0.6 to
		// 1.0, while at density 1 the default scale clamps to full size.
		float k = clamp01((scale_mean[s] + random.getFloat(-scale_spread[s],scale_spread[s])) * b.density);
		float vh = height * k;
		float vw = aspect * height * k;
		float o = offset_mean[s] + random.getFloat(-offset_spread[s],offset_spread[s]);
		// Back to local space, which lets setTransform() keep the buffer.
		vec3 pos = itransform * (b.position + nrm * o);
		// the generator's next state decides the mirror; one more step follows
		unsigned int state = random.getSeed() * 1103515245u + 12345u;
		random.setSeed(state);
		if(variation && (state & 1u)) vw = -vw;
		// This step runs whether or not variation is on, so switching it leaves the variants and
		// the later blades unchanged.
		random.setSeed(random.getSeed() * 1103515245u + 12345u);
		int variant = random.getInt(0,num_slots);
		static const unsigned char uv[4][2] = { { 0, 0 }, { 255, 0 }, { 255, 255 }, { 0, 255 } };
		// The four vertices of a blade share one position and differ only in texcoord.
		for(int q = 0; q < 4; q++) {
			RenderVertex v;
			v.position[0] = pos.x; v.position[1] = pos.y; v.position[2] = pos.z;
			v.width = vw;
			v.height = vh;
			v.normal[0] = pack(nrm.x); v.normal[1] = pack(nrm.y); v.normal[2] = pack(nrm.z); v.normal[3] = 0;
			v.direction[0] = pack(dir.x); v.direction[1] = pack(dir.y); v.direction[2] = pack(dir.z); v.direction[3] = 0;
			v.texcoord[0] = uv[q][0];
			v.texcoord[1] = uv[q][1];
			v.slot = (unsigned char)s;
			v.variant = (unsigned char)variant;
			vertices.append(v);
		}
		// Squared distance from the blade's base to a top corner, half the width across and the
		// full height up. Squaring also makes the mirrored, negative width harmless.
		float h2 = vh * vh + vw * vw / 4.0f;
		if(h2 > r2) r2 = h2;
		bmin = min_generic(bmin,b.position);
		bmax = max_generic(bmax,b.position);
	}
	// A cell without blades keeps handle -1 and stays in the map, so render_cells() skips it and
	// update_cells() does not generate it again every frame.
	if(vertices.size()) {
		cell.num_vertex = vertices.size();
		cell.vertex_buffer = create_vertex_buffer(vertices.get(),cell.num_vertex);
	}
	float r = sqrtf(r2);
	cell.bound_box.set(bmin - vec3(r,r,r),bmax + vec3(r,r,r));
	if(n) cell.bound_sphere.set(cell.bound_box);
	else cell.bound_sphere.clear();
}

/*
 */
int Grass::get_num_vertex(const Cell &cell,const vec3 &camera) const {
	float d = cell.bound_sphere.distance(camera);
	if(visible_distance > d) return cell.num_vertex;
	// Falls from 1 at the visible distance to 0 at the end of the fade. With distances 100 and 50,
	// d = 125 gives 0.5, and attenuation 2 makes it 0.25, so 100 blades become 25, or 100
	// vertices. Counting in blades keeps quads whole.
	float f = clamp01((visible_distance - d) / fade_distance + 1.0f);
	return to_int(powf(f,fade_attenuation) * (float)(cell.num_vertex / 4),MAX_BLADES) * 4;
}

void Grass::update_bounds() {
	float R = 0.0f,H = 0.0f;
	for(int i = 0; i < 4; i++) {
		float a = (aspect_mean[i] + aspect_spread[i]) / 2.0f;
		float h = (height_mean[i] + height_spread[i]) / 2.0f;
		if(a * h > R) R = a * h;
		if(h > H) H = h;
	}
	BoundBox box(vec3(-R,-R,0.0f),vec3(size_x + R,size_y + R,H));
	box.setTransform(transform);
	// Both boxes are in world space here, so the union is valid. It takes in blades that the
	// ground has moved off the flat field.
	for(CellMap::Iterator it = cells.begin(); it != cells.end(); ++it) {
		if(it->data.bound_box.isValid()) box.expand(it->data.bound_box);
	}
	bound_box = box;
	bound_sphere.set(bound_box);
}

/*
 */
int Grass::render_cells(const vec3 &camera,int kind,const BoundSphere *sphere,const BoundBox *box,const BoundFrustum &frustum) {
	// Rebuilt on each call, since pointers from the last one may be stale after an eviction.
	visible_cells.clear();
	for(CellMap::Iterator it = cells.begin(); it != cells.end(); ++it) {
		Cell &c = it->data;
		if(c.vertex_buffer == -1) continue;
		if(!(visible_distance + fade_distance >= c.distance)) continue;
		// Kind picks the first volume: 0 the frustum, 1 the sphere, 2 the box. Whatever the kind,
		// the cell's box must then also pass the frustum.
		if(kind == 1 && sphere->inside(c.bound_sphere) == 0) continue;
		if(kind == 2 && box->inside(c.bound_box) == 0) continue;
		if(kind == 0 && frustum.inside(c.bound_sphere) == 0) continue;
		if(frustum.inside(c.bound_box) == 0) continue;
		visible_cells.append(&c);
	}
	num_triangles = 0;
	num_dips = 0;
	// front to back
	if(visible_cells.size() > 1) {
		quick_sort(visible_cells.get(),visible_cells.size(),[](const Cell *a,const Cell *b) { return a->distance < b->distance; });
	}
	render_enable();
	for(int i = 0; i < visible_cells.size(); i++) {
		int n = render_cell(*visible_cells[i],camera);
		num_triangles += n;
		// A cell faded down to nothing does not count as a draw call.
		if(n) num_dips++;
	}
	render_disable();
	return num_triangles;
}

int Grass::render(const BoundFrustum &frustum) {
	update_cells(frustum.getCamera());
	return render_cells(frustum.getCamera(),0,nullptr,nullptr,frustum);
}

int Grass::render(const BoundSphere &sphere,const BoundFrustum &frustum) {
	update_cells(frustum.getCamera());
	return render_cells(frustum.getCamera(),1,&sphere,nullptr,frustum);
}

int Grass::render(const BoundBox &box,const BoundFrustum &frustum) {
	update_cells(frustum.getCamera());
	return render_cells(frustum.getCamera(),2,nullptr,&box,frustum);
}

// Shadow passes neither create nor stamp cells. They draw what the last update_cells() left, and
// the range test and sorting use the distances stored then.
int Grass::renderShadow(const vec3 &camera,const BoundFrustum &frustum) {
	return render_cells(camera,0,nullptr,nullptr,frustum);
}

int Grass::renderShadow(const vec3 &camera,const BoundSphere &sphere,const BoundFrustum &frustum) {
	return render_cells(camera,1,&sphere,nullptr,frustum);
}

int Grass::renderShadow(const vec3 &camera,const BoundBox &box,const BoundFrustum &frustum) {
	return render_cells(camera,2,nullptr,&box,frustum);
}
