// Embedded resources: the source text that save writes and load reads back.

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "base/Memory.h"
#include "base/Resource.h"
#include "FsTestUtil.h"

using namespace fstest;

namespace {

// the quoted strings of the array text, in order
std::vector<std::string> lines(const std::string &text) {
	// Each match is an opening quote and the next one closes it. The search resumes after the
	// closing quote, so text between two strings is not collected.
	std::vector<std::string> ret;
	size_t pos = 0;
	while((pos = text.find('"', pos)) != std::string::npos) {
		size_t end = text.find('"', pos + 1);
		ret.push_back(text.substr(pos + 1, end - pos - 1));
		pos = end + 1;
	}
	return ret;
}

// Resource::save hands over a block that the caller frees with Memory::deallocate, so the text is
// copied first. A null result fails the test but still yields an empty string.
std::string save(const char *name, const std::string &data) {
	char *text = Resource::save(name, (const unsigned char*)data.data(), (int)data.size());
	EXPECT_NE(text, nullptr);
	std::string ret = text ? text : "";
	Memory::deallocate(text);
	return ret;
}

// load over the given lines; "<null>" on failure
std::string load(const std::vector<std::string> &strings) {
	// These pointers borrow from strings, which outlives the call; the null entry added last ends
	// the array.
	std::vector<const char*> ptrs;
	for(const std::string &s : strings) ptrs.push_back(s.c_str());
	ptrs.push_back(nullptr);
	// Starts at a value no load should leave, so the check for 0 below proves that a failing load
	// writes size.
	int size = -1;
	unsigned char *data = Resource::load(ptrs.data(), size);
	if(data == nullptr) {
		EXPECT_EQ(size, 0);
		return "<null>";
	}
	// The explicit length keeps zero bytes, which the input of 5000 zeros depends on.
	std::string ret((char*)data, size);
	Memory::deallocate(data);
	return ret;
}

// zlib reads size as the room in the buffer and overwrites it with the bytes used. Comparing this
// with a saved resource holds only while Resource::save compresses with the same settings.
size_t compressedSize(const std::string &data) {
	uLongf size = compressBound(data.size());
	std::string out(size, '\0');
	compress((Bytef*)&out[0], &size, (const Bytef*)data.data(), data.size());
	return size;
}

} // namespace

TEST(Resource, SaveWritesAnArrayThatLoadReadsBack) {
	std::vector<std::string> inputs = {"", "a", pattern(1000, 1), pattern(100000, 2), std::string(5000, '\0')};
	for(const std::string &data : inputs) {
		SCOPED_TRACE(data.size());
		std::string text = save("icon.tga", data);
		// rfind from position 0 can match only at the start, so this is a prefix test; the dot of
		// the name has to become an underscore.
		EXPECT_EQ(text.rfind("static const char *icon_tga[] = { \"", 0), 0u);
		EXPECT_EQ(text.substr(text.size() - 3), "};\n");
		std::vector<std::string> l = lines(text);
		// Even empty data compresses to a few bytes, so a data line follows the size line.
		ASSERT_GE(l.size(), 2u);
		EXPECT_EQ(l[0], std::to_string(compressedSize(data)) + " " + std::to_string(data.size()));
		for(size_t i = 1; i < l.size(); i++) {
			// Four characters carry three bytes, so a full line of 160 holds 120 compressed bytes.
			// 130 bytes would give 44 groups, or 176 characters: one line of 160 and one of 16.
			EXPECT_LE(l[i].size(), 160u);
			if(i + 1 < l.size()) {
				EXPECT_EQ(l[i].size(), 160u);
			}
			EXPECT_EQ(l[i].size() % 4, 0u);
		}
		EXPECT_EQ(load(l), data);
	}
}

TEST(Resource, WholeGroupsNeedNoPadding) {
	// find an input whose compressed size is 120 bytes: one line of 160 characters
	std::string data;
	for(int n = 1; n < 400 && data.empty(); n++) {
		std::string candidate = pattern(n, 7);
		if(compressedSize(candidate) == 120) data = candidate;
	}
	ASSERT_FALSE(data.empty());
	std::vector<std::string> l = lines(save("x", data));
	// The size line and one full line, with no empty line after it.
	ASSERT_EQ(l.size(), 2u);
	EXPECT_EQ(l[1].size(), 160u);
	EXPECT_EQ(l[1].find('='), std::string::npos);
	EXPECT_EQ(load(l), data);
}

TEST(Resource, BadResourcesFailWithTheirMessage) {
	LogCapture log;
	std::string data = pattern(3000, 3);
	std::vector<std::string> good = lines(save("r", data));
	size_t packed = compressedSize(data);
	
	int size = 5;
	EXPECT_EQ(Resource::load(nullptr, size), nullptr);
	EXPECT_EQ(size, 0);
	EXPECT_EQ(log.count("Resource::load(): resource is NULL"), 1);
	
	struct Case {
		const char *what;
		std::vector<std::string> lines;
		const char *message;
	};
	std::vector<std::string> wrong_size = good;
	wrong_size[0] = std::to_string(packed) + " " + std::to_string(data.size() + 1);
	std::vector<std::string> damaged = good;
	// The replacement is still a letter of the encoding and the length is unchanged, so the damage
	// has to be caught when uncompressing.
	damaged[1][10] = (damaged[1][10] == 'A') ? 'B' : 'A';
	std::vector<std::string> huge = good;
	huge[0] = std::to_string(packed) + " 2147483647";
	std::vector<std::string> negative = good;
	negative[0] = "-5 10";
	std::vector<std::string> with_empty = good;
	with_empty.insert(with_empty.begin() + 1, "");
	const std::vector<Case> cases = {
		{"one number", {std::to_string(packed)}, "Resource::load(): can't get resource size"},
		{"no numbers", {"size", "AAAA"}, "Resource::load(): can't get resource size"},
		{"wrong uncompressed size", wrong_size, "Resource::load(): can't uncompress resource"},
		{"damaged text", damaged, "Resource::load(): can't uncompress resource"},
		{"huge uncompressed size", huge, "Resource::load(): can't uncompress resource"},
		{"negative compressed size", negative, "Resource::load(): can't uncompress resource"},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Cleared for each case, so that the count of 1 below covers this load alone.
		log.clear();
		EXPECT_EQ(load(c.lines), "<null>");
		EXPECT_EQ(log.count(c.message), 1) << log.all();
	}
	// an empty line is skipped
	log.clear();
	EXPECT_EQ(load(with_empty), data);
	EXPECT_EQ(log.errors(), 0);
}
