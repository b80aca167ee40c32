/* FileSystem: data directory scan, names, packages and the console commands.
 *
 * Sections:
 *   construction  - init, clear, destructor, the lock
 *   scan          - load_dir, load_file, mounting vlm and zip packages
 *   names         - get_name, is_file, the base-name indexes, isSafeName
 *   opening       - getFile (write and read branches), package members
 *   queries       - getMTime, getFileName, getFilePath, package lists
 *   console       - filesystem_info, filesystem_list, filesystem_reload
 * The background loader lives in FileSystemLoader.cpp.
 */

#include <string.h>
#include <zlib.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "base/Dir.h"
#include "math/Sort.h"
#include "engine/Engine.h"
#include "engine/EngineThreads.h"
#include "engine/Console.h"
#include "engine/App.h"
#include "filesystem/Archiver.h"
#include "filesystem/FileStdio.h"
#include "filesystem/FileMemory.h"
#include "filesystem/FileMap.h"
#include "filesystem/ZipDirectory.h"
#include "filesystem/FileSystem.h"

enum {
	// deflate never packs more than about 1032 bytes into one
	ZIP_MAX_RATIO = 1100,
	// the traditional zip encryption header
	ZIP_CRYPT_HEADER = 12,
	// a member's packed bytes are read and unpacked in portions of this size
	ZIP_PORTION = 65536,
};

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
FileSystem::FileSystem() : icase(0), commands_console(nullptr), inflate_stream(nullptr), locked_threads(nullptr) {
	
}

/*
 */
void FileSystem::remove_commands() {
	// only from the console that still exists and holds our commands
	if(commands_console == nullptr || commands_console != engine.console) {
		commands_console = nullptr;
		return;
	}
	commands_console->removeCommand("filesystem_info");
	commands_console->removeCommand("filesystem_list");
	commands_console->removeCommand("filesystem_reload");
	commands_console->removeCommand("filesystem_thread");
	commands_console = nullptr;
}

FileSystem::~FileSystem() {
	shutdown();
	remove_commands();
	clear();
	if(inflate_stream) {
		inflateEnd((z_stream*)inflate_stream);
		Memory::deallocate(inflate_stream);
	}
	for(int i = 0; i < key.size(); i++) key[i] = 0;
}

/*
 */
void FileSystem::lock() const {
	// the engine's lock when the engine threads exist, else our own
	EngineThreads *threads = engine.threads;
	if(threads) threads->lockFileSystem();
	else mutex.lock();
	locked_threads = threads;
}

void FileSystem::unlock() const {
	EngineThreads *threads = locked_threads;
	locked_threads = nullptr;
	if(threads) threads->unlockFileSystem();
	else mutex.unlock();
}

/*
 */
int FileSystem::init(const char *k) {
	key = (k) ? k : "";
	
	String app_path = engine.engine ? engine.engine->getAppPath() : String("./");
	data_path = engine.engine ? engine.engine->getDataPath() : String("data/");
	icase = data_icase.get();
	data_relative_path = String::relname(app_path.get(),data_path.get());
	
	Console *console = engine.console;
	remove_commands();
	if(console) {
		// a command left by an earlier file system would call a dead object
		static const char *const names[] = { "filesystem_info", "filesystem_list", "filesystem_reload", "filesystem_thread" };
		for(int i = 0; i < 4; i++) if(console->isCommand(names[i])) console->removeCommand(names[i]);
		commands_console = console;
		console->addCommand("filesystem_info","print filesystem information",new ConsoleCommand_<FileSystem>(this,&FileSystem::console_info));
		console->addCommand("filesystem_list","print filesystem files",new ConsoleCommand_<FileSystem>(this,&FileSystem::console_list));
		console->addCommand("filesystem_reload","reload filesystem files",new ConsoleCommand_<FileSystem>(this,&FileSystem::console_reload));
		console->addCommand("filesystem_thread","print filesystem threads",new ConsoleCommand_<FileSystem>(this,&FileSystem::console_thread));
	}
	
	return load_dir(data_path.get());
}

/*
 */
