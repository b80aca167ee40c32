// Shapes resting on a flat terrain or mesh with a corner, rim or end exactly
// over a line or a point that triangles share: one of them must take the
// point, and none may push the shape through, as the same shape a little to
// the side gets it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"
#include "render/null/NULLTerrain.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainTestUtil.h"

namespace {

enum ColliderSharedEdgesKind {
	COLLIDER_SHARED_EDGES_CYLINDER,			// radius L, height L, upright
	COLLIDER_SHARED_EDGES_CYLINDER_LYING,	// radius L / 2, height 2 L, along x
	COLLIDER_SHARED_EDGES_BOX,				// 2 L x 1.4 L x L
	COLLIDER_SHARED_EDGES_CUBE,				// a convex cube of side L
};

// the shape and how far its centre lies above its lowest point
Shape *colliderSharedEdgesShape(ColliderSharedEdgesKind kind,float L,mat4 &rotation,float &bottom) {
	rotation = mat4_identity;
	switch(kind) {
		case COLLIDER_SHARED_EDGES_CYLINDER:
			bottom = 0.5f * L;
			return new ShapeCylinder(L,L);
		case COLLIDER_SHARED_EDGES_CYLINDER_LYING:
			rotation = rotateY(90.0f);
			bottom = 0.5f * L;
			return new ShapeCylinder(0.5f * L,2.0f * L);
		case COLLIDER_SHARED_EDGES_BOX:
			bottom = 0.5f * L;
			return new ShapeBox(vec3(2.0f * L,1.4f * L,L));
		case COLLIDER_SHARED_EDGES_CUBE: {
			float h = 0.5f * L;
			vec3 points[8];
			for(int i = 0; i < 8; i++) points[i] = vec3((i & 1) ? h : -h,(i & 2) ? h : -h,(i & 4) ? h : -h);
			ShapeConvex *convex = new ShapeConvex();
			convex->setVertex(points,8,0.0f);
			bottom = h;
			return convex;
		}
	}
	return nullptr;
}

} // namespace

/* Each shape is pressed into the ground so that one of its lowest points (a
 * rim point, a box or hull corner, the end of a lying cylinder) lies on a grid
 * line or on the last line of the collision window; that point needs a
 * contact of the full depth pushing straight up.
 */
