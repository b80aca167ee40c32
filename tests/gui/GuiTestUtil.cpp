// Counters of the test back end.

#include "GuiTestUtil.h"

namespace gui_test {

int TestTexture::live = 0;
int TestTexture::destroyed = 0;
int FixedFont::live = 0;

} // namespace gui_test