void FileSystem::clear() {
	files.clear();
	file_index.clear();
	for(int i = 0; i < vlm_packages.size(); i++) {
		delete vlm_packages[i]->archiver;
		delete vlm_packages[i];
	}
	vlm_packages.clear();
	vlm_index.clear();
	for(int i = 0; i < zip_packages.size(); i++) {
		delete zip_packages[i]->zip;
		delete zip_packages[i];
	}
	zip_packages.clear();
	zip_index.clear();
}

/******************************************************************************\
*
* Scan
*
\******************************************************************************/

/*
 */
static const char *filesystem_strip_app_path(const char *path) {
	if(engine.engine == nullptr) return path;
	const String &app_path = engine.engine->getAppPath();
	if(app_path.size() && strncmp(path,app_path.get(),app_path.size()) == 0) return path + app_path.size();
	return path;
}

int FileSystem::load_dir(const char *path) {
	scanned_dirs.clear();
	int ret = scan_dir(path);
	scanned_dirs.clear();
	return ret;
}

int FileSystem::scan_dir(const char *path) {
	if(strstr(path,".svn")) return 1;
	
	DirNode node;
	if(Dir::getNode(path,node.device,node.inode)) {
		if(scanned_dirs.find(node) != scanned_dirs.end()) return 1;
		scanned_dirs.append(node);
	}
	
	Dir dir;
	if(dir.open(path) == 0) {
		Log::error("FileSystem::load_dir(): can't open \"%s\" directory\n",path);
		return 0;
	}
	
	Vector<String> names;
	for(int i = 0; i < dir.getNumDirs(); i++) names.append(String(dir.getDirName(i)));
	quickSort(names.begin(),names.end());
	for(int i = 0; i < names.size(); i++) scan_dir(filesystem_strip_app_path(names[i].get()));
	
	names.clear();
	for(int i = 0; i < dir.getNumFiles(); i++) names.append(String(dir.getFileName(i)));
	quickSort(names.begin(),names.end());
	for(int i = 0; i < names.size(); i++) load_file(filesystem_strip_app_path(names[i].get()));
	
	dir.close();
	return 1;
}

/*
 */
int FileSystem::load_file(const char *path) {
	const char *dot = strrchr(path,'.');
	StringStack extension = String::lower(dot ? dot + 1 : "");
	
	if(extension == "vlm") return load_vlm(path,extension.get());
	if(extension == "zip" || extension == "pak") return load_zip(path,extension.get());
	
	StringStack name;
	if(data_path.size() && strncmp(path,data_path.get(),data_path.size()) == 0) {
		name = data_relative_path;
		name += path + data_path.size();
	} else {
		name = path;
	}
	add_data_file(get_name(name.get()).get());
	return 1;
}

/*
 */
static void filesystem_set_package_path(String &directory,String &path,const char *name,int icase) {
	path = name;
	const char *slash = strrchr(name,'/');
	directory.clear();
	if(slash) directory.append(name,(int)(slash - name) + 1);
	if(icase) directory.lower();
}

int FileSystem::load_vlm(const char *path,const char *extension) {
	VlmPackage *package = new VlmPackage();
	filesystem_set_package_path(package->directory,package->path,path,icase);
	package->archiver = new Archiver(key.get());
	if(package->archiver->load(path) == 0) {
		Log::error("FileSystem::load_file(): can't open \"%s\" vlm file\n",path);
		delete package->archiver;
		delete package;
		return 0;
	}
	int number = vlm_packages.size();
	vlm_packages.append(package);
	StringStack full;
	int num_files = package->archiver->getNumFiles();
	for(int i = 0; i < num_files; i++) {
		const char *member = package->archiver->getFileName(i);
		if(isSafeName(member) == 0) {
			Log::warning("FileSystem::load_file(): unsafe \"%s\" file name in \"%s\" vlm file\n",member,path);
			continue;
		}
		package->names.append(String(get_name(member).get()));
		package->numbers.append(i);
		const String &name = package->names[package->names.size() - 1];
		full = package->directory;
		full += name;
		add_index(vlm_index,full.get(),number,package->names.size() - 1);
	}
	return 1;
}

/* The package's central directory is read from the mapped file; a member
 * opens from its recorded entry without a walk.
 */
