/* Transform, projection and view builders.
 */

#include "MathTestUtil.h"

// Builds transforms, projections and views and checks them by sending known points through them,
// with element and bit comparisons where layout or overwriting matters. This helper extends a
// point with w = 1, multiplies, and divides by the resulting w, so the projection tests can read
// final depth; that w must not be zero, so callers pass points in front of the camera. Affine
// matrices are applied to a vec3 directly and need no divide. The hardware projection tests switch
// a global function pointer between graphics interfaces, and the one that leaves GL has to select
// it again at the end.
static vec3 project(const mat4 &m,const vec3 &p) {
	vec4 clip = m * vec4(p,1.0f);
	return vec3(clip.x / clip.w,clip.y / clip.w,clip.z / clip.w);
}

// Each table row sends one point through one matrix, so a wrong sign or a transposed matrix shows
// up as a wrong image. The axis (0,0,3) shows that the length of the axis does not matter, and 120
// degrees about (1,1,1) cycles the axes, taking y to z. The reflection plane is y = 2: the origin
// has signed distance -2, and moving it by twice that gives y = 4.
TEST(MathTransform, RotationsAndScales) {
	struct Case { const char *name; mat4 m; vec3 p; vec3 expected; };
	const Case cases[] = {
		{ "rotateZ", rotateZ(90.0f), vec3(1.0f,0.0f,0.0f), vec3(0.0f,1.0f,0.0f) },
		{ "rotateX", rotateX(90.0f), vec3(0.0f,1.0f,0.0f), vec3(0.0f,0.0f,1.0f) },
		{ "rotateY", rotateY(90.0f), vec3(0.0f,0.0f,1.0f), vec3(1.0f,0.0f,0.0f) },
		{ "rotate about z", rotate(vec3(0.0f,0.0f,3.0f),90.0f), vec3(1.0f,0.0f,0.0f), vec3(0.0f,1.0f,0.0f) },
		{ "rotate four floats", rotate(1.0f,1.0f,1.0f,120.0f), vec3(0.0f,1.0f,0.0f), vec3(0.0f,0.0f,1.0f) },
		{ "translate", translate(1.0f,2.0f,3.0f), vec3(1.0f), vec3(2.0f,3.0f,4.0f) },
		{ "scale", scale(2.0f,-1.0f,0.5f), vec3(1.0f), vec3(2.0f,-1.0f,0.5f) },
		{ "reflect", reflect(vec4(0.0f,1.0f,0.0f,-2.0f)), vec3(0.0f), vec3(0.0f,4.0f,0.0f) },
		{ "reflect keeps the plane", reflect(vec4(0.0f,1.0f,0.0f,-2.0f)), vec3(3.0f,2.0f,1.0f), vec3(3.0f,2.0f,1.0f) },
	};
	for(const Case &c : cases) {
		EXPECT_TRUE(near(c.m * c.p,c.expected,1e-6f)) << c.name;
		// A bottom row of exactly 0,0,0,1 keeps w at 1, which is why the products above need no
		// divide.
		EXPECT_TRUE(sameBits(c.m.getRow(3),vec4(0.0f,0.0f,0.0f,1.0f))) << c.name;
	}
	// element positions
	mat4 x = rotateX(30.0f);
	// Storage is by columns: mat[6] is row 2 of column 1 and holds +sin 30, mat[9] is row 1 of
	// column 2 and holds -sin 30. Swapping the two would turn the rotation the other way.
	EXPECT_FLOAT_EQ(x.mat[6],0.5f);
	EXPECT_FLOAT_EQ(x.mat[9],-0.5f);
	mat4 y = rotateY(30.0f);
	EXPECT_FLOAT_EQ(y.mat[2],-0.5f);
	EXPECT_FLOAT_EQ(y.mat[8],0.5f);
	mat4 z = rotateZ(30.0f);
	EXPECT_FLOAT_EQ(z.mat[1],0.5f);
	EXPECT_FLOAT_EQ(z.mat[4],-0.5f);
	
	// A zero axis stays zero, so the terms built from it vanish and cos 60 = 0.5 is left on the
	// diagonal. The result is a uniform shrink, not the identity, and callers must not expect a
	// rotation from it.
	mat4 zero = rotate(vec3(0.0f),60.0f);
	EXPECT_TRUE(near(zero,scale(0.5f,0.5f,0.5f),1e-6f));
	
	MathRandom random;
	for(int i = 0; i < 100; i++) {
		vec3 axis = random.vector3();
		float angle = random.uniform(-180.0f,180.0f);
		EXPECT_TRUE(near(rotate(axis,angle),mat4(rotate3(axis,angle)),1e-6f));
		// The quaternion path takes more rounding steps, hence twice the tolerance of the 3x3
		// path.
		EXPECT_TRUE(near(rotate(axis,angle),mat4(quat(axis,angle)),2e-6f));
		mat4 s;
		// One matrix goes through all three setters, so a setter that left an element of the
		// previous transform behind would fail the bit comparison with a freshly built matrix.
		s.setRotate(axis,angle);
		EXPECT_TRUE(sameBits(s,rotate(axis,angle)));
		s.setScale(axis);
		EXPECT_TRUE(sameBits(s,scale(axis)));
		s.setTranslate(axis);
		EXPECT_TRUE(sameBits(s,translate(axis)));
	}
	mat4 m(3.0f);
	m.setRotateX(10.0f);
	EXPECT_TRUE(sameBits(m,rotateX(10.0f)));	// setters overwrite every element
	m = mat4(3.0f);
	m.setScale(vec3(2.0f));
	// m03 is the x translation, an element that a scale could easily forget to reset.
	EXPECT_EQ(m.m03,0.0f);
}

