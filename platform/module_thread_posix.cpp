// Module threads on POSIX: plain detached threads. The plug-in module is
// linked with -z nodelete, so its code stays mapped after the host's dlclose
// for as long as the process lives; nothing here needs to pin it.
#include "platform/module_thread.h"

#include <thread>

namespace fx::platform {

bool startModuleThread(std::function<void()> body) {
    try {
        std::thread([run = std::move(body)] {
            try {
                run();
            } catch (...) {
            }
        }).detach();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace fx::platform