int FileSystem::load_zip(const char *path,const char *extension) {
	ZipDirectory *zip = new ZipDirectory();
	if(zip->open(path) == 0) {
		delete zip;
		Log::error("FileSystem::load_file(): can't open \"%s\" %s file\n",path,extension);
		return 0;
	}
	ZipPackage *package = new ZipPackage();
	filesystem_set_package_path(package->directory,package->path,path,icase);
	package->zip = zip;
	
	int number = zip_packages.size();
	zip_packages.append(package);
	
	StringStack full;
	for(int i = 0; i < zip->getNumEntries(); i++) {
		const ZipDirectory::Entry &entry = zip->getEntry(i);
		const char *name = entry.name.get();
		// a NUL inside the stored name would make it another name
		if(strlen(name) != (size_t)entry.name.size() || isSafeName(name) == 0) {
			Log::warning("FileSystem::load_file(): unsafe \"%s\" file name in \"%s\" %s file\n",name,path,extension);
			continue;
		}
		package->names.append(String(get_name(name).get()));
		package->entries.append(i);
		full = package->directory;
		full += package->names[package->names.size() - 1];
		add_index(zip_index,full.get(),number,package->names.size() - 1);
	}
	return 1;
}

/******************************************************************************\
*
* Names
*
\******************************************************************************/

/*
 */
StringStack FileSystem::get_name(const char *name) const {
	StringStack ret(name ? name : "");
	// an absolute path (the save path in the user's home, a file the user
	// chose) names no data file: it keeps its case
	if(icase && ret.get()[0] != '/') ret.lower();
	return ret;
}

/*
 */
int FileSystem::is_file(const char *file,const char *name) {
	size_t file_length = strlen(file);
	size_t name_length = strlen(name);
	if(file_length < name_length) return 0;
	if(memcmp(file + file_length - name_length,name,name_length) != 0) return 0;
	if(strchr(name,'/')) return 1;
	const char *base = strrchr(file,'/');
	base = (base) ? base + 1 : file;
	return (strcmp(base,name) == 0);
}

const char *FileSystem::get_base_name(const char *name) {
	const char *slash = strrchr(name,'/');
	return (slash) ? slash + 1 : name;
}

/*
 */
void FileSystem::add_index(FileIndex &index,const char *file,int package,int member) {
	FileRef ref;
	ref.package = package;
	ref.member = member;
	const char *base = get_base_name(file);
	FileIndex::Iterator it = index.find(base);
	if(it == index.end()) {
		index.append(String(base),Vector<FileRef>());
		it = index.find(base);
	}
	it->data.append(ref);
}

void FileSystem::add_data_file(const char *name) {
	files.append(String(name));
	add_index(file_index,name,files.size() - 1,0);
}

int FileSystem::find_data_file(const char *name) const {
	FileIndex::Iterator it = file_index.find(get_base_name(name));
	if(it == file_index.end()) return -1;
	const Vector<FileRef> &refs = it->data;
	for(int i = 0; i < refs.size(); i++) {
		if(is_file(files[refs[i].package].get(),name)) return refs[i].package;
	}
	return -1;
}

/*
 */
String FileSystem::get_read_path(const char *name,const String &recorded) const {
	StringStack relative = data_relative_path;
	relative += name;
	const char *paths[2] = { name, relative.get() };
	for(int i = 0; i < 2; i++) {
		FileInterface *file = FileMap::create(paths[i]);
		if(file == nullptr) continue;
		delete file;
		return String(paths[i]);
	}
	return recorded;
}

/* Member names come from outside: a name that is absolute (a leading '/' or
 * '\\', a drive such as "C:" or "C:/") or climbs out with ".." would leave
 * the data directory once written out. Any other ':' is part of a name, as
 * it is for the file systems the engine runs on.
 */
int FileSystem::isSafeName(const char *name) {
	if(name == nullptr || name[0] == '\0') return 0;
	if(name[0] == '/' || name[0] == '\\') return 0;
	int letter = ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z');
	if(letter && name[1] == ':' && (name[2] == '\0' || name[2] == '/' || name[2] == '\\')) return 0;
	const char *s = name;
	while(*s) {
		const char *e = s;
		while(*e && *e != '/' && *e != '\\') e++;
		if(e - s == 2 && s[0] == '.' && s[1] == '.') return 0;
		s = (*e) ? e + 1 : e;
	}
	return 1;
}

/******************************************************************************\
*
* Opening
*
\******************************************************************************/

