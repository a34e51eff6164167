// The page every embedded view of the program uses as its base: pages come from other people, so
// they get no dialogs of any kind (alerts, confirmations, prompts, file choosers), and what they
// write to their console is not the program's to print.
//
// Which thread calls: the UI thread.
#pragma once

#include <QWebEnginePage>

namespace plat::ui::web::detail {

class QuietPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
    void javaScriptAlert(const QUrl&, const QString&) override { }
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override { }
};

}  // namespace plat::ui::web::detail
