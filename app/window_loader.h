// The progress window as the program opens it: on Linux from the window module, loaded only
// then (app/window_module.h); on Windows the system's own window (app/window_progress.h).
#pragma once

#include <memory>

#include "records/progress.h"

namespace du {

// The progress window when the desktop can be reached; nullptr otherwise, or on Linux when
// the window module cannot be used (see app/window_loader.cpp).
std::unique_ptr<Progress> OpenProgressWindow();

}  // namespace du
