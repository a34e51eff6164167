// The room tests' fixture with the resource pack as the login leaves it (the rights of the
// member's levels among it), for what the room window decides by right.
#pragma once

#include "room_test_fixture.h"

#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"

#include <string>

namespace roomtest {

class RoomWithPackTest : public RoomEntryTest {
protected:
    void SetUp() override
    {
        RoomEntryTest::SetUp();
        const std::string run = ORMA_RUN_DIR;
        ASSERT_TRUE(Res_InitializeConfigfile(plat::Utf8ToUtf16(run + "/resource/config.db").c_str(),
                                             plat::Utf8ToUtf16(run + "/resource").c_str()));
        g_pResourceMrg.store(Res_GetResMrgInstance());
    }
    void TearDown() override
    {
        RoomEntryTest::TearDown();
        Res_UnInitializeResMrg();
    }
};

}  // namespace roomtest
