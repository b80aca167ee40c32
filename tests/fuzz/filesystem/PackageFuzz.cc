// libFuzzer target of the package readers, chosen at build time by the file
// name extension (VELMORA_FUZZ_EXTENSION): the input is mounted as the one
// package of a data directory, then every member listed is opened and read
// to its end.

#include <sys/stat.h>

#include "FuzzFiles.h"
#include "filesystem/FileInterface.h"
#include "filesystem/FileSystem.h"

#ifndef VELMORA_FUZZ_EXTENSION
	#error "VELMORA_FUZZ_EXTENSION names the package kind, for example \".zip\""
#endif

static std::string dir;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	// the file system scans "data/" under the working directory
	dir = fuzz::path("packages");
	mkdir(dir.c_str(), 0755);
	mkdir((dir + "/data").c_str(), 0755);
	if(chdir(dir.c_str()) != 0) abort();
	atexit([]() {
		unlink((dir + "/data/package" VELMORA_FUZZ_EXTENSION).c_str());
		rmdir((dir + "/data").c_str());
		rmdir(dir.c_str());
	});
	return 0;
}

static void read_member(FileSystem &fs, const char *name) {
	FileInterface *file = fs.getFile(name, "rb");
	if(file == nullptr) return;
	int size = file->getSize();
	unsigned char buffer[4096];
	int total = 0;
	for(;;) {
		int n = file->read(buffer, 1, sizeof(buffer));
		if(n <= 0) break;
		total += n;
	}
	// a member gives the bytes its size promises, no more
	if(size >= 0 && total > size) abort();
	file->seekSet(0);
	if(size > 0) file->getc();
	delete file;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz::write(dir + "/data/package" VELMORA_FUZZ_EXTENSION, data, size);
	FileSystem fs;
	fs.init(nullptr);
	for(int i = 0; i < fs.getNumVlmPackages(); i++) {
		for(int j = 0; j < fs.getNumVlmPackageFiles(i); j++) read_member(fs, fs.getVlmPackageFileName(i, j));
	}
	for(int i = 0; i < fs.getNumZipPackages(); i++) {
		for(int j = 0; j < fs.getNumZipPackageFiles(i); j++) read_member(fs, fs.getZipPackageFileName(i, j));
	}
	return 0;
}
