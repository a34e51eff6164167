// The hardware identifier: which texts are usable, and what the drive serial reader gives on this
// machine (it may have no serial at all: then the buffer stays as it was).
#include "app/hardware_id.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct IdCase {
    const char* name;
    std::u16string text;
    bool usable;
};

const IdCase kIds[] = {
    {"empty", u"", false},
    {"twenty_zeros", std::u16string(20, u'0'), false},
    {"five_other_characters", u"00A0B0C0D0E000", true},
    {"five_blanks_count", u"     ", true},
    {"four_other_characters", u"0W0X0Y0Z00", false},
    {"one_character", u"7", false},
    {"six_characters", u"ABCDEF", true},
};

class UsableId : public ::testing::TestWithParam<IdCase> { };

TEST_P(UsableId, CountsTheTerminatorToo) { EXPECT_EQ(IsUsableHardwareId(GetParam().text), GetParam().usable); }

INSTANTIATE_TEST_SUITE_P(Cases, UsableId, ::testing::ValuesIn(kIds),
                         [](const ::testing::TestParamInfo<IdCase>& info) { return std::string(info.param.name); });

TEST(DriveSerial, FillsATextOrLeavesTheBuffer)
{
    BYTE buffer[256];
    std::memset(buffer, 0xAB, sizeof buffer);
    if (GetPhysicalDriveSerial(buffer)) {
        const std::size_t n = strnlen(reinterpret_cast<const char*>(buffer), sizeof buffer);
        EXPECT_LT(n, sizeof buffer);
        EXPECT_GT(n, 0u);
    } else {
        for (BYTE b : buffer) ASSERT_EQ(b, 0xAB);
    }
    EXPECT_FALSE(GetPhysicalDriveSerial(nullptr));
}

}  // namespace
