// The room management dialog's automatic-chat page inside a real room window (offscreen), over a
// real "omlocal.db" read back with the sqlite3 tool: the member types into the editor, presses
// the buttons and keys, and the boxes are answered by the script and logged.
#include "room_window_fixture.h"

#include "app/local_database.h"
#include "chat/chat_edit_ctrl.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/framework_controls.h"
#include "room/auto_chat_table.h"
#include "room/wnd_tab_chat_mrg.h"

#include <QInputMethodEvent>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

using namespace roomwindowtest;

constexpr char kTooLong[] = "您输入的文字或表情符号过长。";
constexpr char kNothing[] = "您还没有编辑好内容。";
constexpr char kAlready[] = "您已经保存了该条内容。";
constexpr char kListFull[] = "已经保存了20条内容，请先删除旧的内容。";
constexpr char kChoose[] = "请选择需要删除的内容。";

std::string Capture(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class ChatPageTest : public RoomWindowTest {
protected:
    void SetUp() override
    {
        RoomWindowTest::SetUp();
        m_db = (m_dir / "omlocal.db").string();
        m_boxes = m_dir / "boxes.txt";
        ::setenv("ORMA_MSGBOX_SCRIPT", "", 1);
        ::setenv("ORMA_MSGBOX_LOG", m_boxes.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_page && m_page->GetSafeHwnd()) m_page->DestroyWindow();
        m_page.reset();
        CLocalDatabase::GetInstance()->Close();
        ::unsetenv("ORMA_MSGBOX_SCRIPT");
        ::unsetenv("ORMA_MSGBOX_LOG");
        RoomWindowTest::TearDown();
    }

    void OpenDatabase() { CLocalDatabase::GetInstance()->Open(plat::Utf8ToUtf16(m_db).c_str()); }

    // The page as the dialog makes it, in the room window at the dialog's page rectangle.
    CWndTabChatMrg* MakePage(CWndMainRoom* room)
    {
        m_page = std::make_unique<CWndTabChatMrg>(room);
        if (!m_page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, room, 10010)) return nullptr;
        m_page->MoveWindow(7, 57, 329, 250, TRUE);
        plat::ui::PumpMessages();
        return m_page.get();
    }

    QWidget* EditorWidget() { return plat::ui::WidgetForWindow(m_page->Editor()->GetSafeHwnd()); }
    std::u16string EditorText() { return m_page->Editor()->GetWindowText(); }
    CComboBox* List() { return dynamic_cast<CComboBox*>(m_page->GetDlgItem(CWndTabChatMrg::kLineList)); }
    std::vector<std::u16string> ListLines()
    {
        std::vector<std::u16string> out;
        CComboBox* list = List();
        for (int i = 0; list && i < list->GetCount(); ++i) {
            std::u16string text;
            list->GetLBText(i, text);
            out.push_back(text);
        }
        return out;
    }

    // Keys into the editor as the member types them: ASCII as key presses, other text as an
    // input method commits it.
    void Type(const std::u16string& text)
    {
        QWidget* edit = EditorWidget();
        ASSERT_NE(edit, nullptr);
        ::SetFocus(m_page->Editor()->GetSafeHwnd());
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t j = i;
            const bool ascii = text[i] < 0x80;
            while (j < text.size() && (text[j] < 0x80) == ascii) ++j;
            const QString run = QString::fromStdU16String(text.substr(i, j - i));
            if (ascii) {
                QTest::keyClicks(edit, run);
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(run);
                QCoreApplication::sendEvent(edit, &commit);
            }
            i = j;
        }
        plat::ui::PumpMessages();
    }
    // Types `text` into an empty editor and presses the add button.
    void Add(const std::u16string& text)
    {
        if (!EditorText().empty()) {
            ::SetFocus(m_page->Editor()->GetSafeHwnd());
            QTest::keyClick(EditorWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(EditorWidget(), Qt::Key_Delete);
        }
        Type(text);
        Click(m_page->GetSafeHwnd(), CWndTabChatMrg::kAddButton);
    }
    // Chooses the list's line at `index` with the keyboard.
    void Select(int index)
    {
        QWidget* list = plat::ui::WidgetForWindow(List()->GetSafeHwnd());
        ASSERT_NE(list, nullptr);
        ::SetFocus(List()->GetSafeHwnd());
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
        plat::ui::PumpMessages();
    }

    std::string Cli(const std::string& sql) { return Capture("sqlite3 -batch '" + m_db + "' \"" + sql + "\""); }
    // A line column of alice's row as the tool reads it: its storage class and its bytes.
    std::string Column(int column)
    {
        const std::string name = "str" + std::to_string(column);
        return Cli("SELECT typeof(" + name + ") || ':' || hex(" + name + ") FROM Tab_Automatic_Chat WHERE userid = 1001");
    }
    static std::string Blob(const std::u16string& line) { return "blob:" + Hex(plat::Utf16ToUtf8(line)); }
    // The skinned boxes shown since the last call, their messages in order.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> out;
        for (const std::string& line : Lines(m_boxes)) {
            if (line.rfind("CWndMessageBox\t", 0) != 0) continue;
            const std::size_t start = std::string("CWndMessageBox\t").size();
            out.push_back(line.substr(start, line.find('\t', start) - start));
        }
        fs::remove(m_boxes);
        return out;
    }

    std::string m_db;
    fs::path m_boxes;
    std::unique_ptr<CWndTabChatMrg> m_page;
};

