/* Shader: the abstract GPU program.
 *
 * A back end derives from it, compiles the stages and sets parameters by
 * index. The base gives each shader a running id, reads and preprocesses
 * stage sources, offers setters by name on top of the back end's setters
 * by index, and keeps an optional store of compiled programs for back ends
 * that can reuse them.
 *
 * A stage source is a file name, or the source text itself when it holds a
 * newline. Defines are a comma-separated list of macro names (or null).
 */

#ifndef __VELMORA_SHADER_H__
#define __VELMORA_SHADER_H__

#include "base/Base.h"
#include "base/Identifier.h"

class String;

/*
 */
class Shader : public Identifier<Shader> {
	public:
		Shader();
		virtual ~Shader();
		
		// stage loading: 1 when the stage was loaded; a stage the back end
		// does not override counts as not loaded
		virtual int loadVertex(const char *src,const char *defines);
		virtual int loadControl(const char *src,const char *defines);
		virtual int loadEvaluate(const char *src,const char *defines);
		virtual int loadGeometry(const char *src,const char *defines);
		virtual int loadFragment(const char *src,const char *defines);
		virtual int loadCompute(const char *src,const char *defines);
		
		// links the loaded stages; 1 on success
		virtual int compile() = 0;
		
		// clear deletes the program; destroy forgets it after the context is gone
		virtual void clear() = 0;
		virtual void destroy() = 0;
		
		// parameter index (0 or above) or -1; the slot form caches by slot
		virtual int findParameter(int slot) = 0;
		virtual int findParameter(const char *name) = 0;
		virtual int findParameter(const char *name,int slot) = 0;
		
		virtual void setParameterBool(int index,int value) = 0;
		virtual void setParameterInt(int index,const int *value,int size) = 0;
		virtual void setParameterFloat(int index,const float *value,int size) = 0;
		virtual void setParameterFloatArray(int index,const float *value,int size,int num) = 0;
		
		// by name: an unknown name is logged and sets nothing
		virtual void setParameterBool(const char *name,int value);
		virtual void setParameterInt(const char *name,const int *value,int size);
		virtual void setParameterFloat(const char *name,const float *value,int size);
		virtual void setParameterFloatArray(const char *name,const float *value,int size,int num);
		
		// makes pending parameter values take effect
		virtual void flushParameters();
		
		void setParameterInt1(int index,int x);
		void setParameterInt2(int index,int x,int y);
		void setParameterInt3(int index,int x,int y,int z);
		void setParameterInt4(int index,int x,int y,int z,int w);
		void setParameterInt1(const char *name,int x);
		void setParameterInt2(const char *name,int x,int y);
		void setParameterInt3(const char *name,int x,int y,int z);
		void setParameterInt4(const char *name,int x,int y,int z,int w);
		
		void setParameterFloat1(int index,float x);
		void setParameterFloat2(int index,float x,float y);
		void setParameterFloat3(int index,float x,float y,float z);
		void setParameterFloat4(int index,float x,float y,float z,float w);
		void setParameterFloat1(const char *name,float x);
		void setParameterFloat2(const char *name,float x,float y);
		void setParameterFloat3(const char *name,float x,float y,float z);
		void setParameterFloat4(const char *name,float x,float y,float z,float w);
		
		// the program store's path, one for the class; null or "" empties it
		static void setCache(const char *name);
		static const char *getCache();
		
	protected:
		
		// the preprocessed stage text, freed by the caller with Memory::deallocate; null on failure
		char *load(const char *src,const char *defines) const;
		
		// the name to show in messages: "memory" for a source that is the text itself
		const char *get_name(const char *src) const;
		
		// finds a "keyword value" line, returns the value and cuts both out of the text
		int get_parameter(const char *keyword,char *text,String &value) const;
		
		// writes the text to the file; 0 when it cannot be created
		int save(const char *name,const char *text) const;
		
		// a stage whose text names an "export" file is written there before it is compiled;
		// 0 only when an export was asked for and could not be written
		int export_stage(char *text) const;
		
		// adds an entry under the key to the store; 1 on success
		static int save_cache(const char *key,const unsigned char *data,int size);
		// a copy of the first entry under the key, freed by the caller with
		// Memory::deallocate; null without a store or such an entry
		static unsigned char *load_cache(const char *key,int &size);
		
	private:
		Shader(const Shader&) = delete;
		Shader &operator=(const Shader&) = delete;
};

#endif /* __VELMORA_SHADER_H__ */
