// skinviewer over every window of the generated skin and of the gallery skin: each picture it
// saves has the size of the window's BkN bitmap, and a shaped window's mask-coloured corners lie
// outside its shape (transparent in the picture) while nothing of the mask colour shows.
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "skinui/skinkit/skin_loader.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Viewed {
    int exitCode = -1;
    QString output;
    QImage picture;
};

QString Viewer() { return QString::fromStdU16String(plat::ModuleFolderW() + u"/skinviewer"); }

// Starts skinviewer offscreen with `args`.
void StartViewer(QProcess& p, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(Viewer(), args);
}

Viewed View(const QString& skinFolder, const QString& window, const QStringList& extra = {})
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    QProcess p;
    StartViewer(p, QStringList{window, QStringLiteral("--skin"), skinFolder, QStringLiteral("--shot"), shot} + extra);
    Viewed v;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return v;
    }
    v.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    v.output = QString::fromUtf8(p.readAllStandardOutput());
    v.picture.load(shot);
    return v;
}

void CheckSkin(const std::u16string& folder, std::size_t expectedWindows)
{
    ASSERT_EQ(SkinKit::LoadSkinFile(folder + u"/main.skin"), SkinKit::kSkinOk);
    const auto& windows = SkinKit::GetWindowRecords();
    if (expectedWindows) {
        EXPECT_EQ(windows.size(), expectedWindows);
    }
    const QRgb magenta = qRgb(255, 0, 255);
    for (const SkinKit::SkinWindowRecord& w : windows) {
        const std::string name = plat::Utf16ToUtf8(w.ids);
        const QImage bkN(QString::fromStdU16String(folder + u"/" + w.bkN));
        ASSERT_FALSE(bkN.isNull()) << name;
        const Viewed v = View(QString::fromStdU16String(folder), QString::fromStdString(name));
        ASSERT_EQ(v.exitCode, 0) << name;
        ASSERT_FALSE(v.picture.isNull()) << name;
        EXPECT_EQ(v.picture.size(), bkN.size()) << name;
        const QImage shot = v.picture.convertToFormat(QImage::Format_ARGB32);
        int magentaShown = 0;
        int cornersInside = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                if (qAlpha(p) == 255 && (p & 0xFFFFFF) == (magenta & 0xFFFFFF)) ++magentaShown;
                if (w.isUseMaskColor && (bkN.pixel(x, y) & 0xFFFFFF) == (magenta & 0xFFFFFF) && qAlpha(p) != 0)
                    ++cornersInside;
                if (!w.isUseMaskColor && qAlpha(p) != 255) ++cornersInside;
            }
        }
        EXPECT_EQ(magentaShown, 0) << name << ": the mask colour shows";
        EXPECT_EQ(cornersInside, 0) << name
                                    << (w.isUseMaskColor ? ": mask pixels inside the shape"
                                                         : ": an unshaped window with holes");
        if (w.isUseMaskColor) {
            EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0) << name << ": its corner";
        }
    }
    SkinKit::ReleaseSkin();
}

TEST(SkinViewer, EveryGeneratedWindow) { CheckSkin(plat::ModuleFolderW() + u"/Skins/Orma", 36); }

TEST(SkinViewer, EveryGalleryWindow) { CheckSkin(plat::ModuleFolderW() + u"/skin-gallery/Skins/Orma", 0); }