TEST_F(ChatPageTest, TheFirstVisitMakesTheTableAndOneRowOfFreeLines)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    OpenDatabase();
    ASSERT_NE(MakePage(room), nullptr);
    EXPECT_EQ(Cli("SELECT sql FROM sqlite_master WHERE name = 'Tab_Automatic_Chat'"),
              plat::Utf16ToUtf8(autochat::kCreateStatement));
    std::string select = "SELECT userid, roomid, strnum";
    std::string free;
    for (int i = 1; i <= 20; ++i) {
        select += ", typeof(str" + std::to_string(i) + ") || ':' || str" + std::to_string(i);
        free += "|text:";
    }
    EXPECT_EQ(Cli(select + " FROM Tab_Automatic_Chat"), "1001|3001|0" + free);
    EXPECT_TRUE(ListLines().empty());
    // The editor lies 20 pixels in, 77 down, and leaves 170 pixels of height to the page.
    RECT client{};
    m_page->GetClientRect(&client);
    const RECT editor = InClient(m_page->GetSafeHwnd(), m_page->Editor()->GetSafeHwnd());
    EXPECT_EQ(editor.left, 20);
    EXPECT_EQ(editor.top, 77);
    EXPECT_EQ(editor.right - editor.left, client.right - 40);
    EXPECT_EQ(editor.bottom - editor.top, client.bottom - 170);

    // A second visit (the table answers "exists") adds no row and shows the stored lines.
    Add(u"你好");
    m_page->DestroyWindow();
    ASSERT_NE(MakePage(room), nullptr);
    EXPECT_EQ(Cli("SELECT count(*) FROM Tab_Automatic_Chat"), "1");
    EXPECT_EQ(ListLines(), std::vector<std::u16string>{u"你好"});
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ChatPageTest, WithoutARoomThePageIsNotMade)
{
    ASSERT_NE(Enter(), nullptr);
    CWndTabChatMrg page(nullptr);
    EXPECT_FALSE(page.Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, 0, 0}, m_frame.get(), 10010));
    EXPECT_EQ(page.GetSafeHwnd(), nullptr);
}

