/* NULLShader: nothing reaches a GPU, so nothing is kept.
 */

#include "render/null/NULLShader.h"

/* The file names and defines are ignored: no stage is read.
 */
NULLShader::NULLShader() {
	
}

// The three strings are never dereferenced, so null is accepted for each of them.
NULLShader::NULLShader(const char *vertex,const char *fragment,const char *defines) {
	
}

NULLShader::NULLShader(const char *src,const char *defines) {
	
}

NULLShader::~NULLShader() {
	
}

/*
 */
int NULLShader::loadVertex(const char *src,const char *defines) {
	// Reports success whatever the source is, so callers carry on as if the stage had loaded.
	return 1;
}

int NULLShader::loadFragment(const char *src,const char *defines) {
	return 1;
}

/*
 */
int NULLShader::compile() {
	// Succeeds even when no stage was loaded before.
	return 1;
}

/*
 */
void NULLShader::clear() {
	
}

void NULLShader::destroy() {
	
}

/*
 */
int NULLShader::findParameter(int slot) {
	// -1 means not found, for each slot number.
	return -1;
}

int NULLShader::findParameter(const char *name) {
	return -1;
}

int NULLShader::findParameter(const char *name,int slot) {
	return -1;
}

/*
 */
void NULLShader::setParameterBool(int index,int value) {
	
}

// Neither the index nor the pointer is looked at, so a -1 from findParameter or a null value does
// no harm here.
void NULLShader::setParameterInt(int index,const int *value,int size) {
	
}

void NULLShader::setParameterFloat(int index,const float *value,int size) {
	
}

void NULLShader::setParameterFloatArray(int index,const float *value,int size,int num) {
	
}