/* The places a written name goes, in the order they are tried: a data file
 * of that name, the name beside the application, in the data directory, and
 * the name as a path. Each record is the name to index once a file was made
 * there (empty for none).
 */
void FileSystem::getWritePaths(const char *n,Vector<String> &paths,Vector<String> &records) {
	if(n == nullptr) return;
	StringStack name = get_name(n);
	if(name.size() == 0) return;
	// the file a read open of the name takes goes first: the name as a path,
	// then the data-relative path, before the first scanned match, which may
	// be a copy in another data folder
	StringStack relative = data_relative_path;
	relative += name;
	if(Dir::isFile(name.get())) {
		paths.append(String(name.get()));
		records.append(String());
	} else if(Dir::isFile(relative.get())) {
		paths.append(String(relative.get()));
		records.append(String(relative.get()));
	}
	FileIndex::Iterator it = file_index.find(get_base_name(name.get()));
	if(it != file_index.end()) {
		const Vector<FileRef> &refs = it->data;
		for(int i = 0; i < refs.size(); i++) {
			const char *file = files[refs[i].package].get();
			if(is_file(file,name.get()) == 0) continue;
			paths.append(String(file));
			records.append(String());
		}
	}
	if(engine.engine) {
		String path = engine.engine->getAppPath();
		path += name.get();
		paths.append(path);
		records.append(String(name.get()));
	}
	String path = data_path.get();
	path += name.get();
	paths.append(path);
	records.append(path);
	paths.append(String(name.get()));
	records.append(String());
}

void FileSystem::addWrittenFile(const char *record) {
	if(record && record[0] && find_data_file(record) < 0) add_data_file(record);
}

/*
 */
FileInterface *FileSystem::getFile(const char *n,const char *mode) {
	if(n == nullptr || mode == nullptr) return nullptr;
	StringStack name = get_name(n);
	if(name.size() == 0) return nullptr;
	
	// appending writes too
	if(strchr(mode,'w') || strchr(mode,'+') || strchr(mode,'a')) {
		Vector<String> paths,records;
		getWritePaths(name.get(),paths,records);
		for(int i = 0; i < paths.size(); i++) {
			FileStdio *ret = FileStdio::create(paths[i].get(),mode);
			if(ret == nullptr) continue;
			addWrittenFile(records[i].get());
			return ret;
		}
		return nullptr;
	}
	
	// a file the background loader has finished
	lock();
	Map<String,FileThread>::Iterator it = cache.find(name);
	if(it != cache.end()) {
		FileThread &thread = it->data;
		FileMemory *ret = new FileMemory(name.get(),thread.data,thread.size,1);
		thread.data = nullptr;
		cache.remove(it);
		unlock();
		return ret;
	}
	unlock();
	
	FileInterface *ret = FileMap::create(name.get());
	if(ret) return ret;
	
	StringStack path = data_relative_path;
	path += name;
	ret = FileMap::create(path.get());
	if(ret) return ret;
	
	FileIndex::Iterator file_it = file_index.find(get_base_name(name.get()));
	if(file_it != file_index.end()) {
		const Vector<FileRef> &refs = file_it->data;
		for(int i = 0; i < refs.size(); i++) {
			const char *file = files[refs[i].package].get();
			if(is_file(file,name.get()) == 0) continue;
			ret = FileMap::create(file);
			if(ret == nullptr) ret = FileStdio::create(file,"rb");
			if(ret) return ret;
			Log::error("FileSystem::getFile(): can't open \"%s\" file\n",file);
		}
	}
	
	StringStack full;
	FileIndex::Iterator vlm_it = vlm_index.find(get_base_name(name.get()));
	if(vlm_it != vlm_index.end()) {
		const Vector<FileRef> &refs = vlm_it->data;
		for(int i = 0; i < refs.size(); i++) {
			const VlmPackage *package = vlm_packages[refs[i].package];
			full = package->directory;
			full += package->names[refs[i].member];
			if(is_file(full.get(),name.get())) return get_vlm_file(refs[i].package,refs[i].member,name.get());
		}
	}
	
	FileIndex::Iterator zip_it = zip_index.find(get_base_name(name.get()));
	if(zip_it != zip_index.end()) {
		const Vector<FileRef> &refs = zip_it->data;
		for(int i = 0; i < refs.size(); i++) {
			const ZipPackage *package = zip_packages[refs[i].package];
			full = package->directory;
			full += package->names[refs[i].member];
			if(is_file(full.get(),name.get())) return get_zip_file(refs[i].package,refs[i].member,name.get());
		}
	}
	
	return nullptr;
}