// Each row: the text typed and the message the add button gives (none: kept).
TEST_F(ChatPageTest, LengthsBlanksDuplicatesAndTheTwentyFirstLine)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    OpenDatabase();
    ASSERT_NE(MakePage(room), nullptr);
    const std::u16string with450 = std::u16string(450, u'a');
    const std::u16string emoticon370 = u"@@5" + std::u16string(367, u'c');
    struct Row {
        std::u16string text;
        const char* message;
    };
    const std::vector<Row> rows{
        {u"   ", kNothing},
        {std::u16string(451, u'b'), kTooLong},
        {with450, nullptr},
        {u"x" + emoticon370, kTooLong},
        {emoticon370, nullptr},
        {u"Hello", nullptr},
        {u"hELLO", kAlready},
        {u"  Hello  ", kAlready},
    };
    for (const Row& row : rows) {
        Add(row.text);
        const std::vector<std::string> shown = Messages();
        if (row.message) {
            EXPECT_EQ(shown, std::vector<std::string>{row.message}) << row.text.size();
            // A refusal leaves the editor's text as it was.
            EXPECT_EQ(EditorText(), row.text);
        } else {
            EXPECT_TRUE(shown.empty()) << shown.front();
            EXPECT_TRUE(EditorText().empty());
        }
    }
    EXPECT_EQ(ListLines(), (std::vector<std::u16string>{with450, emoticon370, u"Hello"}));
    EXPECT_EQ(Column(1), Blob(with450));
    EXPECT_EQ(Column(2), Blob(emoticon370));
    EXPECT_EQ(Column(3), Blob(u"Hello"));
    // The new line is the one shown in the list: the clearing message to the drop list leaves it.
    EXPECT_EQ(List()->GetCurSel(), 2);
    EXPECT_EQ(List()->GetWindowText(), u"Hello");

    for (int i = 4; i <= 20; ++i) Add(u"line " + plat::Utf8ToUtf16(std::to_string(i)));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(ListLines().size(), 20u);
    EXPECT_EQ(Column(20), Blob(u"line 20"));
    Add(u"line 21");
    EXPECT_EQ(Messages(), std::vector<std::string>{kListFull});
    EXPECT_EQ(ListLines().size(), 20u);
    EXPECT_EQ(Cli("SELECT count(*) FROM Tab_Automatic_Chat"), "1");
}

// Lines that SQL quoting or the columns' numeric affinity would change are kept as typed; a
// deleted line frees its column for the next one.
TEST_F(ChatPageTest, LinesAreKeptByteForByteAndADeletedColumnTakesTheNextLine)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    OpenDatabase();
    ASSERT_NE(MakePage(room), nullptr);
    const std::vector<std::u16string> lines{u"it's",  u"say \"hi\"", u"100%s", u"a;b",
                                            u"007",   u"1e5",        u"12.50", u"'); DELETE FROM Tab_Automatic_Chat; --"};
    for (const std::u16string& line : lines) Add(line);
    EXPECT_TRUE(Messages().empty());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Column(static_cast<int>(i) + 1), Blob(lines[i]));
    std::vector<std::u16string> loaded;
    CWndTabChatMrg::LoadAutoChat(&loaded);
    EXPECT_EQ(loaded, lines);

    // Nothing chosen: the list asks for a choice.
    Select(0);
    EXPECT_EQ(List()->GetCurSel(), 0);
    Select(2);
    Click(m_page->GetSafeHwnd(), CWndTabChatMrg::kDeleteButton);
    EXPECT_EQ(Column(3), "text:");
    EXPECT_EQ(ListLines().size(), lines.size() - 1);
    Click(m_page->GetSafeHwnd(), CWndTabChatMrg::kDeleteButton);
    EXPECT_EQ(Messages(), std::vector<std::string>{kChoose});
    Add(u"next");
    EXPECT_EQ(Column(3), Blob(u"next"));
    // "007" goes as it came: found by its bytes and freed.
    Select(3);
    std::u16string chosen;
    List()->GetLBText(List()->GetCurSel(), chosen);
    ASSERT_EQ(chosen, u"007");
    Click(m_page->GetSafeHwnd(), CWndTabChatMrg::kDeleteButton);
    EXPECT_EQ(Column(5), "text:");
    EXPECT_EQ(Cli("SELECT count(*) FROM Tab_Automatic_Chat"), "1");
}

