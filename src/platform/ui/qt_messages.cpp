// Qt's messages to the debugger output.
#include "platform/ui/qt_messages.h"

#include "platform/base/debug_output.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace plat::ui {
namespace {

void QtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // As Qt would print it (its message pattern, QT_MESSAGE_PATTERN, applies).
    const QString line = qFormatLogMessage(type, context, message) + QLatin1Char('\n');
    if (type == QtFatalMsg) {
        std::fputs(line.toLocal8Bit().constData(), stderr);
        return;
    }
    plat::OutputDebugText(line.toStdU16String());
}

}  // namespace

void RouteQtMessages() { qInstallMessageHandler(&QtMessage); }

}  // namespace plat::ui
