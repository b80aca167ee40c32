// Dynamic meshes: formats, vertex writers and index builders.

#include "MeshTestUtil.h"
#include "mesh/MeshDynamic.h"

namespace {

// Tests the vertex and index storage of a dynamic mesh without a graphics device. The subclass
// supplies the device hooks as stubs that append their names to a string, so a test can read back
// the order in which render() called them, and its draw stubs return triangle counts worked out
// from the index range. Vertices are kept as raw bytes laid out by the attribute table, and the
// tests inspect those bytes directly. Setters act on the last vertex, so one has to be added
// first.
class RecordingDynamic : public MeshDynamic {
	public:
		RecordingDynamic(int mode, const Attribute *a, int num) : MeshDynamic(mode, a, num) { }
		std::string calls;
		void destroy() override { }
		void bind() override { calls += "bind "; }
		// No trailing space, as this is the last hook in the sequence.
		void unbind() override { calls += "unbind"; }
		void enable() override { calls += "enable "; }
		void disable() override { calls += "disable "; }
		void flushSurface() override { calls += "flush "; }
		int renderSurface() override { calls += "draw "; return getNumIndices() / 3; }
		int renderInstancedSurface(int num) override { return num * getNumIndices() / 3; }
		int renderSurface(int begin, int end) override { return (end - begin) / 3; }
		int renderInstancedSurface(int begin, int end, int num) override { return num * (end - begin) / 3; }
};

std::vector<int> indices(const MeshDynamic &mesh) {
	return std::vector<int>(mesh.getIndices(), mesh.getIndices() + mesh.getNumIndices());
}

// Entries start with byte offset, type and component count. Types 0, 1 and 2 take 4, 2 and 1 bytes
// per component, so this format is 3 * 4 + 2 * 2 = 16 bytes, and the two below are 4 and 20.
const MeshDynamic::Attribute float_half[] = { { 0, 0, 3, 3 }, { 12, 1, 2, 2 } };
const MeshDynamic::Attribute bytes4[] = { { 0, 2, 4, 4 } };
const MeshDynamic::Attribute float_float[] = { { 0, 0, 3, 3 }, { 12, 0, 2, 2 } };

TEST(MeshDynamic, Formats) {
	RecordingDynamic a(0, float_half, 2);
	EXPECT_EQ(a.getVertexSize(), 16);
	EXPECT_EQ(a.getNumVertexAttributes(), 2);
	RecordingDynamic b(1, bytes4, 1);
	EXPECT_EQ(b.getVertexSize(), 4);
	EXPECT_EQ(b.getMode(), 1);
	std::vector<MeshDynamic::Attribute> many(20);
	for(int i = 0; i < 20; i++) many[i] = { i * 4, 0, 1, 1 };
	// The vertex size follows from the table: twenty single floats make 80 bytes, the last at 19 *
	// 4 = 76.
	b.setVertexFormat(many.data(), 20);
	EXPECT_EQ(b.getVertexSize(), 80);
	EXPECT_EQ(b.getVertexAttributes()[19].offset, 76);
	// a larger format over old data divides the old bytes
	RecordingDynamic c(0, bytes4, 1);
	c.setVertexArray(nullptr, 10);
	// Changing the format keeps the stored bytes: 10 * 4 = 40 bytes hold two whole vertices of 16,
	// and the remaining 8 do not count.
	c.setVertexFormat(float_half, 2);
	EXPECT_EQ(c.getNumVertex(), 2);
}

TEST(MeshDynamic, Vertices) {
	RecordingDynamic mesh(0, float_float, 2);
	ASSERT_EQ(mesh.getVertexSize(), 20);
	float v[2] = { 3.0f, 4.0f };
	// Adding through attribute 1 creates a whole vertex and fills bytes 12 to 19; the bytes of the
	// other attribute must read as zero.
	mesh.addVertexFloat(1, v, 2);
	ASSERT_EQ(mesh.getNumVertex(), 1);
	const unsigned char *data = mesh.getVertex();
	for(int i = 0; i < 12; i++) EXPECT_EQ(data[i], 0) << i;
	float back[2];
	memcpy(back, data + 12, 8);
	EXPECT_EQ(back[0], 3.0f);
	EXPECT_EQ(back[1], 4.0f);
	mesh.setVertexFloat3(0, 1.0f, 2.0f, 3.0f);
	memcpy(back, mesh.getVertex() + 4, 4);
	EXPECT_EQ(back[0], 2.0f);
	// nothing is written outside the last vertex
	std::vector<unsigned char> before(mesh.getVertex(), mesh.getVertex() + 20);
	// Four floats from offset 12 would end at 28, beyond the 20-byte vertex, so the write is
	// dropped whole. Attributes 2 and -1 do not exist and are ignored too.
	mesh.setVertexFloat4(1, 9, 9, 9, 9);
	mesh.setVertexFloat1(2, 9);
	mesh.setVertexFloat1(-1, 9);
	EXPECT_EQ(std::vector<unsigned char>(mesh.getVertex(), mesh.getVertex() + 20), before);
	// the family's width, not the attribute's type: two floats pass the end of a half pair
	RecordingDynamic halves(0, float_half, 2);
	// Two floats from offset 12 end at 20 in a 16-byte vertex. The value is dropped, but the
	// zeroed vertex is still added.
	halves.addVertexFloat(1, v, 2);
	ASSERT_EQ(halves.getNumVertex(), 1);
	for(int i = 0; i < 16; i++) EXPECT_EQ(halves.getVertex()[i], 0) << i;
	RecordingDynamic empty(0, float_half, 2);
	// With no vertex present the setters do nothing; they do not create one.
	empty.setVertexFloat1(0, 1.0f);
	empty.setVertexHalf1(1, half(1.0f));
	empty.setVertexUChar1(0, 1);
	EXPECT_EQ(empty.getNumVertex(), 0);
	empty.addVertexHalf2(1, half(1.0f), half(2.0f));
	EXPECT_EQ(half::fromBits(*(unsigned short*)(empty.getVertex() + 14)).getFloat(), 2.0f);
	// An unknown attribute drops the values but still appends a vertex, so the count keeps step
	// with the calls.
	empty.addVertexUChar4(5, 1, 2, 3, 4);
	EXPECT_EQ(empty.getNumVertex(), 2);
	
	mesh.setVertexArray(nullptr, 10);
	EXPECT_EQ(mesh.getNumVertex(), 10);
	for(int i = 0; i < 200; i++) ASSERT_EQ(mesh.getVertex()[i], 0);
	mesh.addVertexArray(nullptr, 2);
	EXPECT_EQ(mesh.getNumVertex(), 12);
	mesh.clearVertex();
	EXPECT_EQ(mesh.getNumVertex(), 0);
	const unsigned char *storage = mesh.getVertex();
	unsigned char *p = (unsigned char*)mesh.addVertexArray(12);
	// Clearing keeps the storage, so refilling up to the former 12 vertices does not move it.
	EXPECT_EQ(p, storage);
	mesh.addVertex(nullptr);
	EXPECT_EQ(mesh.getNumVertex(), 13);
}

TEST(MeshDynamic, IndexBuilders) {
	RecordingDynamic mesh(0, bytes4, 1);
	mesh.addFan(5);
	// A fan of n points gives n - 2 triangles that share the first point; with two points nothing
	// is added.
	EXPECT_EQ(indices(mesh), (std::vector<int>{ 0, 1, 2, 0, 2, 3, 0, 3, 4 }));
	mesh.clearIndices();
	mesh.addFan(2);
	EXPECT_EQ(mesh.getNumIndices(), 0);
	mesh.addStrip(4);
	// Every second triangle has its first two indices swapped, (2,1,3) instead of (1,2,3), so that
	// all face the same way.
	EXPECT_EQ(indices(mesh), (std::vector<int>{ 0, 1, 2, 2, 1, 3 }));
	mesh.clearIndices();
	mesh.addStrip(6);
	EXPECT_EQ(indices(mesh), (std::vector<int>{ 0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5 }));
	mesh.clearIndices();
	mesh.addStrip(5);
	// An odd count ends on an unswapped triangle: 5 points give 3 triangles.
	EXPECT_EQ(indices(mesh), (std::vector<int>{ 0, 1, 2, 2, 1, 3, 2, 3, 4 }));
	mesh.clearIndices();
	mesh.addStrip(3);
	EXPECT_EQ(indices(mesh), (std::vector<int>{ 0, 1, 2 }));
	mesh.clearIndices();
	mesh.addVertexArray(nullptr, 4);
	mesh.addQuads(1);
	// Builders count from the current number of vertices, here 4, so they must be called before
	// the vertices they refer to are added.
	EXPECT_EQ(indices(mesh), (std::vector<int>{ 4, 5, 6, 6, 7, 4 }));
	mesh.clearIndices();
	mesh.setVertexArray(nullptr, 3);
	mesh.addTriangles(2);
	EXPECT_EQ(indices(mesh), (std::vector<int>{ 3, 4, 5, 6, 7, 8 }));
	mesh.addTriangles(0);
	mesh.addQuads(-1);
	EXPECT_EQ(mesh.getNumIndices(), 6);
	unsigned short more[2] = { 7, 9 };
	mesh.addIndicesArray(more, 2);
	mesh.addIndex(11);
	EXPECT_EQ(mesh.getNumIndices(), 9);
	mesh.setIndicesArray(nullptr, 3);
	// A null source replaces the whole list with zeros.
	EXPECT_EQ(indices(mesh), (std::vector<int>{ 0, 0, 0 }));
	
	EXPECT_EQ(mesh.render(0), 1);
	EXPECT_EQ(mesh.calls, "bind enable draw disable unbind");
	mesh.calls.clear();
	mesh.render(1);
	// A non-zero argument adds a flush, which has to come after the buffers are enabled and before
	// the draw.
	EXPECT_EQ(mesh.calls, "bind enable flush draw disable unbind");
}

} // namespace
