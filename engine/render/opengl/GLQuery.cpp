/* GLQuery, GLQueryAsync.
 */

#include "render/opengl/GLExt.h"
#include "render/opengl/GLQuery.h"

/*
 */
GLQuery::GLQuery() : query_id(0), result(1) {
	
}

GLQuery::~GLQuery() {
	if(query_id && glIsQuery(query_id)) glDeleteQueries(1,&query_id);
}

void GLQuery::clear() {
	result = 1;
}

void GLQuery::destroy() {
	// With the name at zero, the next begin() generates a new query.
	query_id = 0;
	result = 1;
}

/*
 */
void GLQuery::begin() {
	if(query_id == 0) glGenQueries(1,&query_id);
	glBeginQuery(GL_SAMPLES_PASSED,query_id);
}

void GLQuery::end() {
	glEndQuery(GL_SAMPLES_PASSED);
}

/*
 */
int GLQuery::isCompleted() {
	// A query that was never begun counts as completed, so a caller polling it doesn't wait
	// forever.
	if(query_id == 0) return 1;
	GLint available = 0;
	glGetQueryObjectiv(query_id,GL_QUERY_RESULT_AVAILABLE,&available);
	return (available != 0);
}

int GLQuery::getResult() {
	if(query_id == 0) return 1;
	GLint available = 0;
	glGetQueryObjectiv(query_id,GL_QUERY_RESULT_AVAILABLE,&available);
	// The count is fetched only once it is available, so this call doesn't stall on the device.
	// Until then the previous count is returned, or 1 if there was none.
	if(available) glGetQueryObjectuiv(query_id,GL_QUERY_RESULT,&result);
	return (int)result;
}

int GLQuery::getData(void *data,int size) {
	return 0;
}

GLuint GLQuery::getQueryID() const {
	return query_id;
}

/*
 */
GLQueryAsync::GLQueryAsync() {
	
}

GLQueryAsync::~GLQueryAsync() {
	
}

Query *GLQueryAsync::create_query() const {
	return new GLQuery();
}