// Element 5 is 1 / tan(fov / 2) and element 0 is the same divided by the aspect: 60 degrees gives
// 1 / tan 30 = 1.7320508, and an aspect of 2 halves it to 0.8660254. The field of view is
// therefore the vertical one.
TEST(MathTransform, Perspective) {
	struct Case { float fov; float aspect; float e0; float e5; };
	const Case cases[] = {
		{ 90.0f, 2.0f, 0.5f, 1.0f },
		{ 90.0f, 1.6f, 1.0f / 1.6f, 1.0f },
		{ 60.0f, 1.0f, 1.7320508f, 1.7320508f },
		{ 60.0f, 2.0f, 0.8660254f, 1.7320508f },
	};
	for(const Case &c : cases) {
		mat4 p = perspective(c.fov,c.aspect,1.0f,100.0f);
		EXPECT_FLOAT_EQ(p.mat[0],c.e0);
		EXPECT_FLOAT_EQ(p.mat[5],c.e5);
		// With -1 here and 0 in element 15, clip w becomes -z, the distance in front of the
		// camera.
		EXPECT_EQ(p.mat[11],-1.0f);
		EXPECT_EQ(p.mat[15],0.0f);
		// The depth terms are -(far + near) / (far - near) and -2 * far * near / (far - near),
		// here with near 1 and far 100.
		EXPECT_FLOAT_EQ(p.mat[10],-101.0f / 99.0f);
		EXPECT_FLOAT_EQ(p.mat[14],-200.0f / 99.0f);
	}
	// exactly, without the tangent
	EXPECT_EQ(perspective(90.0f,1.6f,0.1f,10.0f).mat[0],1.0f / 1.6f);
	EXPECT_EQ(perspective(90.0f,1.6f,0.1f,10.0f).mat[5],1.0f);
	
	// depth -1 at the near plane and +1 at the far plane
	mat4 p = perspective(70.0f,1.5f,0.5f,200.0f);
	EXPECT_NEAR(project(p,vec3(0.0f,0.0f,-0.5f)).z,-1.0f,1e-5f);
	EXPECT_NEAR(project(p,vec3(3.0f,-2.0f,-200.0f)).z,1.0f,1e-5f);
	// The same projection written as a symmetric frustum: 0.6108652 is 35 degrees in radians, half
	// of 70, so the half height on the near plane is 0.5 * tan 35 and the half width is 1.5 times
	// that.
	EXPECT_TRUE(near(p,frustum(-0.5f * 1.5f * tanf(0.6108652f),0.5f * 1.5f * tanf(0.6108652f),-0.5f * tanf(0.6108652f),0.5f * tanf(0.6108652f),0.5f,200.0f),1e-5f));
}