TEST(SkinViewer, ModalRunsAndClearFailures)
{
    const QString skin = QString::fromStdU16String(plat::ModuleFolderW() + u"/Skins/Orma");
    const Viewed modal = View(skin, QStringLiteral("1164"), {QStringLiteral("--modal")});
    EXPECT_EQ(modal.exitCode, 0);
    EXPECT_TRUE(modal.output.contains(QStringLiteral("DoModal 1"))) << modal.output.toStdString();
    EXPECT_EQ(modal.picture.size(), QSize(320, 160));

    const Viewed sized =
        View(skin, QStringLiteral("IDW_CHAT_INPUT"), {QStringLiteral("--size"), QStringLiteral("600x130")});
    EXPECT_EQ(sized.exitCode, 0);
    EXPECT_EQ(sized.picture.size(), QSize(600, 130));
    const Viewed small =
        View(skin, QStringLiteral("IDW_CHAT_INPUT"), {QStringLiteral("--size"), QStringLiteral("50x20")});
    EXPECT_EQ(small.picture.size(), QSize(371, 92)) << "never below the background's size";

    EXPECT_EQ(View(skin, QStringLiteral("IDW_NO_SUCH_WINDOW")).exitCode, 1);
    EXPECT_EQ(View(skin, QStringLiteral("4711")).exitCode, 1);
    EXPECT_EQ(View(skin + QStringLiteral("/missing"), QStringLiteral("1077")).exitCode, 1);
    QProcess usage;
    usage.start(Viewer(), QStringList{QStringLiteral("--bogus")});
    ASSERT_TRUE(usage.waitForFinished(10000));
    EXPECT_EQ(usage.exitCode(), 2);
}

// The panes demo in a window of its own: the two panes, the bar between them, the playing picture
// in the upper pane and the rich edit with its Chinese text in the lower one.
TEST(SkinViewer, PanesDemo)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("demo.png"));
    QProcess p;
    StartViewer(p, QStringList{QStringLiteral("--demo"), QStringLiteral("panes"), QStringLiteral("--shot"), shot});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage picture = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(480, 360));
    // The bar's centre halves the window: upper pane, bar (its grey), lower pane.
    EXPECT_EQ(QColor(picture.pixel(240, 100)), QColor(232, 240, 250));
    EXPECT_EQ(QColor(picture.pixel(240, 179)), QColor(125, 125, 125));
    EXPECT_EQ(QColor(picture.pixel(4, 300)), QColor(250, 244, 228));
    // The picture (the ring of dots) at the upper pane's left, under its caption.
    int dots = 0;
    for (int y = 28; y < 28 + 56; ++y)
        for (int x = 8; x < 8 + 56; ++x) dots += QColor(picture.pixel(x, y)) == QColor(30, 90, 210) ? 1 : 0;
    EXPECT_GT(dots, 20) << "the lit dot of the animation";
    // The editor's text: dark pixels inside its white field.
    int ink = 0;
    for (int y = 210; y < 240; ++y)
        for (int x = 12; x < 300; ++x) ink += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(ink, 30) << "the editor's Chinese text";

    // Wrong uses of the option are usage errors.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--demo"), QStringLiteral("other")}, QStringList{QStringLiteral("--demo")},
          QStringList{QStringLiteral("--demo"), QStringLiteral("panes"), QStringLiteral("1058")},
          QStringList{QStringLiteral("--demo"), QStringLiteral("trees"), QStringLiteral("--html")},
          QStringList{QStringLiteral("--demo"), QStringLiteral("trees"), QStringLiteral("1058")}}) {
        QProcess bad;
        StartViewer(bad, args);
        ASSERT_TRUE(bad.waitForFinished(30000));
        EXPECT_EQ(bad.exitCode(), 2) << args.join(' ').toStdString();
    }
}

