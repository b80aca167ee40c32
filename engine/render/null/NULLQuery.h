/* NULLQuery: the do-nothing back end's occlusion query.
 *
 * Always answered and always 1, so every occlusion test reports the object
 * as visible.
 */

#ifndef __VELMORA_NULL_QUERY_H__
#define __VELMORA_NULL_QUERY_H__

#include "render/Query.h"

/*
 */
class NULLQuery : public Query {
	public:
		NULLQuery();
		virtual ~NULLQuery();
		
		virtual void clear();
		virtual void destroy();
		
		virtual void begin();
		virtual void end();
		
		virtual int isCompleted();
		virtual int getResult();
		
		virtual int getData(void *data,int size);
};

/*
 */
class NULLQueryAsync : public QueryAsync {
	public:
		NULLQueryAsync();
		virtual ~NULLQueryAsync();
		
	protected:
		virtual Query *create_query() const;
};

#endif /* __VELMORA_NULL_QUERY_H__ */
