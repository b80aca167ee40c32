/* Registration of the built-in library classes over foundation objects.
 *
 * Each function adds one class to an interpreter.
 * "File" and "Socket" take every member of "Stream", so "Stream" must be
 * registered first; the built-in registration calls them in this order:
 * Dir, Stream, File, Socket, Xml, (the image constants), Image, RegExp.
 *
 * LibraryDir.cpp     Dir
 * LibraryStream.cpp  Stream and File
 * LibrarySocket.cpp  Socket
 * LibraryXml.cpp     Xml
 * LibraryImage.cpp   Image
 * LibraryRegExp.cpp  RegExp
 */

#ifndef __VELMORA_LIBRARY_CLASSES_H__
#define __VELMORA_LIBRARY_CLASSES_H__

#include "base/Base.h"

class Interpreter;

VELMORA_API void InterpreterLibraryDirClass(Interpreter *interpreter);
VELMORA_API void InterpreterLibraryStreamClass(Interpreter *interpreter);
VELMORA_API void InterpreterLibraryFileClass(Interpreter *interpreter);
VELMORA_API void InterpreterLibrarySocketClass(Interpreter *interpreter);
VELMORA_API void InterpreterLibraryXmlClass(Interpreter *interpreter);
VELMORA_API void InterpreterLibraryImageClass(Interpreter *interpreter);
VELMORA_API void InterpreterLibraryRegExpClass(Interpreter *interpreter);

#endif /* __VELMORA_LIBRARY_CLASSES_H__ */
