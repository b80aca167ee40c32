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
		~NULLQuery() override;
		
		void clear() override;
		void destroy() override;
		
		void begin() override;
		void end() override;
		
		int isCompleted() override;
		int getResult() override;
		
		int getData(void *data,int size) override;
};

/*
 */
class NULLQueryAsync : public QueryAsync {
	public:
		NULLQueryAsync();
		~NULLQueryAsync() override;
		
	protected:
		Query *create_query() const override;
};

#endif /* __VELMORA_NULL_QUERY_H__ */
