/* Query and QueryAsync: the pool that reads occlusion answers without waiting.
 */

#include "render/Query.h"

/*
 */
Query::Query() {
	
}

Query::~Query() {
	
}

/*
 */
QueryAsync::QueryAsync() : query(nullptr), recording(0) {
	
}

/* A derived destructor has run by now, so no query of the back end is
 * made here; the pooled ones are only deleted.
 */
QueryAsync::~QueryAsync() {
	clear();
}

/*
 */
void QueryAsync::begin() {
	// a query left open would never answer and would stay pending for good
	if(query && recording) query->end();
	query = nullptr;
	recording = 0;
	Query *q = nullptr;
	if(free_queries.size()) {
		q = free_queries[free_queries.size() - 1];
		free_queries.remove(free_queries.size() - 1,1);
	} else {
		q = create_query();
		if(q == nullptr) return;
	}
	pending_queries.append(q);
	query = q;
	recording = 1;
	q->begin();
}

/* One answered query is recycled per end: the oldest one. Whatever was
 * current stays readable only when it is that query.
 */
void QueryAsync::end() {
	if(query && recording) query->end();
	query = nullptr;
	recording = 0;
	for(int i = 0; i < pending_queries.size(); i++) {
		Query *q = pending_queries[i];
		if(q->isCompleted()) {
			pending_queries.remove(i,1);
			free_queries.append(q);
			query = q;
			break;
		}
	}
}

/*
 */
int QueryAsync::isCompleted() const {
	return (query != nullptr && recording == 0);
}

int QueryAsync::getResult() const {
	if(query == nullptr || recording) return 1;
	return query->getResult();
}

int QueryAsync::getData(void *data,int size) const {
	if(query == nullptr || recording) return 0;
	return query->getData(data,size);
}

/* The current query is one of the pooled ones, so it goes with them.
 */
void QueryAsync::clear() {
	for(int i = 0; i < pending_queries.size(); i++) {
		delete pending_queries[i];
	}
	for(int i = 0; i < free_queries.size(); i++) {
		delete free_queries[i];
	}
	pending_queries.clear();
	free_queries.clear();
	query = nullptr;
	recording = 0;
}

void QueryAsync::destroy() {
	for(int i = 0; i < pending_queries.size(); i++) {
		pending_queries[i]->destroy();
	}
	for(int i = 0; i < free_queries.size(); i++) {
		free_queries[i]->destroy();
	}
	clear();
}
