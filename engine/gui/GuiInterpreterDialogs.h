/* The file, colour and image dialogs that this build has; the GUI module
 * binds the ones present.
 */

#ifndef __VELMORA_GUI_INTERPRETER_DIALOGS_H__
#define __VELMORA_GUI_INTERPRETER_DIALOGS_H__

#if __has_include("gui/WidgetDialogFile.h")
	#include "gui/WidgetDialogFile.h"
	#define VELMORA_GUI_HAS_FILE 1
#else
	#define VELMORA_GUI_HAS_FILE 0
#endif

#if __has_include("gui/WidgetDialogColor.h")
	#include "gui/WidgetDialogColor.h"
	#define VELMORA_GUI_HAS_COLOR 1
#else
	#define VELMORA_GUI_HAS_COLOR 0
#endif

#if __has_include("gui/WidgetDialogImage.h")
	#include "gui/WidgetDialogImage.h"
	#define VELMORA_GUI_HAS_IMAGE 1
#else
	#define VELMORA_GUI_HAS_IMAGE 0
#endif

// the number of GUI script classes this build registers
#define VELMORA_GUI_NUM_CLASSES (43 + VELMORA_GUI_HAS_FILE + VELMORA_GUI_HAS_COLOR + VELMORA_GUI_HAS_IMAGE)

#endif /* __VELMORA_GUI_INTERPRETER_DIALOGS_H__ */
