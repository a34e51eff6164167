// The disk serial: the byte order of an identify answer's serial field, and the sysfs reader on a
// fake sysfs tree.
#include "platform/sys/disk_serial.h"
#include "../base/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(DiskSerial, IdentifyWordsComeOutInReadingOrder)
{
    // An identify block as a drive sends it: words little-endian, each word's text characters in
    // the order high byte, low byte.
    std::uint8_t identify[plat::sys::kIdentifySize] = {};
    const char serial[] = "  WD-WCC4N1234567890";  // 20 characters as the drive means them
    for (int w = 0; w < 10; ++w) {
        identify[(10 + w) * 2] = static_cast<std::uint8_t>(serial[2 * w + 1]);
        identify[(10 + w) * 2 + 1] = static_cast<std::uint8_t>(serial[2 * w]);
    }
    identify[18] = 'X';  // word 9 and word 20 lie outside the field
    identify[40] = 'Y';
    char out[plat::sys::kIdentifySerialChars + 1];
    plat::sys::IdentifySerial(identify, out);
    EXPECT_STREQ(out, serial);
}

TEST(DiskSerial, SysfsSerialOfTheFirstPhysicalDisk)
{
    platform_test::TempDir root;
    namespace fs = std::filesystem;
    auto put = [&](const std::string& rel, const std::string& text) {
        fs::create_directories(fs::path(root / rel).parent_path());
        std::ofstream(root / rel) << text;
    };
    fs::create_directories(root / "block");
    EXPECT_EQ(plat::sys::ReadSysfsDiskSerial(root.path()), "");
    put("block/loop0/serial", "LOOPSERIAL\n");
    put("block/sr0/device/serial", "OPTICAL\n");
    put("block/zram0/serial", "Z\n");
    put("block/dm-0/serial", "DM\n");
    EXPECT_EQ(plat::sys::ReadSysfsDiskSerial(root.path()), "");
    put("block/vdb/serial", "  SECOND  \n");
    put("block/sda/device/serial", "  S3Z9NB0K123456   \n");
    put("block/sda/serial", "   \n");  // blank: the device's own serial is read instead
    EXPECT_EQ(plat::sys::ReadSysfsDiskSerial(root.path()), "S3Z9NB0K123456");
    const auto disks = plat::sys::PhysicalDisks(root.path());
    EXPECT_EQ(disks, (std::vector<std::string>{"sda", "vdb"}));
    // No device nodes in a fake tree: the identify path gives nothing.
    EXPECT_EQ(plat::sys::ReadFirstDiskIdentifySerial(root.path(), root / "dev"), "");
}

TEST(DiskSerial, ThisMachineAnswersSomethingOrNothing)
{
    // CI machines may have no disk serial at all; the readers then answer empty, without error.
    const std::string serial = plat::sys::ReadSysfsDiskSerial();
    EXPECT_EQ(serial.find('\n'), std::string::npos);
    std::uint8_t identify[plat::sys::kIdentifySize];
    EXPECT_FALSE(plat::sys::ReadAtaIdentify("/nonexistent/device", identify));
}

}  // namespace
