// The web engine of the program's embedded pages, and what must happen before it can run.
//
// Every program (and every test program) that shows web pages calls PrepareWebEngine() in main,
// before it creates the QApplication: the engine shares its graphics context with the widgets,
// draws in software (no GPU is assumed), and learns the program's own link schemes. Those
// schemes are registered with path syntax, so inside a page an address such as "ormaid://12" or
// "tolvcb://AbC+/=" keeps its text (no host is read out of it, nothing is lower-cased; the
// engine's QUrl of it is another matter, see web_browser.h). Pages can never load them, and no
// scheme the engine does not know is ever handed to the desktop.
//
// Which thread calls: the main thread, before the QApplication exists.
#pragma once

#include <string>
#include <string_view>

namespace plat::ui::web {

// Idempotent. Also registers the browser window class (web_browser.h) and the chat view class
// (chat_view.h).
void PrepareWebEngine();

// The program's link schemes: "ormaid", "vcx", "ormap", "tolvcb", "tolhide", "tolgrp",
// "tolgame", "flashgame", "ahttp". `scheme` without the colon; ASCII case is ignored.
bool IsProgramScheme(std::u16string_view scheme);

// The scheme of an address ("HTTP" of "HTTP://x"), lower-cased; empty when the text does not
// start with one (a relative link, or a path such as "C:\x" whose "scheme" is one letter).
std::u16string SchemeOf(std::u16string_view address);

}  // namespace plat::ui::web
