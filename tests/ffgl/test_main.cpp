// Test entry for the protocol checks: picks the plug-in under test.
#include "tests/ffgl/plugin_under_test.h"

#include <gtest/gtest.h>

#include <cstdio>

#if defined(TRELLAN_LINKED_ENTRY)
extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);
#endif

namespace fxtest {
namespace {
fx::host::PluginModule gPlugin;
bool gIsModule = false;
} // namespace
fx::host::PluginModule& plugin() {
    return gPlugin;
}
bool pluginIsModule() {
    return gIsModule;
}
} // namespace fxtest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its own flags out of argv. A trailing --module with no path
    // after it is not seen here.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--module") {
            if (!fxtest::gPlugin.load(argv[i + 1])) {
                std::fprintf(stderr, "cannot load %s: %s\n", argv[i + 1], fxtest::gPlugin.error().c_str());
                return 2;
            }
            fxtest::gIsModule = true;
        }
    }
#if defined(TRELLAN_LINKED_ENTRY)
    // A module loaded from the command line wins; the linked entry is used only when none was
    // named.
    if (!fxtest::gIsModule) fxtest::gPlugin = fx::host::PluginModule(&plugMain);
#endif
    // Listing the tests needs no plug-in, so that run may go on without one. Otherwise the process
    // ends here with 2, before a test can call an empty module.
    if (!fxtest::gPlugin.loaded() && !::testing::GTEST_FLAG(list_tests)) {
        std::fprintf(stderr, "no plug-in: pass --module PATH\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
