/* The non-virtual parts of the class description and its building blocks.
 * The adapter that a description gets (get_export) is in ExternClassExport.cpp.
 */

#include <string.h>

#include "api/ExternClass.h"

namespace Velmora {

/* At most 127 characters, zero-padded; a null text stays empty.
 */
static void copy_text(char *dest,const char *src) {
	memset(dest,0,128);
	if(src) strncpy(dest,src,127);
}

/******************************************************************************\
*
* ExternClassFunctionBase
*
\******************************************************************************/

/*
 */
ExternClassFunctionBase::ExternClassFunctionBase(const char *name,int num_args,const char *args) : num_args(num_args) {
	copy_text(this->name,name);
	copy_text(this->args,args);
}

ExternClassFunctionBase::~ExternClassFunctionBase() {
	
}

const char *ExternClassFunctionBase::get_name() const {
	return name;
}

int ExternClassFunctionBase::get_num_args() const {
	return num_args;
}

const char *ExternClassFunctionBase::get_args() const {
	return args;
}

/******************************************************************************\
*
* ExternClassConstructorBase
*
\******************************************************************************/

/*
 */
ExternClassConstructorBase::ExternClassConstructorBase(int num_args,const char *args) : num_args(num_args) {
	copy_text(this->args,args);
}

ExternClassConstructorBase::~ExternClassConstructorBase() {
	
}

int ExternClassConstructorBase::get_num_args() const {
	return num_args;
}

const char *ExternClassConstructorBase::get_args() const {
	return args;
}

/******************************************************************************\
*
* ExternClassBase
*
\******************************************************************************/

/*
 */
ExternClassBase::ExternClassBase() : adapter(nullptr) {
	
}

// the adapter serves interpreters and derived descriptions after us
ExternClassBase::~ExternClassBase() {
	
}

} /* namespace Velmora */