/*
 */
FileInterface *FileSystem::get_vlm_file(int number,int member,const char *name) {
	VlmPackage *package = vlm_packages[number];
	Archiver *archiver = package->archiver;
	// the recorded name may be lower-cased: select by the stored one
	lock();
	const char *stored = archiver->getFileName(package->numbers[member]);
	if(archiver->selectFile(stored) == 0) {
		unlock();
		Log::error("FileSystem::getFile(): can't select \"%s\" file in \"%s\" vlm archive\n",package->names[member].get(),package->path.get());
		return nullptr;
	}
	int size = 0;
	int packed = 0;
	unsigned char *data = archiver->readFile(size,&packed);
	unlock();
	if(data == nullptr) {
		Log::error("FileSystem::getFile(): can't read \"%s\" file in \"%s\" vlm archive\n",package->names[member].get(),package->path.get());
		return nullptr;
	}
	FileMemory *ret = new FileMemory(name,data,size,1);
	ret->setDiskSize(packed);
	return ret;
}

/* Traditional zip encryption: the three keys run over the plain bytes,
 * decoded here from the member's raw bytes.
 */
struct ZipCrypt {
	unsigned int keys[3];
	const z_crc_t *table;
	
	void init(const char *password) {
		table = get_crc_table();
		keys[0] = 0x12345678u;
		keys[1] = 0x23456789u;
		keys[2] = 0x34567890u;
		for(const char *s = password; *s; s++) update((unsigned char)*s);
	}
	void update(unsigned char c) {
		keys[0] = (unsigned int)table[(keys[0] ^ c) & 0xff] ^ (keys[0] >> 8);
		keys[1] = (keys[1] + (keys[0] & 0xff)) * 134775813u + 1u;
		keys[2] = (unsigned int)table[(keys[2] ^ (keys[1] >> 24)) & 0xff] ^ (keys[2] >> 8);
	}
	unsigned char decode(unsigned char c) {
		unsigned int temp = (keys[2] & 0xffff) | 2;
		c ^= (unsigned char)((temp * (temp ^ 1)) >> 8);
		update(c);
		return c;
	}
};

/* Reads a member's packed bytes from the package in portions, decrypts them
 * when a password is given, and inflates or copies them into size bytes at
 * dest: 1 when exactly size bytes came out; 0 when the bytes cannot be read
 * (the package may have been made shorter since it was mounted) or do not
 * unpack; -1 when the password does not fit.
 */
static int filesystem_unpack(ZipDirectory *zip,const ZipDirectory::Entry &info,unsigned long long offset,unsigned long long packed,const char *password,z_stream *stream,unsigned char *dest,unsigned long long size) {
	ZipCrypt crypt = ZipCrypt();
	if(password) {
		unsigned char header[ZIP_CRYPT_HEADER];
		if(packed < ZIP_CRYPT_HEADER || zip->read(offset,header,ZIP_CRYPT_HEADER) == 0) return 0;
		crypt.init(password);
		for(int i = 0; i < ZIP_CRYPT_HEADER; i++) header[i] = crypt.decode(header[i]);
		// the header's last byte repeats the CRC's (or the time's) high byte: a wrong key shows here
		unsigned char check = (info.flag & 8) ? (unsigned char)((info.time >> 8) & 0xff) : (unsigned char)(info.crc >> 24);
		if(header[ZIP_CRYPT_HEADER - 1] != check) return -1;
		offset += ZIP_CRYPT_HEADER;
		packed -= ZIP_CRYPT_HEADER;
	}
	
	if(info.method == 0) {
		if(packed != size || zip->read(offset,dest,size) == 0) return 0;
		if(password) for(unsigned long long i = 0; i < size; i++) dest[i] = crypt.decode(dest[i]);
		return 1;
	}
	if(info.method != Z_DEFLATED || packed > 0xffffffffULL || stream == nullptr) return 0;
	if(inflateReset(stream) != Z_OK) return 0;
	// one spare byte tells a member that is too long from an exact one
	stream->next_out = dest;
	stream->avail_out = (uInt)(size + 1);
	unsigned int portion_size = (packed < ZIP_PORTION) ? (unsigned int)packed : (unsigned int)ZIP_PORTION;
	unsigned char *portion = (unsigned char*)Memory::allocate(portion_size ? portion_size : 1);
	int ret = Z_OK;
	for(unsigned long long done = 0; done < packed && ret == Z_OK; ) {
		unsigned int length = (packed - done < portion_size) ? (unsigned int)(packed - done) : portion_size;
		if(zip->read(offset + done,portion,length) == 0) {
			ret = Z_DATA_ERROR;
			break;
		}
		if(password) for(unsigned int i = 0; i < length; i++) portion[i] = crypt.decode(portion[i]);
		done += length;
		stream->next_in = portion;
		stream->avail_in = length;
		ret = inflate(stream,Z_NO_FLUSH);
		// input left over with the output full: the member is too long
		if(ret == Z_OK && stream->avail_in != 0) ret = Z_DATA_ERROR;
	}
	Memory::deallocate(portion);
	return (ret == Z_STREAM_END && stream->total_out == size);
}

