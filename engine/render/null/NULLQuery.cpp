/* NULLQuery: an answer without a GPU.
 */

#include "render/null/NULLQuery.h"

/*
 */
NULLQuery::NULLQuery() {
	
}

NULLQuery::~NULLQuery() {
	
}

/*
 */
void NULLQuery::clear() {
	
}

void NULLQuery::destroy() {
	
}

/*
 */
void NULLQuery::begin() {
	
}

void NULLQuery::end() {
	
}

/*
 */
int NULLQuery::isCompleted() {
	// Holds even without begin() and end(), so a loop that waits for completion stops at its first
	// check.
	return 1;
}

int NULLQuery::getResult() {
	return 1;
}

int NULLQuery::getData(void *data,int size) {
	// The buffer is left untouched, so the caller must not read data from it.
	return 0;
}

/*
 */
NULLQueryAsync::NULLQueryAsync() {
	
}

NULLQueryAsync::~NULLQueryAsync() {
	
}

Query *NULLQueryAsync::create_query() const {
	return new NULLQuery();
}
