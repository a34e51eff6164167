// The resource manager's costs: initialising from the generated pack, one rights query, and
// filling a chat template of six tokens. Prints `name value` lines (median of repeated runs).
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/respack/token_fill.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Takes a copy, so sorting leaves the caller's samples in order. The vector must not be empty; the
// run counts here are odd (21 and 7), so the index lands on the true middle.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string run = argc > 1 ? argv[1] : ORMA_RUN_DIR;
    const std::u16string config = plat::Utf8ToUtf16(run + "/config.db");
    const std::u16string resource = plat::Utf8ToUtf16(run + "/resource");

    std::vector<double> init;
    // Each round pairs an initialise with an uninitialise, so the next one starts from an unloaded
    // manager. The sample is stored before the teardown, which therefore stays out of the time.
    for (int i = 0; i < 21; ++i) {
        const auto t0 = Clock::now();
        if (!Res_InitializeConfigfile(config.c_str(), resource.c_str())) {
            std::fprintf(stderr, "cannot read the pack: %s\n", Res_LastError().c_str());
            return 1;
        }
        init.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        Res_UnInitializeResMrg();
    }
    std::printf("respack_init_ms %.3f\n", Median(init));

    // The last round left the manager uninitialised, so it is loaded once more. The instance
    // fetched here serves both loops below, until the final uninitialise.
    Res_InitializeConfigfile(config.c_str(), resource.c_str());
    IResourceMrg* m = Res_GetResMrgInstance();
    constexpr int kQueries = 1000000;
    std::vector<double> rights;
    long granted = 0;
    for (int r = 0; r < 7; ++r) {
        const auto t0 = Clock::now();
        // The two varying arguments run through 1 to 6 and 1 to 80, so the pairs repeat after 240
        // queries: i = 79 asks with 2 and 80, i = 240 with 1 and 1 again.
        for (int i = 0; i < kQueries; ++i) {
            int v = 0;
            // Levels and rights spread over the table, with a target for the "lower" rule.
            m->HasRight(v, 1 + i % 6, 2, 1 + i % 80);
            // Summing the answers, which feed the exit status, keeps the results in use.
            granted += v;
        }
        // One sample is the mean over a million queries, since a single query is too short to time
        // by itself; the median is then taken over seven such means.
        rights.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kQueries);
    }
    std::printf("hasright_query_ns %.1f\n", Median(rights));

    // The map a user event builds (ten tokens); the template uses six of them.
    const TokenMap tokens{{u"{<!1!>}", u"大厅"},
                          {u"{<!2!>}", u"7"},
                          {u"{<!3!>}", u"爱丽丝"},
                          {u"{<!4!>}", u"Bob"},
                          {u"{<!5!>}", u"<a href=ormaid://1001 oncontextmenu=getMousePoint('1001')>爱丽丝</a>"},
                          {u"{<!6!>}", u"<a href=ormaid://1002 oncontextmenu=getMousePoint('1002')>Bob</a>"},
                          {u"{<!7!>}", u"1001"},
                          {u"{<!8!>}", u"1002"},
                          {u"{<!9!>}", u"234567"},
                          {u"{<!10!>}", u"23万"}};
    constexpr int kFills = 100000;
    std::vector<double> fills;
    std::size_t chars = 0;
    for (int r = 0; r < 7; ++r) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kFills; ++i) {
            // A fresh string each time, so its allocation counts as part of the fill.
            std::u16string out;
            m->GetChatTemplate(out, 4, tokens, 1);
            chars += out.size();
        }
        fills.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kFills);
    }
    std::printf("chat_template_fill_us %.3f\n", Median(fills));
    Res_UnInitializeResMrg();
    // The condition becomes the exit status: 0 normally, 1 if the templates produced no text at
    // all.
    return granted < 0 || chars == 0;
}
