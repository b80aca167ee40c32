// The stored forms of the joints with one free axis drive (hinge, prismatic,
// cylindrical, suspension, wheel) against committed copies, byte for byte:
// the world element, the state and the snapshot of a joint made from two
// bodies' centres of mass with its settings as made, and of one with every
// setting changed and a step's impulses (floats to a few units in the last
// place, since processors differ there). The copies live in
// tests/physics/data/joint_records/; VELMORA_WRITE_JOINT_RECORDS=1 rewrites
// them (only for a change of format that is meant).

#include <gtest/gtest.h>

#include <stdio.h>
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "physics/PhysicsSceneFixture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "physics/joints/JointDriveKinds.h"

using namespace scene_test;

namespace {

const float JOINT_RECORDS_BYTES_IFPS = 1.0f / 60.0f;

std::string hex(const Buffer &buffer) {
	std::string ret;
	const unsigned char *data = reinterpret_cast<const unsigned char*>(buffer.getData());
	char digits[4];
	for(int i = 0; i < buffer.getSize(); i++) {
		snprintf(digits,sizeof(digits),"%02x",data[i]);
		ret += digits;
		ret += ((i & 31) == 31) ? "\n" : "";
	}
	return ret + "\n";
}

/* A buffer that notes where each value written to it starts and how wide it
 * is, so that the records' floats can be told from their other bytes.
 */
class FieldBuffer : public Buffer {
	public:
		mutable std::vector<std::pair<int,unsigned int>> fields;
		int write(const void *data,unsigned int size,unsigned int count) const override {
			for(unsigned int i = 0; i < count; i++) fields.push_back(std::make_pair(getSize() + (int)(i * size),size));
			return Buffer::write(data,size,count);
		}
};

// the three records of a joint as one text, and the fields of the two binary ones
std::string records(const Joint *joint,FieldBuffer &state,FieldBuffer &snapshot) {
	Xml xml("joint");
	EXPECT_EQ(joint->saveWorld(&xml),1);
	EXPECT_EQ(joint->saveState(state),1);
	EXPECT_EQ(joint->saveScene(snapshot),1);
	return "world:\n" + std::string(xml.getSubTree().get()) + "\nstate:\n" + hex(state) + "snapshot:\n" + hex(snapshot);
}

std::string readFile(const std::string &name) {
	FILE *file = fopen(name.c_str(),"rb");
	if(file == nullptr) return std::string();
	std::string ret;
	char chunk[4096];
	size_t size;
	while((size = fread(chunk,1,sizeof(chunk),file)) > 0) ret.append(chunk,size);
	fclose(file);
	return ret;
}

// a record text's parts: the world element's text and the two binary forms
struct Parts {
	std::string world,state,snapshot;
	bool ok = false;
};

std::string unhex(const std::string &text) {
	std::string ret;
	for(size_t i = 0; i + 1 < text.size(); i++) {
		if(isxdigit((unsigned char)text[i]) == 0) continue;
		ret += (char)strtol(text.substr(i,2).c_str(),nullptr,16);
		i++;
	}
	return ret;
}

Parts parts(const std::string &text) {
	Parts ret;
	size_t state = text.find("\nstate:\n");
	size_t snapshot = text.find("snapshot:\n");
	if(state == std::string::npos || snapshot == std::string::npos || snapshot < state) return ret;
	ret.world = text.substr(0,state);
	ret.state = unhex(text.substr(state + 8,snapshot - state - 8));
	ret.snapshot = unhex(text.substr(snapshot + 10));
	ret.ok = true;
	return ret;
}

// the little-endian word at offset
unsigned int word_at(const std::string &bytes,size_t offset) {
	unsigned int ret = 0;
	for(int i = 3; i >= 0; i--) ret = (ret << 8) | (unsigned char)bytes[offset + i];
	return ret;
}
// a zero, or a normal float not so small that it can only be an int's bytes
bool float_like(unsigned int bits) {
	unsigned int exponent = (bits >> 23) & 0xff;
	return (exponent > 27 && exponent != 0xff) || (bits << 1) == 0;
}

/* Two binary forms of one layout whose four-byte fields may hold floats a
 * few units in the last place apart: the vector kernels' reciprocal square
 * roots round differently from one processor maker to another, and what is
 * left near zero of a cancelled sum differs wholly. Every other field, and
 * every field that does not read as a float on both sides, must match.
 */
::testing::AssertionResult close_bytes(const std::string &a,const std::string &b,const FieldBuffer &layout) {
	if(a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
	size_t covered = 0;
	for(const auto &field : layout.fields) {
		size_t start = (size_t)field.first;
		if(start != covered || start + field.second > a.size()) return ::testing::AssertionFailure() << "fields do not tile the record at " << start;
		covered = start + field.second;
		if(a.compare(start,field.second,b,start,field.second) == 0) continue;
		bool close = false;
		if(field.second == 4) {
			unsigned int x = word_at(a,start);
			unsigned int y = word_at(b,start);
			if(float_like(x) && float_like(y)) {
				float fx,fy;
				memcpy(&fx,&x,sizeof(fx));
				memcpy(&fy,&y,sizeof(fy));
				if(fabsf(fx) < 1e-6f && fabsf(fy) < 1e-6f) close = true;
				else if((x >> 31) == (y >> 31)) close = (((x > y) ? x - y : y - x) <= 64);
			}
		}
		if(close == false) return ::testing::AssertionFailure() << "the field at byte " << start << " differs";
	}
	if(covered != a.size()) return ::testing::AssertionFailure() << "fields end at " << covered << " of " << a.size();
	return ::testing::AssertionSuccess();
}

class JointRecordsBytes : public SceneFixture {
	protected:
		// two boxes of other masses apart on every axis
		void bodies(BodyRigid *&b0,BodyRigid *&b1) {
			b0 = rigid(vec3(0.5f,-0.25f,1.0f));
			b1 = rigid(vec3(1.75f,1.5f,0.25f),vec3(0.5f,1.0f,2.0f));
			b0->setLinearVelocity(vec3(0.5f,-1.0f,0.25f));
			b0->setAngularVelocity(vec3(0.0f,0.75f,-0.5f));
			b1->setLinearVelocity(vec3(-1.5f,0.5f,2.0f));
			b1->setAngularVelocity(vec3(1.0f,-0.25f,0.5f));
		}
};

} // namespace

TEST_F(JointRecordsBytes,MatchTheCommittedCopies) {
	const std::vector<JointDriveKind> &kinds = jointDriveKinds();
	const char *write = getenv("VELMORA_WRITE_JOINT_RECORDS");
	std::string folder = std::string(VELMORA_TEST_SOURCE_DIR) + "/tests/physics/data/joint_records/";
	for(const JointDriveKind &kind : kinds) {
		for(int changed = 0; changed < 2; changed++) {
			std::string name = std::string(kind.name) + (changed ? "_changed" : "_made") + ".txt";
			SCOPED_TRACE(name);
			BodyRigid *b0,*b1;
			bodies(b0,b1);
			Joint *joint = kind.make(b0,b1);
			if(changed) {
				kind.settings(joint);
				joint->setNumIterations(3);
				joint->setLinearRestitution(0.3f);
				joint->setAngularSoftness(0.1f);
				joint->accumulate(JOINT_RECORDS_BYTES_IFPS);
				joint->update(JOINT_RECORDS_BYTES_IFPS);
				joint->response(JOINT_RECORDS_BYTES_IFPS);
				joint->response(JOINT_RECORDS_BYTES_IFPS);
			}
			FieldBuffer state,snapshot;
			std::string got = records(joint,state,snapshot);
			if(write && write[0] == '1') {
				FILE *file = fopen((folder + name).c_str(),"wb");
				ASSERT_NE(file,nullptr);
				fwrite(got.data(),1,got.size(),file);
				fclose(file);
			}
			Parts have = parts(got);
			Parts want = parts(readFile(folder + name));
			ASSERT_TRUE(have.ok && want.ok) << got;
			EXPECT_EQ(have.world,want.world);
			EXPECT_TRUE(close_bytes(have.state,want.state,state)) << got;
			EXPECT_TRUE(close_bytes(have.snapshot,want.snapshot,snapshot)) << got;
			reset();
		}
	}
}
