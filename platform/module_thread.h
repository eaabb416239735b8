// Background threads of the plug-in that the host's unload cannot pull the
// code out from under. A host may unload the module at any time, even while
// such a thread still runs (no deinitialise, or a stop that gave up waiting):
// on Windows the thread holds a reference to the module and drops it only as
// it ends (FreeLibraryAndExitThread); on POSIX the module is linked never to be
// unmapped (-z nodelete). One header, one implementation per platform.
#pragma once

#include <functional>

namespace fx::platform {

// Runs body on a new detached thread that keeps the module holding this code
// loaded until the thread has ended. An exception out of body ends the thread
// quietly. False when no thread could be made; body is then never run.
bool startModuleThread(std::function<void()> body);

} // namespace fx::platform
