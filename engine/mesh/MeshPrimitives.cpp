/* Generated surfaces. Each builds a triangle soup, counter-clockwise seen from
 * outside, and hands it to Mesh::addTriangleSurface with cache ordering on.
 */

#include "mesh/Mesh.h"
#include "mesh/MeshPrimitives.h"

/*
 */
static Mesh::Vertex primitive_vertex(const vec3 &position,const vec3 &normal,const vec4 &texcoord) {
	Mesh::Vertex v;
	v.position = position;
	v.normal = normal;
	v.tangent = vec4(0.0f,0.0f,0.0f,1.0f);
	v.texcoord = texcoord;
	return v;
}

/* Ring points at latitude a and longitude b; the texture seam lies at
 * longitude -pi/2, and the first stack starts at the south pole.
 */
void MeshCreateSphereSurface(Mesh *mesh,float radius,int stacks,int slices) {
	// The names are easy to swap: pi2 is half of pi, and pi_2 is twice pi.
	const float pi = 3.1415927f;
	const float pi2 = 1.5707964f;
	const float pi_2 = 6.2831855f;
	// nothing usable comes from fewer: slices of 0 would divide by zero
	if(stacks < 1 || slices < 1) {
		mesh->addTriangleSurface("sphere",nullptr,0,1);
		return;
	}
	Vector<Mesh::Vertex> vertex;
	// An upper bound, as the pole stacks emit fewer: 8 stacks of 16 slices reserve 816 vertices
	// and use 7 * 16 * 6 = 672.
	vertex.reserve(stacks * 6 * (slices + 1));
	auto ring = [&](float a,float b,float s,float r) {
		// Already unit length, so it serves as the normal and, scaled by radius, as the position.
		// The negated sine sets the direction slices advance in, which the winding of the
		// triangles below relies on.
		vec3 n(cosf(a) * cosf(b),-cosf(a) * sinf(b),sinf(a));
		return primitive_vertex(n * radius,n,vec4(s,r,s,r));
	};
	for(int j = 0; j < stacks; j++) {
		float t0 = (float)j / stacks;
		float t1 = (float)(j + 1) / stacks;
		float a0 = t0 * pi - pi2;
		float a1 = t1 * pi - pi2;
		float r0 = 1.0f - t0;
		float r1 = 1.0f - t1;
		Mesh::Vertex p0_prev,p1_prev;
		// Runs one past the last slice: the closing point repeats the first position but carries s
		// = 1 instead of 0, so the texture does not run backwards across the seam.
		for(int k = 0; k <= slices; k++) {
			float s = (float)k / slices;
			float b = pi_2 * s - pi2;
			Mesh::Vertex p0 = ring(a0,b,s,r0);
			Mesh::Vertex p1 = ring(a1,b,s,r1);
			if(k > 0) {
				// In the first stack the lower ring collapses to the pole, so p0_prev and p0
				// coincide and this triangle would have no area. The last stack drops the other
				// triangle for the same reason, and a single stack therefore yields no triangles.
				if(j > 0) {
					vertex.append(p0_prev);
					vertex.append(p1_prev);
					vertex.append(p0);
				}
				if(j < stacks - 1) {
					vertex.append(p1);
					vertex.append(p0);
					vertex.append(p1_prev);
				}
			}
			p0_prev = p0;
			p1_prev = p1;
		}
	}
	mesh->addTriangleSurface("sphere",vertex.get(),vertex.size(),1);
}

/*
 */