// The lists demo with the generated skin's images: the skinned header over the rows, the rows'
// text and icons over the demo's picture, the self-drawn bar beside them; and the member page's
// skinned list.
TEST(SkinViewer, ListsDemoAndTheMemberPagesList)
{
    const QString folder = QString::fromStdU16String(plat::ModuleFolderW() + u"/Skins/Orma");
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("lists.png"));
    QProcess p;
    StartViewer(p, QStringList{QStringLiteral("--demo"), QStringLiteral("lists"), QStringLiteral("--shot"), shot});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage picture = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(640, 420));
    // The header's normal image (its middle) across the list's top, at (10, 10).
    const QImage header = QImage(folder + QStringLiteral("/ctl_header_n.bmp")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(header.isNull());
    EXPECT_EQ(picture.pixel(80, 18), header.pixel(header.width() / 2, header.height() / 2));
    // Rows of dark text and coloured icons, the picture's pale grid between them.
    int ink = 0, icons = 0, grid = 0;
    for (int y = 30; y < 400; ++y)
        for (int x = 12; x < 360; ++x) {
            const QColor c(picture.pixel(x, y));
            ink += c.lightness() < 80;
            icons += c.saturation() > 150 && c.value() > 100;
            grid += c == QColor(196, 214, 238) || c == QColor(200, 218, 240);
        }
    EXPECT_GT(ink, 500) << "the rows' text";
    EXPECT_GT(icons, 500) << "an icon in every row";
    EXPECT_GT(grid, 1000) << "the picture through the list's white";
    // The bar's groove beside the rows: the skin's groove image at the top of the bar.
    const QImage groove = QImage(folder + QStringLiteral("/ctl_sb_groove_n.bmp")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(groove.isNull());
    EXPECT_EQ(picture.pixel(374 + 8, 27 + 7), groove.pixel(8, 7)) << "the up arrow";

    // The member page's list in its place, under the skin's header images.
    const Viewed page = View(folder, QStringLiteral("1134"));
    ASSERT_EQ(page.exitCode, 0);
    const QImage members = page.picture.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(members.pixel(160, 50), header.pixel(header.width() / 2, header.height() / 2));
    EXPECT_NE(members.pixel(160, 150), header.pixel(header.width() / 2, header.height() / 2));

    QProcess bad;
    StartViewer(bad, QStringList{QStringLiteral("--demo"), QStringLiteral("lists"), QStringLiteral("1134")});
    ASSERT_TRUE(bad.waitForFinished(30000));
    EXPECT_EQ(bad.exitCode(), 2);
}

// The trees demo with the generated skin's images: the tree's skinned bar beside its rows, the tree
// list's header over three columns, and the thumbnail view's first picture, the demo's own drawing
// (its sun), in the first cell.
TEST(SkinViewer, TreesDemo)
{
    const QString folder = QString::fromStdU16String(plat::ModuleFolderW() + u"/Skins/Orma");
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("trees.png"));
    QProcess p;
    StartViewer(p, QStringList{QStringLiteral("--demo"), QStringLiteral("trees"), QStringLiteral("--shot"), shot});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage picture = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(900, 500));
    // The tree (10, 10, 200 wide) overflows: the skin's groove at the top of the bar over its right
    // strip, 17 pixels wide.
    const QImage groove = QImage(folder + QStringLiteral("/ctl_sb_groove_n.bmp")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(groove.isNull());
    EXPECT_EQ(picture.pixel(210 - 17 + 8, 10 + 7), groove.pixel(8, 7)) << "the tree's up arrow";
    // The tree list (220, 10): the header's normal image in its second column (340..416), right of
    // the caption.
    const QImage header = QImage(folder + QStringLiteral("/ctl_header_n.bmp")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(header.isNull());
    EXPECT_EQ(picture.pixel(405, 10 + 12), header.pixel(header.width() / 2, header.height() / 2));
    // Rows of text across the three columns.
    int ink[3] = {0, 0, 0};
    const int columns[4] = {220, 340, 416, 476};
    for (int c = 0; c < 3; ++c)
        for (int y = 40; y < 480; ++y)
            for (int x = columns[c] + 2; x < columns[c + 1] - 2; ++x) ink[c] += qGray(picture.pixel(x, y)) < 100;
    for (int c = 0; c < 3; ++c) EXPECT_GT(ink[c], 200) << "column " << c;
    // The thumbnail view (510, 10): the first cell 10 pixels in, its picture 4 pixels inside, the
    // sun of picture 1 at (12, 12) of it.
    EXPECT_EQ(QColor(picture.pixel(510 + 10 + 4 + 12, 10 + 4 + 12)), QColor(255, 214, 40));
    int suns = 0;
    for (int y = 10; y < 490; ++y)
        for (int x = 510; x < 890; ++x) suns += QColor(picture.pixel(x, y)) == QColor(255, 214, 40);
    EXPECT_GT(suns, 12 * 150) << "a sun in each of the twelve cells shown";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