TEST(MathTransform, FrustumAndOrtho) {
	// Uneven limits on both axes, so a swapped or mirrored limit cannot cancel out.
	mat4 f = frustum(-1.0f,2.0f,-3.0f,4.0f,1.0f,10.0f);
	EXPECT_EQ(f.mat[11],-1.0f);
	EXPECT_EQ(f.mat[15],0.0f);
	EXPECT_TRUE(near(project(f,vec3(-1.0f,-3.0f,-1.0f)),vec3(-1.0f,-1.0f,-1.0f),1e-5f));
	// The frustum widens with distance: at ten times the near distance the corner (2,4) has moved
	// out to (20,40). The orthographic volume below keeps (2,4) at both ends.
	EXPECT_TRUE(near(project(f,vec3(20.0f,40.0f,-10.0f)),vec3(1.0f,1.0f,1.0f),1e-5f));
	
	mat4 o = ortho(-1.0f,2.0f,-3.0f,4.0f,1.0f,10.0f);
	EXPECT_EQ(o.mat[11],0.0f);
	EXPECT_EQ(o.mat[15],1.0f);
	EXPECT_TRUE(near(o * vec3(-1.0f,-3.0f,-1.0f),vec3(-1.0f,-1.0f,-1.0f),1e-6f));
	EXPECT_TRUE(near(o * vec3(2.0f,4.0f,-10.0f),vec3(1.0f,1.0f,1.0f),1e-6f));
}

TEST(MathTransform, LookAtAndSetTo) {
	MathRandom random;
	for(int i = 0; i < 300; i++) {
		vec3 eye = random.vector3(-50.0f,50.0f);
		vec3 target = random.vector3(-50.0f,50.0f);
		vec3 up = random.unit3();
		vec3 direction = normalize(target - eye);
		// Skips pairs that are too close for a stable direction, and up vectors within about 18
		// degrees of the view line, where the sideways axis is poorly defined.
		if(length(target - eye) < 1.0f || std::fabs(dot(direction,up)) > 0.95f) continue;
		mat4 view = lookAt(eye,target,up);
		mat4 world = setTo(eye,target,up);
		// The two builders take the same arguments but are inverses: one maps world to camera, the
		// other places an object in the world.
		EXPECT_TRUE(near(view * world,mat4(),1e-5f));
		EXPECT_TRUE(near(view * eye,vec3(0.0f),1e-4f));
		// the camera looks down -Z, up stays in the upper half
		vec3 t = view * target;
		EXPECT_NEAR(t.x,0.0f,1e-3f);
		EXPECT_NEAR(t.y,0.0f,1e-3f);
		EXPECT_LT(t.z,0.0f);
		vec3 u;
		mul3(u,view,up);
		// mul3 leaves the translation out, as a direction needs. The 0.95 limit above keeps this y
		// at about 0.31 or more, so the sign test is not at the mercy of rounding.
		EXPECT_GT(u.y,0.0f);
		vec3 forward;
		mul3(forward,world,vec3(0.0f,0.0f,-1.0f));
		EXPECT_TRUE(near(forward,direction,1e-5f));
		EXPECT_TRUE(sameBits(world.getRow(3),vec4(0.0f,0.0f,0.0f,1.0f)));
	}
}

