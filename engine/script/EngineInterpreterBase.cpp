/* EngineInterpreterBase: the defaults live in the header; this unit anchors
 * the class's virtual table in the engine library.
 */

#include "script/EngineInterpreterBase.h"