/* A member's bytes are read from the package and unpacked here, with one
 * inflate state that lives as long as the file system.
 */
FileInterface *FileSystem::get_zip_file(int number,int member,const char *name) {
	ZipPackage *package = zip_packages[number];
	ZipDirectory *zip = package->zip;
	const ZipDirectory::Entry &info = zip->getEntry(package->entries[member]);
	const char *member_name = package->names[member].get();
	const char *path = package->path.get();
	
	lock();
	// sizes are bounded by the package and by what deflate can produce before anything is allocated
	unsigned long long size = info.uncompressed;
	unsigned long long packed = info.compressed;
	if(size > 0x7ffffffeULL || packed > zip->getSize() || size > packed * ZIP_MAX_RATIO + 64) {
		unlock();
		Log::error("FileSystem::getFile(): bad size of \"%s\" file in \"%s\" zip archive\n",member_name,path);
		return nullptr;
	}
	
	int encrypted = (info.flag & 1);
	unsigned long long offset = 0;
	if((encrypted && (key.size() == 0 || packed < ZIP_CRYPT_HEADER)) || zip->getDataOffset(package->entries[member],offset) == 0) {
		unlock();
		Log::error("FileSystem::getFile(): can't open \"%s\" file in \"%s\" zip archive\n",member_name,path);
		return nullptr;
	}
	
	const char *error = nullptr;
	unsigned char *data = nullptr;
	if(offset > zip->getSize() || packed > zip->getSize() - offset) {
		error = "FileSystem::getFile(): can't read \"%s\" file in \"%s\" zip archive\n";
	} else {
		data = (unsigned char*)Memory::allocate((unsigned int)size + 1);
		if(inflate_stream == nullptr && info.method == Z_DEFLATED) {
			z_stream *z = (z_stream*)Memory::allocate(sizeof(z_stream));
			memset(z,0,sizeof(z_stream));
			if(inflateInit2(z,-MAX_WBITS) == Z_OK) inflate_stream = z;
			else Memory::deallocate(z);
		}
		int ret = filesystem_unpack(zip,info,offset,packed,encrypted ? key.get() : nullptr,(z_stream*)inflate_stream,data,size);
		if(ret < 0) error = "FileSystem::getFile(): can't open \"%s\" file in \"%s\" zip archive\n";
		else if(ret == 0) error = "FileSystem::getFile(): can't read \"%s\" file in \"%s\" zip archive\n";
		else if(crc32(0L,data,(uInt)size) != (uLong)info.crc) error = "FileSystem::getFile(): CRC error in \"%s\" file in \"%s\" zip archive\n";
	}
	unlock();
	
	if(error) {
		if(data) Memory::deallocate(data);
		Log::error(error,member_name,path);
		return nullptr;
	}
	data[size] = '\0';
	FileMemory *ret = new FileMemory(name,data,(int)size,1);
	ret->setDiskSize((int)packed);
	return ret;
}

/******************************************************************************\
*
* Queries
*
\******************************************************************************/

/*
 */
