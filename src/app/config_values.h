// The client's configuration: the settings block g_clientSettings and the server lines, read
// from the resource manager; the configuration values read at the login window's creation; the
// rights test around the manager's rights query.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/respack/client_settings.h"
#include "platform/respack/resource_mrg.h"

#include <string>

// Zeroed at start-up and then filled by the manager; read and changed by the windows.
extern ClientSettings g_clientSettings;
extern ServerLineTable g_serverLines;

// The configuration value "CLIENTSPID" and the application name "SZ_APPLICATION_NAME" as the
// windows name them: fields of the block.
inline DWORD& g_nClientSpId = g_clientSettings.clientSpId;
inline char16_t (&g_szAppName)[64] = g_clientSettings.appName;

// The chat input's switches that block gift announcements and fireworks shows (1 = blocked):
// room preference bytes of the block.
inline BYTE& g_blockGifts = g_clientSettings.pref17651;
inline BYTE& g_blockFireworks = g_clientSettings.pref17662;

// Zeroes the block and sets the defaults the client starts with: bytes 17650 and 17657 and the
// word 17664 to 1. Which thread calls: the UI thread, at start-up.
void InitClientSettings();

// Initialises the manager from "config.db" in the resource folder beside the executable, fills
// g_serverLines, copies the nine configuration values into their fields (cut to each field's
// width), then un-initialises the manager. False when the configuration cannot be read; the
// fields keep what they held. Which thread calls: the UI thread (the login window's creation).
bool LoadConfigDb();

// Initialises the manager after login (`acceptText` the login's acceptance text, `networkLine`
// the member's line), keeps it in g_pResourceMrg, fills g_serverLines and g_clientSettings and
// hands the session the upload host, port and snapshot period. False when it cannot.
// Which thread calls: the update-check worker.
bool InitResourceManager(const std::u16string& acceptText, int networkLine);

// The manager's rights query: false without a manager or when the query does not answer (out
// untouched); otherwise out (when given) := the value, and true when it is not 0.
// Which thread calls: any.
bool CheckUserRight(int level, int targetLevel, int right, int* out);

// The page opened for customer service when no address is configured: a page of the resource
// folder, as a file URL.
std::u16string DefaultCustomServiceUrl();
