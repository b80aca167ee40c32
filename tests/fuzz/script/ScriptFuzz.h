// Pieces of the script targets: what may loop for ever is not run (a
// script may loop by design; a fuzzer would take it for a hang), and the
// checksum that closes a saved state can be made to fit a mutated one.

#ifndef VELMORA_TESTS_FUZZ_SCRIPT_H
#define VELMORA_TESTS_FUZZ_SCRIPT_H

#include <string>

#include "base/Buffer.h"
#include "base/CRC32.h"
#include "script/Bytecode.h"
#include "script/Interpreter.h"

namespace fuzz {

// a loop statement, or a goto, anywhere in a preprocessed text
inline int hasLoopWords(const char *text) {
	static const char *const words[] = { "while", "for", "forloop", "foreach", "foreachkey", "do", "goto" };
	const char *s = text;
	while(*s) {
		if(!(*s == '_' || (*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z'))) {
			s++;
			continue;
		}
		const char *begin = s;
		while(*s == '_' || (*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z') || (*s >= '0' && *s <= '9')) s++;
		std::string word(begin, (size_t)(s - begin));
		for(const char *w : words) if(word == w) return 1;
	}
	return 0;
}

// a backward jump, a loop instruction or a goto in a verified program
inline int hasLoops(const Interpreter &interpreter) {
	int size = interpreter.get_code_size();
	for(int address = 0; address < size;) {
		int opcode = interpreter.get_code(address);
		int count = bytecodeSize(opcode);
		if(count < 0) return 1;
		switch(opcode) {
			case OP_JMP: case OP_JZ: case OP_JNZ: case OP_JEQ: case OP_JNE:
			case OP_JLE: case OP_JGE: case OP_JLT: case OP_JGT: case OP_GOTO:
				if(address + 1 < size && interpreter.get_code(address + 1) <= address) return 1;
				break;
			case OP_GOTOD: case OP_SWITCH: case OP_FORLC: case OP_FORLS:
			case OP_FOREI: case OP_FORES: case OP_FOREKI: case OP_FOREKS:
				return 1;
		}
		address += count + 1;
	}
	return 0;
}

// the input: one byte whose low bit asks for the closing checksum to be
// made to fit, then the state
inline std::string state(const uint8_t *data, size_t size) {
	if(size == 0) return std::string();
	std::string ret((const char*)data + 1, size - 1);
	if((data[0] & 1) && ret.size() >= 4) {
		CRC32 crc;
		crc.begin();
		crc.update(ret.data(), (int)ret.size() - 4);
		crc.end();
		unsigned int value = crc.get();
		memcpy(&ret[ret.size() - 4], &value, 4);
	}
	return ret;
}

inline void fill(Buffer &buffer, const std::string &bytes) {
	if(bytes.size()) buffer.write(bytes.data(), 1, (unsigned int)bytes.size());
	buffer.seekSet(0);
}

inline std::string bytes(const Buffer &buffer) {
	return std::string((const char*)buffer.getData(), (size_t)buffer.getSize());
}

} // namespace fuzz

#endif /* VELMORA_TESTS_FUZZ_SCRIPT_H */
