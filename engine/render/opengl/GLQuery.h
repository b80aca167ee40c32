/* GLQuery: an occlusion query over GL_SAMPLES_PASSED.
 *
 * Never waits for the GPU: the count is read only once the driver says it
 * is there, and until then the last count (1 at first) answers. The query
 * object is made on the first begin and reused afterwards.
 *
 * GLQueryAsync: the non-stalling pool of the base, over GLQuery.
 */

#ifndef __VELMORA_GL_QUERY_H__
#define __VELMORA_GL_QUERY_H__

#include "render/Query.h"
#include "render/opengl/GLTypes.h"

/*
 */
class GLQuery : public Query {
	public:
		GLQuery();
		~GLQuery() override;
		
		// clear keeps the query object; destroy forgets it without a call
		void clear() override;
		void destroy() override;
		
		void begin() override;
		void end() override;
		
		int isCompleted() override;
		int getResult() override;
		
		// an occlusion query has no data: 0, nothing written
		int getData(void *data,int size) override;
		
		GLuint getQueryID() const;
		
	private:
		GLuint query_id;
		unsigned int result;
};

/*
 */
class GLQueryAsync : public QueryAsync {
	public:
		GLQueryAsync();
		~GLQueryAsync() override;
		
	protected:
		Query *create_query() const override;
};

#endif /* __VELMORA_GL_QUERY_H__ */
