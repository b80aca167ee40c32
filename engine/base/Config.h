/* Config: the engine's persistent settings, named items of type bool, int,
 * float or string, read from an XML file at construction and written back when
 * the configuration is deleted.
 */

#ifndef __VELMORA_CONFIG_H__
#define __VELMORA_CONFIG_H__

#include "base/Base.h"
#include "base/String.h"
#include "base/Map.h"

/*
 */
class Config {
	public:
		
		enum {
			TYPE_BOOL = 0,
			TYPE_INT,
			TYPE_FLOAT,
			TYPE_STRING,
		};
		
		// only the value named by the type is meaningful
		struct Item {
			Item() : type(TYPE_BOOL), bool_value(0), int_value(0), float_value(0.0f) { }
			int type;
			int bool_value;
			int int_value;
			float float_value;
			String string_value;
		};
		
		// reads the file at once; a missing file leaves the configuration empty,
		// one that can't be read is renamed to the name with ".bad" added
		Config(const char *name);
		// writes the file, whether or not anything changed
		~Config();
		
		const char *getName() const;
		void setName(const char *name);
		
		int load(const char *name);
		int save(const char *name) const;
		
		int isExist(const char *name) const;
		void remove(const char *name);
		
		void setBool(const char *name,int value);
		int getBool(const char *name) const;
		
		void setInt(const char *name,int value);
		int getInt(const char *name) const;
		
		void setFloat(const char *name,float value);
		float getFloat(const char *name) const;
		
		void setString(const char *name,const char *value);
		const char *getString(const char *name) const;
		
	private:
		Config(const Config&) = delete;
		Config &operator=(const Config&) = delete;
		
		Item *get_item(const char *name);
		const Item *find_item(const char *name,int type) const;
		
		String name;
		Map<String,Item> items;
		// an unreadable file that could not be set aside is never saved over
		int kept;
		String kept_name;
};

#endif /* __VELMORA_CONFIG_H__ */
