// libFuzzer target of the program store's reader: the input is a store
// file, of today's form or an older one. Lookups must fail cleanly on any
// damage; an entry added to any store must come back as it was written.

#include "FuzzFiles.h"
#include "base/CRC32.h"
#include "base/Memory.h"
#include "render/null/NULLShader.h"

namespace {

class StoreShader : public NULLShader {
	public:
		using Shader::save_cache;
		using Shader::load_cache;
};

std::string store;

uint32_t u32(const uint8_t *p) {
	return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// whether the input may already hold an entry under the key: a damaged one
// would then answer before the added one. An entry of either form names its
// key by the CRC-32 and the length side by side.
int may_hold(const uint8_t *data, size_t size, const char *key) {
	uint32_t length = (uint32_t)strlen(key);
	uint32_t crc = CRC32::calculate(key, (int)length);
	for(size_t i = 0; i + 8 <= size; i++) {
		if(u32(data + i) == crc && u32(data + i + 4) == length) return 1;
	}
	return 0;
}

// 1 when the key has an entry; its bytes in out
int lookup(const char *key, std::string &out) {
	int size = 0;
	unsigned char *data = StoreShader::load_cache(key, size);
	if(data == nullptr) return 0;
	if(size < 0) abort();
	out.assign((const char*)data, (size_t)size);
	Memory::deallocate(data);
	return 1;
}

}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	store = fuzz::path("programs.cache");
	atexit([]() { unlink(store.c_str()); });
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz::write(store, data, size);
	StoreShader::setCache(store.c_str());
	std::string out;
	static const char *keys[] = { "", "a", "k", "mesh,VERTEX,USE_SHADOW" };
	for(const char *key : keys) lookup(key, out);
	
	const char *key = "fuzz-store-key-not-in-the-seeds";
	const std::string added = "compiled program";
	int before = lookup(key, out) || may_hold(data, size, key);
	if(StoreShader::save_cache(key, (const unsigned char*)added.data(), (int)added.size()) && before == 0) {
		if(lookup(key, out) == 0 || out != added) fuzz::difference("added entry", added, out);
	}
	StoreShader::setCache(nullptr);
	return 0;
}
