// The login's automatic line check against the community web fixture, a refused port and no
// address: only an answer of 200 with the body "1" exactly chooses the second host list; the
// result is what the line dialog later reads.
#include "check_update_support.h"
#include "../session/closed_port.h"

#include "lobby/wnd_change_line.h"
#include "lobby/wnd_login.h"
#include "platform/respack/resource_mrg.h"

namespace {

class LineCheck : public check_test::ProgramFolderTest {
protected:
    // Points the pack's "DOUBLELINE_INDETIFY_URL" at `url` and reads the configuration again.
    void SetLineUrl(const std::string& url)
    {
        Sql("UPDATE config SET value = '" + url + "' WHERE key = 'DOUBLELINE_INDETIFY_URL'");
        Res_UnInitializeResMrg();
        InitClientSettings();
        g_serverLines.Clear();
        ASSERT_TRUE(LoadConfigDb());
    }
};

TEST_F(LineCheck, OnlyAnExactOneChoosesTheSecondList)
{
    enum Where { kFixture, kRefused, kNoAddress };
    struct Row {
        const char* name;
        Where where;
        const char* route;  // the fixture's answer for the check page
        int line;
    } rows[] = {
        {"one", kFixture, R"({"body": "1", "type": "text/plain"})", 1},
        {"one as html", kFixture, R"({"body": "1"})", 1},
        {"one and a blank", kFixture, R"({"body": "1 ", "type": "text/plain"})", 0},
        {"one and a line end", kFixture, R"({"body": "1\n", "type": "text/plain"})", 0},
        {"zero", kFixture, R"({"body": "0", "type": "text/plain"})", 0},
        {"empty body", kFixture, R"({"body": "", "type": "text/plain"})", 0},
        {"404 with one", kFixture, R"({"status": 404, "body": "1", "type": "text/plain"})", 0},
        {"500 with one", kFixture, R"({"status": 500, "body": "1", "type": "text/plain"})", 0},
        {"cut body", kFixture, R"({"body": "1", "type": "text/plain", "cut": 0})", 0},
        // A server that takes the request and never answers: the check's bound ends the wait.
        {"stalled", kFixture, R"({"stall": true})", 0},
        {"refused", kRefused, nullptr, 0},
        {"empty address", kNoAddress, nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string url;
        if (row.where == kFixture) {
            ASSERT_TRUE(web->Route("/line.htm", row.route));
            url = Url("/line.htm");
        } else if (row.where == kRefused) {
            url = "http://127.0.0.1:" + std::to_string(sessiontest::ClosedPort()) + "/line.htm";
        }
        SetLineUrl(url);
        const int asked = web->Count(QStringLiteral("/line.htm"));
        // The opposite of the expected answer first: the check must overwrite it.
        g_nAutoLine = 1 - row.line;
        EXPECT_EQ(CWndLogin::CheckLineByUrl(), row.line);
        EXPECT_EQ(g_nAutoLine, row.line);
        EXPECT_EQ(web->Count(QStringLiteral("/line.htm")) - asked, row.where == kFixture ? 1 : 0);
    }
}

}  // namespace
