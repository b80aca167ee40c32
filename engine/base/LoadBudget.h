/* LoadBudget: what one load may expand, in proportion to what it read.
 *
 * A few kilobytes of file can describe gigabytes: headers that include the
 * next one twice, macros that double their text, node files that reference
 * the next one twice, a video header that names a huge picture. Every such
 * expansion is paid from one budget per load: FREE bytes, and PER_BYTE more
 * for every byte the load read from disk (a package member counts its packed
 * bytes, and each file counts once however often it is read). Past it the
 * load is refused as a whole: every later charge of the same load fails too,
 * so the outermost reader unwinds, names its file and leaves nothing behind.
 *
 * A load is a scope on its thread: the outermost Scope opens it, inner ones
 * (an included file, a referenced node file, the world script of a world)
 * join it and share its budget. The loads that take it:
 *   - Parser::load and Parser::preprocessor: included text and macro text
 *     (system and world scripts; Shader::load opens the load of a shader
 *     source, its includes and its macros);
 *   - World::loadWorld, addWorld, loadNode and loadNodes: the nodes that
 *     layers and references make, NODE_COST bytes each, and the world
 *     script compiled inside the world's load;
 *   - the Theora video reader: the decoder's frames, before it allocates them.
 */

#ifndef __VELMORA_LOAD_BUDGET_H__
#define __VELMORA_LOAD_BUDGET_H__

#include "base/Base.h"

class LoadBudget {
	public:
		
		enum {
			// what any load may expand, whatever it read
			FREE = 4 * 1024 * 1024,
			// and for each byte it read
			PER_BYTE = 1024,
			// a node's share: the free part makes 16384 nodes, and a byte read four more
			NODE_COST = 256,
		};
		
		// opens a load on this thread, or joins the one open
		class Scope {
			public:
				explicit Scope(const char *name);
				~Scope();
				// 1 for the scope that opened the load
				int isOuter() const { return outer; }
			private:
				Scope(const Scope&) = delete;
				Scope &operator=(const Scope&) = delete;
				int outer;
		};
		
		// 1 while a load is open on this thread
		static int isOpened();
		
		// bytes read from disk for a file of the load; a name counts once
		static void addFile(const char *name,long long bytes);
		
		// 1 when the load can pay bytes more; 0 refuses the load from now on
		static int spend(long long bytes);
		static int isRefused();
		
		// the file the load began with, the bytes read, spent and allowed
		static const char *getName();
		static long long getRead();
		static long long getSpent();
		static long long getAllowed();
		
	private:
		
		LoadBudget() = delete;
};

#endif /* __VELMORA_LOAD_BUDGET_H__ */
