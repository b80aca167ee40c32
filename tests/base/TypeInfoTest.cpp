// TypeInfo: identity by the type record's name text.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeinfo>

#include "base/TypeInfo.h"

namespace {
struct Alpha { };
struct Beta { };
struct Gamma : public Alpha { };

struct TypeInfoLess {
	bool operator()(const TypeInfo &a,const TypeInfo &b) const { return a < b; }
};

// A second record of a type with its own copy of the name, as the host
// program and the shared library each hold one for a class they share.
struct OtherRecord : public std::type_info {
	explicit OtherRecord(const char *name) : std::type_info(name) { }
};
} // namespace

TEST(TypeInfoTest, SameTypeIsEqualAndNotOrdered) {
	TypeInfo a(typeid(Alpha*));
	TypeInfo b(typeid(Alpha*));
	TypeInfo copy = a;
	EXPECT_TRUE(a == b);
	EXPECT_FALSE(a != b);
	EXPECT_FALSE(a < b);
	EXPECT_FALSE(b < a);
	EXPECT_TRUE(copy == a);
	EXPECT_EQ(a.get(),&typeid(Alpha*));
}

TEST(TypeInfoTest, NullRecordEqualsNothing) {
	TypeInfo none;
	TypeInfo none2((const std::type_info*)nullptr);
	TypeInfo alpha(typeid(Alpha*));
	EXPECT_FALSE(none == none);
	EXPECT_TRUE(none != none);
	EXPECT_FALSE(none == none2);
	EXPECT_FALSE(none == alpha);
	EXPECT_FALSE(alpha == none);
	EXPECT_TRUE(alpha != none);
	// a null record sorts before every present one, so < stays a strict order
	EXPECT_TRUE(none < alpha);
	EXPECT_FALSE(alpha < none);
	EXPECT_FALSE(none < none);
	EXPECT_FALSE(none < none2);
	EXPECT_EQ(none.name(),nullptr);
}

TEST(TypeInfoTest, DifferentTypesHaveAStrictOrder) {
	const TypeInfo types[] = {
		TypeInfo(typeid(Alpha*)),
		TypeInfo(typeid(const Alpha*)),
		TypeInfo(typeid(Beta*)),
		TypeInfo(typeid(Gamma*)),
		TypeInfo(typeid(int)),
	};
	const int n = sizeof(types) / sizeof(types[0]);
	for(int i = 0; i < n; i++) {
		for(int j = 0; j < n; j++) {
			if(i == j) continue;
			EXPECT_TRUE(types[i] != types[j]) << i << " " << j;
			// exactly one is below the other, and asking again gives the same answer
			EXPECT_NE(types[i] < types[j],types[j] < types[i]) << i << " " << j;
			EXPECT_EQ(types[i] < types[j],types[i] < types[j]);
		}
	}
	
	// usable as an ordered key: each type finds its own entry
	std::map<TypeInfo,int,TypeInfoLess> map;
	for(int i = 0; i < n; i++) map[types[i]] = i;
	ASSERT_EQ(map.size(),(size_t)n);
	for(int i = 0; i < n; i++) EXPECT_EQ(map[types[i]],i);
	EXPECT_EQ(map.count(TypeInfo(typeid(Beta*))),1u);
}

TEST(TypeInfoTest, RecordsOfOneTypeFromTwoModulesAreEqual) {
	std::string copy = typeid(Alpha*).name();
	OtherRecord other(copy.c_str());
	TypeInfo here(typeid(Alpha*));
	TypeInfo there(other);
	ASSERT_NE(here.name(),there.name());
	EXPECT_TRUE(here == there);
	EXPECT_TRUE(there == here);
	EXPECT_FALSE(here != there);
	EXPECT_FALSE(here < there);
	EXPECT_FALSE(there < here);
	
	// a map keyed by one record finds the other
	std::map<TypeInfo,int,TypeInfoLess> map;
	map[here] = 7;
	map[TypeInfo(typeid(Beta*))] = 8;
	ASSERT_EQ(map.count(there),1u);
	EXPECT_EQ(map[there],7);
	EXPECT_EQ(map.size(),2u);
	
	// another name stays another type
	std::string beta = typeid(Beta*).name();
	OtherRecord other_beta(beta.c_str());
	EXPECT_FALSE(TypeInfo(other_beta) == here);
	EXPECT_TRUE(TypeInfo(other_beta) == TypeInfo(typeid(Beta*)));
}
