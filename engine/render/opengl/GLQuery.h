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
		virtual ~GLQuery();
		
		// clear keeps the query object; destroy forgets it without a call
		virtual void clear();
		virtual void destroy();
		
		virtual void begin();
		virtual void end();
		
		virtual int isCompleted();
		virtual int getResult();
		
		// an occlusion query has no data: 0, nothing written
		virtual int getData(void *data,int size);
		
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
		virtual ~GLQueryAsync();
		
	protected:
		virtual Query *create_query() const;
};

#endif /* __VELMORA_GL_QUERY_H__ */
