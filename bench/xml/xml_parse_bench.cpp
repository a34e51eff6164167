// xml_parse_vs_pugixml: parse throughput of CXmlDocument over pugixml's on a generated 1 MB
// document of nested elements with attributes and text (each parser gets its own text form:
// UTF-16 for ours, UTF-8 for pugixml). Prints `name value` lines.
#include "foundation/xml/xml_document.h"
#include "platform/base/text.h"

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

namespace {

std::string MakeDocument(std::size_t targetBytes)
{
    std::mt19937 rng(7);
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config>\n";
    int id = 0;
    while (s.size() < targetBytes) {
        s += "  <nav name=\"section" + std::to_string(id) + "\" value=\"http://example.com/p?id=" + std::to_string(id) +
             "&amp;k=" + std::to_string(rng() % 1000) + "\">\n";
        const int items = 3 + static_cast<int>(rng() % 5);
        for (int i = 0; i < items; ++i) {
            s += "    <secnav name=\"item" + std::to_string(i) + "\" value=\"" + std::to_string(rng()) + "\">";
            s += "<title lang=\"zh\">\xe6\x88\xbf\xe9\x97\xb4 " + std::to_string(i) + " &lt;hot&gt;</title>";
            s += "<count>" + std::to_string(rng() % 100000) + "</count><flag/></secnav>\n";
        }
        s += "  </nav>\n";
        ++id;
    }
    s += "</config>\n";
    return s;
}

template <typename F>
double BestSeconds(int runs, F&& f)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main()
{
    const std::string utf8 = MakeDocument(1 << 20);
    const std::u16string utf16 = plat::Utf8ToUtf16(utf8);
    constexpr int kRuns = 30;

    // Every run must parse: a figure of a parse that failed would time the failure.
    int ours = 0;
    CXmlDocument doc;
    const double tOurs = BestSeconds(kRuns, [&] { ours += doc.SetDocument(utf16) && doc.FindElement(u"config"); });
    int theirs = 0;
    pugi::xml_document p;  // reused like ours, so neither pays for building its object
    const double tPugi =
        BestSeconds(kRuns, [&] { theirs += p.load_buffer(utf8.data(), utf8.size()) && p.child("config"); });
    if (ours != kRuns || theirs != kRuns) {
        std::fprintf(stderr, "parses that succeeded: ours %d, pugixml %d, of %d each\n", ours, theirs, kRuns);
        return 1;
    }

    // Both saw the same document: count the innermost elements through each.
    long oursCount = 0, theirsCount = 0;
    doc.FindElement(u"config");
    while (doc.FindChildElement(u"nav")) {
        doc.EnterElement();
        while (doc.FindChildElement(u"secnav")) ++oursCount;
        doc.LeaveElement();
    }
    for (pugi::xml_node nav : p.child("config").children("nav")) {
        for (pugi::xml_node sec : nav.children("secnav")) {
            (void)sec;
            ++theirsCount;
        }
    }
    if (oursCount == 0 || oursCount != theirsCount) {
        std::fprintf(stderr, "element counts differ: %ld vs %ld\n", oursCount, theirsCount);
        return 1;
    }

    const double mb = static_cast<double>(utf8.size()) / (1024.0 * 1024.0);
    std::printf("xml_parse_vs_pugixml %.3f\n", tPugi / tOurs);
    std::printf("xml_parse_mb_per_s %.1f\n", mb / tOurs);
    std::printf("pugixml_parse_mb_per_s %.1f\n", mb / tPugi);
    return 0;
}