TEST(ColliderSharedEdges,LowestPointOnAGridLine) {
	Collider::init();
	struct Case {
		const char *name;
		ColliderSharedEdgesKind kind;
		float step,ratio,level,depth;	// L = ratio x step, depth in L
		float x,y;						// the centre
		float fx,fy;					// the lowest point from the centre
	} cases[] = {
		{ "cylinder rim", COLLIDER_SHARED_EDGES_CYLINDER, 0.37f, 1.0f, 0.0f, 0.1f, 95.0899963f, 93.4135437f, 0.37f, 0.0f },
		{ "small cylinder rim", COLLIDER_SHARED_EDGES_CYLINDER, 0.37f, 0.3f, 1.7f, 0.1f, 95.348999f, 93.4135437f, 0.111f, 0.0f },
		{ "wide cylinder rim, high ground", COLLIDER_SHARED_EDGES_CYLINDER, 0.37f, 4.0f, 251.3f, 0.1f, 93.9799957f, 93.4135437f, 1.48f, 0.0f },
		{ "lying cylinder end", COLLIDER_SHARED_EDGES_CYLINDER_LYING, 3.7f, 4.0f, 0.0f, 0.1f, 925.0f, 939.15033f, 14.8f, 0.0f },
		{ "box corner, shallow", COLLIDER_SHARED_EDGES_BOX, 0.37f, 1.0f, 0.312398821f, 0.002f, 95.0899963f, 93.154541f, 0.37f, 0.259f },
		{ "box corner, coarse grid", COLLIDER_SHARED_EDGES_BOX, 3.7f, 0.3f, 0.0f, 0.1f, 938.690002f, 938.373352f, 1.11f, 0.777f },
		{ "hull corner", COLLIDER_SHARED_EDGES_CUBE, 0.37f, 1.0f, 37.9f, 0.1f, 95.2750015f, 93.2285461f, 0.185f, 0.185f },
		{ "large hull corner", COLLIDER_SHARED_EDGES_CUBE, 3.7f, 4.0f, 0.0f, 0.1f, 932.399963f, 931.750305f, 7.4f, 7.4f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		NULLTerrain terrain;
		ASSERT_TRUE(terrain.create(513,513,c.step,300.0f));
		terrain_test::level(terrain,c.level);
		float L = c.ratio * c.step;
		float depth = c.depth * L;
		mat4 rotation;
		float bottom;
		std::unique_ptr<Shape> shape(colliderSharedEdgesShape(c.kind,L,rotation,bottom));
		vec3 center(c.x,c.y,c.level + bottom - depth);
		// the point lies on a line of the grid
		float gx = (center.x + c.fx) / c.step,gy = (center.y + c.fy) / c.step;
		EXPECT_TRUE(std::fabs(gx - std::round(gx)) < 1e-3f || std::fabs(gy - std::round(gy)) < 1e-3f || std::fabs((gx - gy) - std::round(gx - gy)) < 1e-3f);
		shape->setTransform(translate(center) * rotation);
		Vector<Shape::Contact> contacts;
		Collider::shapeTerrain(shape.get(),&terrain,contacts,0.01f);
		// the planes' normals come from a fast inverse square root
		float tolerance = 0.02f * depth + 2e-3f * bottom;
		int found = 0;
		for(int i = 0; i < contacts.size(); i++) {
			const Shape::Contact &contact = contacts[i];
			vec3 n = contact.normal * (1.0f / length(contact.normal));
			float dx = contact.point.x - (center.x + c.fx),dy = contact.point.y - (center.y + c.fy);
			if(std::sqrt(dx * dx + dy * dy) < 1e-3f * L && n.z > 0.999f && std::fabs(contact.depth - depth) < tolerance) found = 1;
		}
		EXPECT_EQ(found,1) << contacts.size() << " contacts, none at the lowest point";
	}
}

/* A box turned about the vertical, pressed into a flat mesh with a bottom
 * corner exactly on a grid point or a cell's diagonal. Some triangles there
 * only touch the box at that corner; their inner edges are not flagged, so
 * no edge axis takes them. The box rests: no contact may reach deeper than
 * it is pressed in, or push it down.
 */
TEST(ColliderSharedEdges,BoxCornerOnAMeshVertexOrDiagonal) {
	Collider::init();
	const float depths[] = { 0.4f, 0.008f };
	const float levels[] = { 0.0f, 37.9f };
	mat4 rotation = rotateZ(30.0f);
	ShapeBox box(vec3(8.0f,5.6f,4.0f));
	vec3 corners[4];
	for(int i = 0; i < 4; i++) corners[i] = rotation * vec3((i & 1) ? 4.0f : -4.0f,(i & 2) ? 2.8f : -2.8f,0.0f);
	for(float level : levels) {
		// cells 236 .. 268 of a unit grid, split as the terrain splits them
		std::vector<Mesh::Vertex> vertex;
		const int n = 32;
		for(int y = 0; y < n; y++) {
			for(int x = 0; x < n; x++) {
				vec3 a((float)(x + 236),(float)(y + 236),level);
				vec3 p[6] = { a, a + vec3(1,0,0), a + vec3(1,1,0), a + vec3(1,1,0), a + vec3(0,1,0), a };
				for(const vec3 &q : p) {
					Mesh::Vertex v;
					v.position = q;
					v.normal = vec3(0.0f,0.0f,1.0f);
					vertex.push_back(v);
				}
			}
		}
		Mesh mesh;
		mesh.addTriangleSurface("grid",vertex.data(),(int)vertex.size(),0);
		int wrong = 0,checked = 0;
		for(float depth : depths) {
			// six grid points, then three points on diagonals
			const float diagonal[3] = { 0.546555f, 0.25f, 0.8125f };
			for(int target = 0; target < 9; target++) {
				for(const vec3 &corner : corners) {
					vec3 point((float)(250 + target),(float)(253 - target / 2),0.0f);
					if(target >= 6) point = vec3(252.0f + diagonal[target - 6],252.0f + diagonal[target - 6],0.0f);
					vec3 center(point.x - corner.x,point.y - corner.y,level + 2.0f - depth);
					box.setTransform(translate(center) * rotation);
					Vector<Shape::Contact> contacts;
					Collider::shapeMesh(&box,&mesh,0,contacts,0.01f);
					checked++;
					float deepest = 0.0f,lowest = 1.0f;
					for(int i = 0; i < contacts.size(); i++) {
						deepest = std::max(deepest,contacts[i].depth);
						lowest = std::min(lowest,contacts[i].normal.z);
					}
					if(contacts.size() == 0 || deepest > 1.02f * depth + 1e-4f || lowest < 0.0f) {
						if(wrong++ == 0) ADD_FAILURE() << "level " << level << " depth " << depth << ", corner on (" << point.x << ", " << point.y << "): " << contacts.size() << " contacts, deepest " << deepest << ", lowest normal z " << lowest;
					}
				}
			}
		}
		EXPECT_EQ(wrong,0) << "of " << checked << " at level " << level;
	}
}