void MeshCreateDodecahedronSurface(Mesh *mesh,float radius) {
	// The golden ratio and its reciprocal, which put all twenty corners at the same distance from
	// the centre. radius scales the coordinates, so it is half the side of the cube formed by the
	// first eight corners.
	const float p = 1.6180340f;
	const float q = 0.6180340f;
	const float a = 0.52573103f;
	const float b = 0.85065103f;
	// Corner indices around each pentagon; row i must stay paired with normals[i].
	static const int faces[12][5] = {
		{ 8,4,14,12,0 },{ 9,1,13,15,5 },{ 10,2,12,14,6 },{ 11,7,15,13,3 },
		{ 12,2,17,16,0 },{ 13,1,16,17,3 },{ 14,4,18,19,6 },{ 15,7,19,18,5 },
		{ 16,1,9,8,0 },{ 17,2,10,11,3 },{ 18,4,8,9,5 },{ 19,7,11,10,6 },
	};
	const vec3 corners[20] = {
		vec3(1,1,1),vec3(1,1,-1),vec3(1,-1,1),vec3(1,-1,-1),
		vec3(-1,1,1),vec3(-1,1,-1),vec3(-1,-1,1),vec3(-1,-1,-1),
		vec3(0,p,q),vec3(0,p,-q),vec3(0,-p,q),vec3(0,-p,-q),
		vec3(q,0,p),vec3(q,0,-p),vec3(-q,0,p),vec3(-q,0,-p),
		vec3(p,q,0),vec3(p,-q,0),vec3(-p,q,0),vec3(-p,-q,0),
	};
	const vec3 normals[12] = {
		vec3(0,a,b),vec3(0,a,-b),vec3(0,-a,b),vec3(0,-a,-b),
		vec3(b,0,a),vec3(b,0,-a),vec3(-b,0,a),vec3(-b,0,-a),
		vec3(a,b,0),vec3(a,-b,0),vec3(-a,b,0),vec3(-a,-b,0),
	};
	const vec4 texcoords[5] = {
		vec4(0.5f,1.0f,0.0f,0.0f),vec4(0.98f,0.65f,0.0f,0.0f),vec4(0.79f,0.1f,0.0f,0.0f),
		vec4(0.21f,0.1f,0.0f,0.0f),vec4(0.02f,0.65f,0.0f,0.0f),
	};
	// 12 faces of 3 triangles with 3 vertices each.
	Mesh::Vertex vertex[108];
	int n = 0;
	for(int i = 0; i < 12; i++) {
		// Fans each pentagon from its first corner: places 0,1,2, then 0,2,3, then 0,3,4.
		for(int j = 1; j < 4; j++) {
			int places[3] = { 0,j,j + 1 };
			for(int k = 0; k < 3; k++) {
				int place = places[k];
				vertex[n++] = primitive_vertex(corners[faces[i][place]] * radius,normals[i],texcoords[place]);
			}
		}
	}
	mesh->addTriangleSurface("dodecahedron",vertex,n,1);
}

/*
 */
void MeshCreateBoxSurface(Mesh *mesh,const vec3 &size) {
	static const float corners[8][3] = {
		{ -1,-1,-1 },{ 1,-1,-1 },{ 1,1,-1 },{ -1,1,-1 },
		{ -1,-1,1 },{ 1,-1,1 },{ 1,1,1 },{ -1,1,1 },
	};
	// Rows pair with the normals table, and each row's corners pair with texcoords by position.
	static const int faces[6][4] = {
		{ 3,2,1,0 },{ 4,5,6,7 },{ 0,1,5,4 },{ 1,2,6,5 },{ 2,3,7,6 },{ 3,0,4,7 },
	};
	static const float normals[6][3] = {
		{ 0,0,-1 },{ 0,0,1 },{ 0,-1,0 },{ 1,0,0 },{ 0,1,0 },{ -1,0,0 },
	};
	const vec4 texcoords[4] = {
		vec4(0.0f,1.0f,0.0f,1.0f),vec4(1.0f,1.0f,1.0f,1.0f),vec4(1.0f,0.0f,1.0f,0.0f),vec4(0.0f,0.0f,0.0f,0.0f),
	};
	// Splits a face along the diagonal between places 1 and 3; the top face { 4,5,6,7 } becomes
	// 4,5,7 and 6,7,5.
	static const int order[6] = { 0,1,3,2,3,1 };
	Mesh::Vertex vertex[36];
	int n = 0;
	for(int i = 0; i < 6; i++) {
		vec3 normal(normals[i][0],normals[i][1],normals[i][2]);
		for(int j = 0; j < 6; j++) {
			int a = order[j];
			const float *c = corners[faces[i][a]];
			// size is the full edge length, hence the half: a size of 2,4,6 puts corner 6 at
			// 1,2,3.
			vec3 position(c[0] * size.x * 0.5f,c[1] * size.y * 0.5f,c[2] * size.z * 0.5f);
			vertex[n++] = primitive_vertex(position,normal,texcoords[a]);
		}
	}
	mesh->addTriangleSurface("box",vertex,n,1);
}
