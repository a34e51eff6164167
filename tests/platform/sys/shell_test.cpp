// The shell's counterparts: splitting desktop-entry command lines, finding the default browser's
// command through stand-in xdg-mime programs and desktop entries in private data folders, and
// handing an address to the desktop's opener.
#include "platform/sys/shell.h"

#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform_test::TempDir;

TEST(BrowserCommand, SplitsIntoArguments)
{
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    // Quotes and backslashes keep blanks inside an argument. %i and %c vanish without leaving an
    // empty argument, and %% becomes a plain %. An empty line gives no arguments, but a pair of
    // quotes gives one empty argument.
    const Case cases[] = {
        {"web --new-tab", {"web", "--new-tab"}},
        {"  \"/opt/My Web/web\"   -x  ", {"/opt/My Web/web", "-x"}},
        {"\"a\\\"b\" c\\ d", {"a\"b", "c d"}},
        {"web %i --name %c %% end", {"web", "--name", "%", "end"}},
        {"", {}},
        {"\"\"", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::SplitCommandLine(c.line), c.args) << c.line;
}

// Creates the folders above the file and replaces any earlier content.
void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A file that cannot be opened reads as empty text, so a missing result fails the comparison
// instead of stopping the test.
std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Each case runs with PATH holding only its own programs and the data folders inside a private
// folder, so the machine's real desktop settings never take part.
class ShellEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a folder of its own the test must not go on to write files. A failed assertion
        // here skips the test body, and TearDown then finds nothing saved to restore.
        ASSERT_FALSE(dir_.path().empty());
        for (const char* name : {"PATH", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            const char* v = std::getenv(name);
            // The value is copied because a later setenv may invalidate getenv's pointer. An empty
            // optional marks a variable that was not set, which TearDown removes rather than
            // setting it to empty text.
            saved_.emplace_back(name, v != nullptr ? std::optional<std::string>(v) : std::nullopt);
        }
        std::filesystem::create_directories(dir_ / "bin");
        setenv("PATH", (dir_ / "bin").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "home").c_str(), 1);
        // The slash binds tighter than the plus, so this joins two full paths with a colon, dirs1
        // ahead of dirs2.
        setenv("XDG_DATA_DIRS", (dir_ / "dirs1" + ":" + dir_ / "dirs2").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    // Puts an executable script into the only folder on PATH. The interpreter is named by its full
    // path and so needs no search.
    void MakeProgram(const std::string& name, const std::string& body)
    {
        const std::string path = dir_ / ("bin/" + name);
        WriteText(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
    }

    TempDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ShellEnvironment, DefaultBrowserCommandTable)
{
    struct Entry {
        const char* folder;  // under the private folder: home, dirs1 or dirs2
        const char* id;
        const char* text;
    };
    struct Case {
        const char* name;
        const char* xdgMime;  // the stand-in's script; null: no xdg-mime at all
        std::vector<Entry> entries;
        bool found;
        const char* command;
    };
    // The type is the third argument, as in "xdg-mime query default TYPE". The closing exit 0
    // makes an unmatched type an empty answer and not a failure, which a case further down tests
    // separately.
    const char* httpAnswersA = "[ \"$3\" = x-scheme-handler/http ] && echo a.desktop\nexit 0\n";
    // The expected commands keep their field codes such as %u: finding the command does not split
    // or expand it.
    const Case cases[] = {
        {"the http handler's entry in the data home",
         httpAnswersA,
         {{"home", "a.desktop", "[Desktop Entry]\nName=A\nExec=/opt/a/browser %u\n"}},
         true,
         "/opt/a/browser %u"},
        {"no http handler: the html handler",
         "[ \"$3\" = text/html ] && echo b.desktop\nexit 0\n",
         {{"home", "b.desktop", "[Desktop Entry]\nExec=b-browser %U\n"}},
         true,
         "b-browser %U"},
        {"found in the second data folder",
         httpAnswersA,
         {{"dirs2", "a.desktop", "[Desktop Entry]\nExec=second %u\n"}},
         true,
         "second %u"},
        {"the data home comes first",
         httpAnswersA,
         {{"dirs1", "a.desktop", "[Desktop Entry]\nExec=system %u\n"},
          {"home", "a.desktop", "[Desktop Entry]\nExec=mine %u\n"}},
         true,
         "mine %u"},
        {"blanks around the id and the line",
         "echo '  a.desktop  '\n",
         {{"home", "a.desktop", "  [Desktop Entry]\n  Exec=spaced %u  \n"}},
         true,
         "spaced %u"},
        {"an Exec line of another group does not count",
         httpAnswersA,
         {{"home", "a.desktop", "[Desktop Action new]\nExec=wrong\n[Desktop Entry]\nName=A\n"}},
         false,
         ""},
        {"an id with a folder is refused",
         "echo ../a.desktop\n",
         {{"home", "a.desktop", "[Desktop Entry]\nExec=escaped\n"}},
         false,
         ""},
        {"an entry that does not exist", httpAnswersA, {}, false, ""},
        {"an empty Exec line", httpAnswersA, {{"home", "a.desktop", "[Desktop Entry]\nExec=\n"}}, false, ""},
        {"xdg-mime fails", "exit 1\n", {{"home", "a.desktop", "[Desktop Entry]\nExec=x\n"}}, false, ""},
        {"no xdg-mime", nullptr, {{"home", "a.desktop", "[Desktop Entry]\nExec=x\n"}}, false, ""},
    };
    for (const auto& c : cases) {
        // Clears what the case before left behind. Otherwise the case whose entry does not exist
        // would find the a.desktop written by the case above it.
        for (const char* folder : {"home", "dirs1", "dirs2"}) std::filesystem::remove_all(dir_ / folder);
        std::filesystem::remove(dir_ / "bin/xdg-mime");
        if (c.xdgMime != nullptr) MakeProgram("xdg-mime", c.xdgMime);
        // Entries go into the "applications" folder of their data folder, for example
        // home/applications/a.desktop.
        for (const auto& e : c.entries) WriteText(dir_ / (std::string(e.folder) + "/applications/" + e.id), e.text);

        std::string command = "untouched";
        EXPECT_EQ(plat::DefaultBrowserCommand(command), c.found) << c.name;
        // The text is compared only on success; what command holds after a failure is left open
        // here.
        if (c.found) {
            EXPECT_EQ(command, c.command) << c.name;
        }
    }
}

TEST_F(ShellEnvironment, OpenerGetsTheAddressAsItsOneArgument)
{
    // The stand-in writes its arguments, one per line, and then renames the file into place.
    const std::string out = dir_ / "opened";
    // The redirection covers the whole loop, so all arguments land in one file. mv is named by its
    // full path because PATH holds only the private folder.
    MakeProgram("xdg-open", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + out + ".tmp\"\n/bin/mv \"" + out +
                                ".tmp\" \"" + out + "\"\n");
    // Holds characters a shell would act on, and blanks. Had a shell parsed it, or had it been
    // split, the file would hold different text or more than one line.
    const std::string address = "http://example.invalid/?a=1;b=$(x) `y` \"z\"";
    ASSERT_EQ(plat::OpenWithDesktop(address), 0);
    // Success from OpenWithDesktop does not mean that the opener has finished, so the test waits
    // up to 1000 times 10 ms, about ten seconds. If the file never comes, ReadText gives empty
    // text and the check fails.
    for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadText(out), address + "\n");
}

// The private program folder is empty here, so there is no xdg-open to find, and the errno value
// comes back as the result.
TEST_F(ShellEnvironment, NoOpenerIsReported) { EXPECT_EQ(plat::OpenWithDesktop("http://example.invalid/"), ENOENT); }

}  // namespace