long long FileSystem::getMTime(const char *n) const {
	StringStack name = get_name(n);
	if(name.size() == 0) return 0;
	long long ret = Dir::getMTime(name.get());
	if(ret != -1) return ret;
	// the file a read open takes: the data-relative path before the first
	// scanned match, which may be a copy in another data folder
	StringStack relative = data_relative_path;
	relative += name;
	ret = Dir::getMTime(relative.get());
	if(ret != -1) return ret;
	int number = find_data_file(name.get());
	if(number == -1) return -1;
	ret = Dir::getMTime(files[number].get());
	if(ret == -1) Log::error("FileSystem::getMTime(): can't stat \"%s\" file\n",files[number].get());
	return ret;
}

/*
 */
const char *FileSystem::getFileName(const char *name) const {
	if(name == nullptr || name[0] == '\0') return name;
	int number = find_data_file(get_name(name).get());
	if(number == -1) return name;
	return files[number].get();
}

String FileSystem::getFilePath(const char *name) {
	FileSystem *filesystem = engine.filesystem;
	if(filesystem && name && name[0]) {
		// the file a read open takes, as getFile looks: the name as a path and
		// the data-relative path before the first scanned match
		StringStack n = filesystem->get_name(name);
		if(Dir::isFile(n.get())) return String(n.get());
		StringStack relative = filesystem->data_relative_path;
		relative += n;
		if(Dir::isFile(relative.get())) return String(relative.get());
	}
	String path = (filesystem) ? String(filesystem->getFileName(name)) : String(name);
	if(Dir::isFile(path.get()) == 0 && engine.engine) {
		String data = engine.engine->getDataPath();
		data += name;
		if(Dir::isFile(data.get())) return data;
	}
	return path;
}

int FileSystem::getNumFiles() const {
	return files.size();
}

const char *FileSystem::getFileName(int num) const {
	return files[num].get();
}

/*
 */
int FileSystem::getNumVlmPackages() const {
	return vlm_packages.size();
}

const char *FileSystem::getVlmPackageName(int num) const {
	return vlm_packages[num]->path.get();
}

int FileSystem::getNumVlmPackageFiles(int num) const {
	return vlm_packages[num]->names.size();
}

const char *FileSystem::getVlmPackageFileName(int num,int file) const {
	return vlm_packages[num]->names[file].get();
}

/*
 */
int FileSystem::getNumZipPackages() const {
	return zip_packages.size();
}

const char *FileSystem::getZipPackageName(int num) const {
	return zip_packages[num]->path.get();
}

int FileSystem::getNumZipPackageFiles(int num) const {
	return zip_packages[num]->names.size();
}

const char *FileSystem::getZipPackageFileName(int num,int file) const {
	return zip_packages[num]->names[file].get();
}

/******************************************************************************\
*
* Console
*
\******************************************************************************/

/*
 */
void FileSystem::print_info() const {
	Log::message("%d files\n",files.size());
	for(int i = 0; i < vlm_packages.size(); i++) {
		Log::message("%s %d files\n",vlm_packages[i]->path.get(),vlm_packages[i]->names.size());
	}
	for(int i = 0; i < zip_packages.size(); i++) {
		Log::message("%s %d files\n",zip_packages[i]->path.get(),zip_packages[i]->names.size());
	}
}

void FileSystem::console_info() {
	print_info();
}

void FileSystem::console_list() {
	App *app = engine.app;
	if(app) app->stopFps();
	for(int i = 0; i < files.size(); i++) Log::message("%s\n",files[i].get());
	for(int i = 0; i < vlm_packages.size(); i++) {
		Log::message("%s:\n",vlm_packages[i]->path.get());
		for(int j = 0; j < vlm_packages[i]->names.size(); j++) Log::message("%s\n",vlm_packages[i]->names[j].get());
	}
	for(int i = 0; i < zip_packages.size(); i++) {
		Log::message("%s:\n",zip_packages[i]->path.get());
		for(int j = 0; j < zip_packages[i]->names.size(); j++) Log::message("%s\n",zip_packages[i]->names[j].get());
	}
	if(app) app->startFps();
}

void FileSystem::console_reload() {
	App *app = engine.app;
	if(app) app->stopFps();
	clear();
	load_dir(data_path.get());
	print_info();
	if(app) app->startFps();
}
