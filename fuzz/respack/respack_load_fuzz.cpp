// libFuzzer: arbitrary bytes as "resource/config.db" of a program folder; when the manager takes
// them, every query runs over what it read.
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder is made once per process, on the first call, so successive inputs reuse the same
// path. mkdtemp writes the unique name into tmpl itself, which is why tmpl is read after the call;
// if it returns null, /tmp is used instead.
const std::string& Folder()
{
    static const std::string folder = [] {
        char tmpl[] = "/tmp/orma-respack-fuzz-XXXXXX";
        std::string f = mkdtemp(tmpl) ? tmpl : "/tmp";
        ::mkdir((f + "/resource").c_str(), 0700);
        return f;
    }();
    return folder;
}

// No result is compared with anything: a query fails here only by crashing or tripping a
// sanitizer. The output objects are shared across the loop, so a later call can receive one that
// an earlier call has filled.
void RunEveryQuery(IResourceMrg* m)
{
    // Two values contain their own token, so a filler that scanned inserted text again would never
    // finish.
    const TokenMap tokens{{u"{<!1!>}", u"<img src={<!1!>} />"}, {u"{<!3!>}", u"name"}, {u"{<!9!>}", u"{<!9!>}"}};
    std::u16string text;
    int v = 0;
    std::vector<std::int32_t> ids;
    ServerLineTable lines;
    m->GetServerLines(lines);
    ClientSettings settings;
    m->GetClientSettings(settings);
    ChatLineRecord hint;
    EmoticonRecord emoticon;
    EmoticonCategory category;
    ActEmoticonRecord act;
    LevelInfoRecord level;
    for (int id : {-1, 0, 1, 2, 3, 4, 5, 6, 9, 16, 101, 801, 1000, 2000}) {
        m->GetHintTemplate(hint, id);
        for (int kind : {1, 2, 3, 11}) m->GetChatTemplate(text, id, tokens, kind);
        m->GetNumberById(id, v);
        m->GetTextById(id, text);
        m->GetGiftKind(v, id);
        m->GetEmoticon(emoticon, id);
        // This key comes from the record the line above was given, so it can reach pictures the
        // fixed ids miss.
        m->GetImagePath(text, emoticon.pictureKey);
        m->GetCategoryEmoticons(category, id);
        m->GetActEmoticon(act, id);
        m->GetLevelInfo(level, id);
        for (int right : {1, 33, 70}) {
            m->HasRight(v, id, 0, right);
            m->HasRight(v, id, 2, right);
        }
        m->GetEnterTemplate(text, id, tokens, 1);
        m->GetLevelIcon(text, id);
        m->GetLevelIcon2(text, id);
        m->GetLevelName(text, id);
        m->GetLevelFlag(v, id);
        m->GetLevelLimit(v, id);
        m->GetRoomLineTemplate(text, tokens, id);
        // The id -1 wraps to 4294967295 here, which tries the top of the unsigned key range.
        m->GetImagePath(text, static_cast<std::uint32_t>(id));
        m->GetFlashPath(text, id);
        m->GetRoomNotice(text, id);
        m->GetSoundPath(text, id);
    }
    m->GetDefaultEmoticons(ids);
    m->GetEmoticonCategories(ids);
    m->GetActEmoticons(ids);
    m->GetLevels(ids);
    m->GetLevelByTitle(v, u"房主");
    m->GetConfigValue(u"REGISTER");
    m->GetConfigValue(u"");
    ServerRecord record{};
    m->TakeServerRecord(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string pack = Folder() + "/resource/config.db";
    // Mode "wb" truncates, so a short input keeps no tail of a longer one before it. Closing
    // flushes the bytes before the load below reads them.
    if (FILE* f = std::fopen(pack.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const std::u16string config = plat::Utf8ToUtf16(Folder() + "/config.db");
    const std::u16string resource = plat::Utf8ToUtf16(Folder() + "/resource");
    if (Res_InitializeConfigfile(config.c_str(), resource.c_str())) {
        if (IResourceMrg* m = Res_GetResMrgInstance()) RunEveryQuery(m);
    }
    // This runs after a refused load too, because the same process goes on to the next input.
    Res_UnInitializeResMrg();
    return 0;
}
