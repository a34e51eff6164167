// The shared headers of the test programs compiled with Qt's headers: test_headers.h and the Qt
// headers their sources and the windows' headers include most. QtTest stays out: its headers
// read macros whose values differ from one test folder to the next.
#pragma once

#include "test_headers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>