TEST(MathTransform, CubeFaces) {
	struct Face { vec3 direction; vec3 up; };
	// The order is +X, -X, +Y, -Y, +Z, -Z, and the index passed to cubeTransform must follow it.
	// Each transform has to bring its face direction to -Z and its up vector to +Y.
	const Face faces[6] = {
		{ vec3(1.0f,0.0f,0.0f), vec3(0.0f,-1.0f,0.0f) },
		{ vec3(-1.0f,0.0f,0.0f), vec3(0.0f,-1.0f,0.0f) },
		{ vec3(0.0f,1.0f,0.0f), vec3(0.0f,0.0f,1.0f) },
		{ vec3(0.0f,-1.0f,0.0f), vec3(0.0f,0.0f,-1.0f) },
		{ vec3(0.0f,0.0f,1.0f), vec3(0.0f,-1.0f,0.0f) },
		{ vec3(0.0f,0.0f,-1.0f), vec3(0.0f,-1.0f,0.0f) },
	};
	for(int i = 0; i < 6; i++) {
		mat4 m = cubeTransform(i);
		EXPECT_TRUE(near(m * faces[i].direction,vec3(0.0f,0.0f,-1.0f),1e-6f)) << "face " << i;
		EXPECT_TRUE(near(m * faces[i].up,vec3(0.0f,1.0f,0.0f),1e-6f)) << "face " << i;
		EXPECT_TRUE(sameBits(cubeTransform(i),m));
	}
	EXPECT_TRUE(sameBits(cubeTransform(4),rotateX(180.0f)));
	// The right factor acts first: the half turn about x leaves +X alone and flips the up vector,
	// then the quarter turn about y brings +X to -Z.
	EXPECT_TRUE(sameBits(cubeTransform(0),rotateY(90.0f) * rotateX(180.0f)));
}

TEST(MathTransform, HardwareProjectionReturnsItsArgument) {
	mat4 p = perspective(60.0f,1.0f,1.0f,100.0f);
	// Addresses are compared, not values: the GL form hands back a reference to its argument, so
	// that matrix must outlive any use of the result.
	EXPECT_EQ(&hardwareProjection(p,640,480),&p);
	Math::setGL();
	EXPECT_EQ(hardwareProjection,&hardwareProjectionGL);
	EXPECT_EQ(&hardwareProjectionGL(p,1,1),&p);
}

TEST(MathTransform, HardwareProjectionOtherInterfaces) {
	// clip depth -w..w becomes 0..w; x and y stay, but for the D3D9 half pixel
	mat4 p = perspective(60.0f,1.0f,1.0f,100.0f);
	// dx and dy are the expected clip shifts per unit of w. Clip space spans 2 over the width, so
	// half of a 640-pixel-wide pixel is 1 / 640.
	struct Case { const char *name; void (*set)(); HardwareProjectionFunc func; float dx,dy; int same; };
	const Case cases[] = {
		{ "PS3", Math::setPS3, hardwareProjectionPS3, 0.0f, 0.0f, 1 },
		{ "D3D9", Math::setD3D9, hardwareProjectionD3D9, -1.0f / 640.0f, 1.0f / 480.0f, 0 },
		{ "D3D10", Math::setD3D10, hardwareProjectionD3D10, 0.0f, 0.0f, 0 },
		{ "D3D11", Math::setD3D11, hardwareProjectionD3D11, 0.0f, 0.0f, 0 },
	};
	for(const Case &c : cases) {
		c.set();
		EXPECT_EQ(hardwareProjection,c.func) << c.name;
		const mat4 &h = hardwareProjection(p,640,480);
		if(c.same) { EXPECT_EQ(&h,&p) << c.name; continue; }
		for(float z : { -1.0f, -10.0f, -100.0f }) {
			vec4 a = p * vec4(0.3f,-0.2f,z,1.0f);
			vec4 b = h * vec4(0.3f,-0.2f,z,1.0f);
			// The shift is multiplied by w so that it is the same pixel offset at every depth
			// after the divide.
			EXPECT_NEAR(b.x,a.x + c.dx * a.w,1e-5f) << c.name;
			EXPECT_NEAR(b.y,a.y + c.dy * a.w,1e-5f) << c.name;
			// At the near plane z = -1 the GL form gives clip z = -1 and w = 1, so the result is
			// 0; at the far plane z equals w and stays w.
			EXPECT_NEAR(b.z,0.5f * a.z + 0.5f * a.w,1e-4f) << c.name;
			EXPECT_NEAR(b.w,a.w,1e-6f) << c.name;
		}
		// the near plane lands on depth 0, the far one on depth w
		vec4 n = h * vec4(0.0f,0.0f,-1.0f,1.0f);
		vec4 f = h * vec4(0.0f,0.0f,-100.0f,1.0f);
		EXPECT_NEAR(n.z / n.w,0.0f,1e-5f) << c.name;
		EXPECT_NEAR(f.z / f.w,1.0f,1e-4f) << c.name;
	}
	// The selected interface is global state, so GL is put back for whatever runs next.
	Math::setGL();
	EXPECT_EQ(hardwareProjection,&hardwareProjectionGL);
}

