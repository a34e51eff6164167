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

Viewed View(const QString& skinFolder, const QString& window, const QStringList& extra = {})
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(Viewer(),
            QStringList{window, QStringLiteral("--skin"), skinFolder, QStringLiteral("--shot"), shot} + extra);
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
    EXPECT_EQ(small.picture.size(), QSize(520, 96)) << "never below the background's size";

    EXPECT_EQ(View(skin, QStringLiteral("IDW_NO_SUCH_WINDOW")).exitCode, 1);
    EXPECT_EQ(View(skin, QStringLiteral("4711")).exitCode, 1);
    EXPECT_EQ(View(skin + QStringLiteral("/missing"), QStringLiteral("1077")).exitCode, 1);
    QProcess usage;
    usage.start(Viewer(), QStringList{QStringLiteral("--bogus")});
    ASSERT_TRUE(usage.waitForFinished(10000));
    EXPECT_EQ(usage.exitCode(), 2);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
