/* FileAccess: how the foundation's readers and writers reach files.
 *
 * The preprocessor and the XML document name their files the engine's way
 * and read and save them through the access installed here; the file system
 * installs its own (data directory, packages, background loads, saves that
 * replace a file only once the new one is whole). With none installed a
 * file can't be opened or created.
 *
 * A Reader reads a whole file once and closes it when it is deleted. A
 * Writer replaces the named file at commit() only; deleted without a
 * commit, or after a failed one, it leaves the previous file as it was.
 */

#ifndef __VELMORA_FILE_ACCESS_H__
#define __VELMORA_FILE_ACCESS_H__

#include "base/Base.h"

class FileAccess {
	public:
		virtual ~FileAccess() { }
		
		class Reader {
			public:
				virtual ~Reader() { }
				// the size, -1 when it has none (a directory); what it took on disk
				virtual int getSize() const = 0;
				virtual int getDiskSize() const = 0;
				// the number of whole items read
				virtual int read(void *data,unsigned int size,unsigned int count) = 0;
		};
		
		class Writer {
			public:
				virtual ~Writer() { }
				virtual int write(const void *data,unsigned int size,unsigned int count) = 0;
				// 1 when the named file now holds every byte written
				virtual int commit() = 0;
		};
		
		// nullptr when the file can't be opened or created; not logged, the
		// caller says what it was doing
		virtual Reader *open(const char *name) = 0;
		virtual Writer *save(const char *name) = 0;
		
		// the installed access, nullptr for none; installed at load or while no
		// other thread reads or saves files
		static FileAccess *get();
		static void set(FileAccess *access);
		
		// through the installed access, nullptr without one
		static Reader *openFile(const char *name);
		static Writer *saveFile(const char *name);
};

#endif /* __VELMORA_FILE_ACCESS_H__ */
