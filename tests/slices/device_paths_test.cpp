// Which "Preset File" texts the Windows file layer must never open or query:
// devices, pipes and mailslots, however the path spells them. Pure text rules,
// so they run on every platform.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DevicePaths, Table) {
    const struct {
        const char* path;
        bool device;
    } cases[] = {
        // Files on disks, in every spelling the host's dialog or a user may give.
        {"C:\\Users\\J\xC3\xBCrgen\\Documents\\show.xml", false},
        {"C:/Users/show.xml", false},
        {"\\\\?\\C:\\very\\long\\path\\show.xml", false},
        {"\\\\.\\C:\\show.xml", false},
        {"\\\\fileserver\\shows\\show.xml", false},
        {"\\\\?\\UNC\\fileserver\\shows\\show.xml", false},
        {"relative\\show.xml", false},
        {"show.xml", false},
        {"C:\\console.xml", false},
        {"C:\\com10.xml", false},
        {"C:\\lpt.xml", false},
        {"C:\\nul\\show.xml", false}, // a folder of that name holds files
        {"C:\\Pipes\\pipe\\show.xml", false},
        {"\\\\server\\pipes\\show.xml", false},
        // Pipes and mailslots, here or on another machine.
        {"\\\\.\\pipe\\trellan", true},
        {"//./pipe/trellan", true},
        {"\\\\?\\pipe\\trellan", true},
        {"\\\\localhost\\pipe\\trellan", true},
        {"\\\\server\\PIPE\\trellan", true},
        {"\\\\?\\UNC\\server\\pipe\\trellan", true},
        {"\\\\server\\mailslot\\box", true},
        // The device namespace with anything but a drive behind it.
        {"\\\\.\\PhysicalDrive0", true},
        {"\\\\.\\COM1", true},
        {"\\\\?\\GLOBALROOT\\Device\\Null", true},
        {"\\??\\C:", true},
        // DOS device names: in any folder, with any extension, any case.
        {"NUL", true},
        {"nul.xml", true},
        {"C:\\Shows\\CON", true},
        {"C:\\Shows\\con.xml", true},
        {"C:\\Shows\\aux.tar.xml", true},
        {"C:\\Shows\\Com1.xml", true},
        {"C:\\Shows\\LPT9", true},
        {"C:\\Shows\\COM\xC2\xB9.xml", true},
        {"C:\\Shows\\prn .xml", true},
        {"C:\\Shows\\nul:stream", true},
        {"C:nul", true},
        {"C:\\Shows\\CONIN$", true},
        {"C:/Shows/conout$.xml", true},
    };
    for (const auto& c : cases) EXPECT_EQ(fx::files::isDevicePath(c.path), c.device) << c.path;
}

} // namespace
