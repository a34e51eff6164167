// What the chat views take from the program: the sanitizer's context (the program folder, the
// image-upload host of the settings, the resource manager's dice path), the folder their
// documents resolve relative addresses against, and the request filter of every chat view.
//
// Which thread calls: the UI thread.
#pragma once

#include "chat/chat_sanitizer.h"

#include <string>

ChatSanitizerContext CurrentChatSanitizerContext();
// The program folder.
std::u16string ChatViewBaseFolder();
// Lets the chat views request only what the sanitizer's picture rule allows (installed once).
void InstallChatViewRequestFilter();
