/* FileSystem: the engine's single file system.
 *
 * At init it scans the data directory, records every plain file and mounts
 * every package it finds: the engine's own (".vlm", read by Archiver) and zip
 * packages (".zip", ".pak"). It turns the short names of the engine and the
 * scripts into File back ends. The override order for reads is: a file the
 * background loader has finished, the name as a path, the data-relative
 * path, the first matching data file in scan order, then vlm packages before
 * zip packages, each kind in mount order.
 *
 * The background loader (loadFile ... update) reads queued data files on the
 * file-system thread into a cache bounded by "filesystem_memory"; the next
 * read open of the name takes the bytes over.
 */

#ifndef __VELMORA_FILE_SYSTEM_H__
#define __VELMORA_FILE_SYSTEM_H__

#include "base/String.h"
#include "base/Vector.h"
#include "base/Map.h"
#include "base/Set.h"
#include "base/Mutex.h"
#include "engine/ConsoleVariable.h"
#include "filesystem/FileInterface.h"

class Archiver;
class Console;
class EngineThreads;
class ZipDirectory;

// loader limits, read by update()
extern ConsoleVariableClamp<int> filesystem_memory;
extern ConsoleVariableClamp<float> filesystem_delay;

class FileSystem {
	public:
		FileSystem();
		virtual ~FileSystem();
		
		// the key is the zip password and the vlm key; it is never logged
		int init(const char *key);
		void clear();
		
		// the caller owns the back end; null when nothing matches
		FileInterface *getFile(const char *name,const char *mode);
		
		// where a written name goes, in the order getFile tries: the plain file
		// a read open of the name takes first; a record is the name
		// addWrittenFile indexes once a file is made there
		void getWritePaths(const char *name,Vector<String> &paths,Vector<String> &records);
		void addWrittenFile(const char *record);
		
		// of the plain file a read open of the name takes; -1 when no time is
		// known (package members have none), 0 for an empty name
		long long getMTime(const char *name) const;
		
		// the first matching data file's recorded name, else the name itself
		const char *getFileName(const char *name) const;
		
		// the path a data name is kept under, for renames outside the file
		// layer: the plain file a read open of the name takes; the data
		// directory's file when it is not recorded
		static String getFilePath(const char *name);
		
		int getNumFiles() const;
		const char *getFileName(int num) const;
		
		int getNumVlmPackages() const;
		const char *getVlmPackageName(int num) const;
		int getNumVlmPackageFiles(int num) const;
		const char *getVlmPackageFileName(int num,int file) const;
		
		int getNumZipPackages() const;
		const char *getZipPackageName(int num) const;
		int getNumZipPackageFiles(int num) const;
		const char *getZipPackageFileName(int num,int file) const;
		
		// a member name that stays below the directory it is written to
		static int isSafeName(const char *name);
		
		// background loading
		int loadFile(const char *name,int priority,float weight);
		int forceFile(const char *name);
		int checkFile(const char *name) const;
		int validateFile(const char *name) const;
		int removeFile(const char *name);
		
		// one step of the file-system thread
		void update();
		
		// stops the file-system thread (joined) and frees the loader's cache
		int shutdown();
		
		struct VlmPackage {
			String directory;
			String path;
			Archiver *archiver;
			Vector<String> names;
			// the archiver's number of each listed member
			Vector<int> numbers;
		};
		
		struct ZipPackage {
			String directory;
			String path;
			ZipDirectory *zip;
			Vector<String> names;
			// the directory's entry of each listed member
			Vector<int> entries;
		};
		
		struct FileThread {
			FileThread() : priority(0), frame(0), weight(0.0f), data(nullptr), size(0), forced(0) { }
			String path;
			int priority;
			int frame;
			float weight;
			unsigned char *data;
			int size;
			// forceFile: its consumer spins until it is cached
			int forced;
		};
		
	private:
		
		FileSystem(const FileSystem&) = delete;
		FileSystem &operator=(const FileSystem&) = delete;
		
		// package and data file lookups go through an index by base name, so
		// opening one name never walks every member of every package
		struct FileRef {
			int package;
			int member;
		};
		typedef Map<String,Vector<FileRef> > FileIndex;
		
		int load_dir(const char *path);
		int scan_dir(const char *path);
		int load_file(const char *path);
		int load_vlm(const char *path,const char *extension);
		int load_zip(const char *path,const char *extension);
		
		StringStack get_name(const char *name) const;
		static int is_file(const char *file,const char *name);
		static const char *get_base_name(const char *name);
		static void add_index(FileIndex &index,const char *file,int package,int member);
		
		void add_data_file(const char *name);
		int find_data_file(const char *name) const;
		// the plain file a read open takes for the name, whose first matching
		// data file is recorded: the name as a path and the data-relative path
		// go first, as in getFile
		String get_read_path(const char *name,const String &recorded) const;
		
		FileInterface *get_zip_file(int package,int member,const char *name);
		FileInterface *get_vlm_file(int package,int member,const char *name);
		
		void lock() const;
		void unlock() const;
		
		void free_cache();
		long long get_cache_size() const;
		
		// console commands
		void console_info();
		void console_list();
		void console_reload();
		void console_thread();
		void print_info() const;
		void remove_commands();
		
		StringStack key;
		StringStack data_path;
		int icase;
		StringStack data_relative_path;
		
		Vector<String> files;
		Vector<VlmPackage*> vlm_packages;
		Vector<ZipPackage*> zip_packages;
		
		FileIndex file_index;
		FileIndex vlm_index;
		FileIndex zip_index;
		
		// the directories one scan has entered, by device and inode: links
		// are followed, but a loop or a second way into a tree is not
		// walked again
		struct DirNode {
			unsigned long long device;
			unsigned long long inode;
			inline int operator<(const DirNode &n) const { return (device < n.device) || (device == n.device && inode < n.inode); }
			inline int operator==(const DirNode &n) const { return (device == n.device && inode == n.inode); }
		};
		Set<DirNode> scanned_dirs;
		
		// the console that holds our commands
		Console *commands_console;
		
		// one inflate state for every zip member, used under the lock
		void *inflate_stream;
		
		// loader state, guarded by the file-system lock
		mutable String current_name;
		mutable FileThread current;
		mutable Map<String,FileThread> queue;
		mutable Map<String,FileThread> cache;
		
		// stands in for the engine's lock when the engine threads do not exist
		mutable Mutex mutex;
		mutable EngineThreads *locked_threads;
};

#endif /* __VELMORA_FILE_SYSTEM_H__ */
