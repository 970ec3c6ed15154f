// A static text (or group box, or grid placeholder) of a dialog. Its text is the window text.
#pragma once

#include "Wnd.h"

namespace fw {

class CStatic : public CWnd {};

} // namespace fw
