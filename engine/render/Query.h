/* Query: the abstract GPU occlusion query.
 *
 * Counts the samples that pass the depth test between begin and end; the
 * answer arrives some frames later. QueryAsync pools such queries so that a
 * caller can start one every frame and read whichever older one completed,
 * never waiting for the GPU.
 */

#ifndef __VELMORA_QUERY_H__
#define __VELMORA_QUERY_H__

#include "base/Base.h"
#include "base/Vector.h"

/*
 */
class Query {
	public:
		Query();
		virtual ~Query();
		
		// both leave the remembered result at 1; destroy after the context is gone
		virtual void clear() = 0;
		virtual void destroy() = 0;
		
		virtual void begin() = 0;
		virtual void end() = 0;
		
		// 1 when the last begin/end pair has answered, or nothing was started
		virtual int isCompleted() = 0;
		
		// samples passed; the remembered result (1 at first) while not answered
		virtual int getResult() = 0;
		
		virtual int getData(void *data,int size) = 0;
		
	private:
		Query(const Query&) = delete;
		Query &operator=(const Query&) = delete;
};

/*
 */
class QueryAsync {
	public:
		QueryAsync();
		virtual ~QueryAsync();
		
		void begin();
		void end();
		
		// 1 when some query's answer is current after end; between begin and
		// end nothing is answered: 0, and the results of no query
		int isCompleted() const;
		int getResult() const;
		int getData(void *data,int size) const;
		
		void clear();
		void destroy();
		
	protected:
		// a new query of the back end
		virtual Query *create_query() const = 0;
		
	private:
		QueryAsync(const QueryAsync&) = delete;
		QueryAsync &operator=(const QueryAsync&) = delete;
		
		Query *query;					// being recorded after begin, answered after end, or none
		int recording;					// query is between its begin and end, so not an answer
		Vector<Query*> pending_queries;	// begun and not yet answered, oldest first
		Vector<Query*> free_queries;	// answered, ready for reuse
};

#endif /* __VELMORA_QUERY_H__ */