TEST(MathTransform, ObliqueProjection) {
	// a plane whose clip-space z is 0: no division, only w - 1
	mat4 identity;
	// The new depth row is the plane minus the w row: (1,0,0,2) - (0,0,0,1) = (1,0,0,1).
	mat4 o = obliqueProjection(identity,identity,vec4(1.0f,0.0f,0.0f,2.0f));
	EXPECT_TRUE(near(o.getRow(2),vec4(1.0f,0.0f,0.0f,1.0f),1e-6f));
	EXPECT_TRUE(sameBits(o.getRow(0),identity.getRow(0)));
	EXPECT_TRUE(sameBits(o.getRow(3),identity.getRow(3)));
	
	// the camera on the non-positive side: the plane becomes the near plane
	mat4 projection = perspective(60.0f,1.0f,0.1f,100.0f);
	mat4 modelview = lookAt(vec3(0.0f,5.0f,10.0f),vec3(0.0f,0.0f,-10.0f),vec3(0.0f,1.0f,0.0f));
	vec4 plane(0.0f,-0.2f,-1.0f,-2.0f);
	plane *= 1.0f / length(vec3(plane));
	// For the unscaled plane the camera gives -1 - 10 - 2 = -13, so it lies on the negative side.
	EXPECT_LE(dot(vec3(plane),vec3(0.0f,5.0f,10.0f)) + plane.w,0.0f);
	mat4 oblique = obliqueProjection(projection,modelview,plane);
	for(const vec3 &on : { vec3(0.0f,0.0f,-2.0f), vec3(1.0f,-10.0f,0.0f), vec3(-1.0f,0.0f,-2.0f) }) {
		// z is solved from the plane equation and the listed z is ignored. For y = -10 this gives
		// -(-2 + 2) / -1 = 0, and for y = 0 it gives -2.
		vec3 world(on.x,on.y,-(plane.w + plane.y * on.y + plane.x * on.x) / plane.z);
		EXPECT_NEAR(project(oblique * modelview,world).z,-1.0f,1e-3f) << describe(world);
	}
	for(int i = 0; i < 2; i++) {
		// Only the depth row may change, otherwise the oblique image would no longer line up with
		// the normal one.
		EXPECT_TRUE(sameBits(oblique.getRow(i),projection.getRow(i)));
	}
	EXPECT_TRUE(sameBits(oblique.getRow(3),projection.getRow(3)));
	// a point on the positive side, in front of the camera, is not clipped away
	vec3 beyond(0.0f,0.0f,-8.0f);
	EXPECT_GT(dot(vec3(plane),beyond) + plane.w,0.0f);
	EXPECT_GT(project(oblique * modelview,beyond).z,-1.0f);
}
