// The globals the program builds before its entry, in the order it has always built them; at
// exit each is destroyed in the reverse order. They are defined in one place, by
// ORMA_ENTRY_GLOBALS(AppClass) in the entry's file: the product's with COrmaApp (app_globals.cpp,
// which the linker takes from the library only when the entry defines none itself), the test
// build's with its own application class.
//
//  1  g_serverLines      three entries and two maps, empty
//  2  theApp             the application object (no Qt: the QApplication does not exist yet)
//  3  g_clientSettings   all zero, its text empty
//  4  the shared-pointer count lock (g_csRefPtr), held with its "initialised" byte
//  5  the skin library's path strings and in-memory text files
//  6  the Base64 decoding table: built by the compiler, before anything runs
//  7  the chat input's run-time library slot: the rich edit here is the window layer's own, so
//     nothing is loaded and there is nothing to hold
//  8  the room-object lock (g_csRoomEntry), held with its "initialised" byte
//  9  the media engine's capture-device list: an empty list, constant-initialised in its library
//
// Which thread calls: the program's start (before main) and its end (after main).
#pragma once

#include "app/config_values.h"
#include "shell/orma_app.h"
#include "foundation/socket/refptr.h"
#include "platform/base/sync.h"
#include "session/room_object.h"
#include "skinui/skinkit/skin_loader.h"

namespace entry_globals {
// Builds the skin library's strings and files at this point of the order.
inline bool BuildSkinStrings()
{
    (void)SkinKit::GetSkinFolder();
    return true;
}
}  // namespace entry_globals

#define ORMA_ENTRY_GLOBALS(AppClass)                                                                                   \
    ServerLineTable g_serverLines;                                                                                     \
    static AppClass g_entryApplication;                                                                                \
    COrmaApp& theApp = g_entryApplication;                                                                             \
    ClientSettings g_clientSettings;                                                                                   \
    static plat::CriticalSectionHolder g_refPtrSection(g_csRefPtr);                                                    \
    static const bool g_skinStringsBuilt = entry_globals::BuildSkinStrings();                                          \
    static plat::CriticalSectionHolder g_roomObjectsSection(g_csRoomEntry)