// Enter asks whether to keep the line and never reaches the editor; Escape is swallowed.
TEST_F(ChatPageTest, EnterAsksAndNeverReachesTheEditor)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    OpenDatabase();
    ASSERT_NE(MakePage(room), nullptr);
    Type(u"first");
    ::setenv("ORMA_MSGBOX_SCRIPT", "no", 1);
    QTest::keyClick(EditorWidget(), Qt::Key_Return);
    plat::ui::PumpMessages();
    EXPECT_EQ(EditorText(), u"first");
    EXPECT_TRUE(ListLines().empty());
    QTest::keyClick(EditorWidget(), Qt::Key_Escape);
    plat::ui::PumpMessages();
    EXPECT_TRUE(::IsWindowVisible(m_page->GetSafeHwnd()));
    EXPECT_EQ(EditorText(), u"first");

    ::setenv("ORMA_MSGBOX_SCRIPT", "yes", 1);
    QTest::keyClick(EditorWidget(), Qt::Key_Return);
    plat::ui::PumpMessages();
    EXPECT_TRUE(EditorText().empty());
    EXPECT_EQ(ListLines(), std::vector<std::u16string>{u"first"});
    EXPECT_EQ(Column(1), Blob(u"first"));
    const std::vector<std::string> boxes = Lines(m_boxes);
    ASSERT_EQ(boxes.size(), 2u);
    for (const std::string& box : boxes) EXPECT_EQ(box.rfind("提示：\t您是否想保存编辑的内容？\t", 0), 0u) << box;
    EXPECT_EQ(boxes[0].substr(boxes[0].rfind('\t')), "\tNo");
    EXPECT_EQ(boxes[1].substr(boxes[1].rfind('\t')), "\tYes");
}

// The editor's menu (a right click) cuts, copies and pastes through the clipboard.
TEST_F(ChatPageTest, TheEditorsMenuCutsCopiesAndPastes)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    OpenDatabase();
    ASSERT_NE(MakePage(room), nullptr);
    Type(u"hello");
    // Each row: the menu item's position (剪切, 复制, 粘贴) and the editor's text after it.
    struct Row {
        int position;
        std::u16string after;
    };
    const std::vector<Row> rows{{1, u"hello"}, {0, u""}, {2, u"hello"}, {2, u"hellohello"}};
    QTest::keyClick(EditorWidget(), Qt::Key_A, Qt::ControlModifier);
    for (const Row& row : rows) {
        bool ran = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (plat::ui::OpenMenuWindows().empty()) return;
            poll.stop();
            ran = true;
            QWidget* menu = plat::ui::WidgetForWindow(plat::ui::OpenMenuWindows().front());
            for (int i = 0; i <= row.position; ++i) QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        poll.start();
        QWidget* edit = EditorWidget();
        QTest::mouseClick(edit, Qt::RightButton, {}, edit->rect().center());
        plat::ui::PumpMessages();
        EXPECT_TRUE(ran) << row.position;
        EXPECT_EQ(EditorText(), row.after) << row.position;
    }
}

// A database that cannot be written keeps its bytes; the list still takes additions and
// deletions while the page lives.
TEST_F(ChatPageTest, AReadOnlyOrCorruptDatabaseWritesNothingAndTheListStillWorks)
{
    CWndMainRoom* room = Enter();
    ASSERT_NE(room, nullptr);
    for (const bool corrupt : {false, true}) {
        SCOPED_TRACE(corrupt ? "corrupt" : "read-only");
        fs::remove(m_db);
        if (corrupt) {
            std::ofstream(m_db, std::ios::binary) << std::string(4096, '\x5A');
        } else {
            ASSERT_EQ(Capture("sqlite3 -batch '" + m_db + "' \"CREATE TABLE other(a); INSERT INTO other VALUES (1);\""),
                      "");
            ::chmod(m_db.c_str(), 0444);
        }
        const std::string before = ReadFile(m_db);
        OpenDatabase();
        // The owner of every file may write a read-only one all the same: the connection refuses.
        if (!corrupt && ::geteuid() == 0) {
            ASSERT_TRUE(CLocalDatabase::GetInstance()->Execute(u"PRAGMA query_only = 1"));
        }
        ASSERT_NE(MakePage(room), nullptr);
        Add(u"one");
        Add(u"two");
        EXPECT_EQ(ListLines(), (std::vector<std::u16string>{u"one", u"two"}));
        Select(0);
        Click(m_page->GetSafeHwnd(), CWndTabChatMrg::kDeleteButton);
        EXPECT_EQ(ListLines(), std::vector<std::u16string>{u"two"});
        EXPECT_TRUE(Messages().empty());
        m_page->DestroyWindow();
        CLocalDatabase::GetInstance()->Close();
        EXPECT_EQ(ReadFile(m_db), before);
        ::chmod(m_db.c_str(), 0644);
    }
    // Without a database at all the same.
    ASSERT_NE(MakePage(room), nullptr);
    Add(u"three");
    EXPECT_EQ(ListLines(), std::vector<std::u16string>{u"three"});
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
