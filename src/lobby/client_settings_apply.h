// The client settings applied after login and by the login window's register button: the room
// counters, the skin colours, the registration address with its setup and hardware query, and
// the room font from "usersetting.ini".
//
// Which thread calls: the update-check worker, or the UI thread while no check runs.
#pragma once

#include <string>

// Colours, registration address with its query, room font. False when the program's own path
// cannot be had or the settings-file path would pass 260 characters.
bool ApplyClientSettings();

// "&unid=<u>&hosid=<h>" from the installer's path kept in "SetupInfo.ini" ("SetupPath"), or
// empty when the path does not name the installer in a form that carries both.
std::u16string SetupQueryOfPath(const std::u16string& setupPath);

// "&hwareid=" followed by the hardware id: the disk serial when usable, otherwise the random
// identifier kept in "usersetting.ini" ([ROOMFONT] "HWGD"), made and written on first use.
std::u16string BuildHardwareIdQuery();
// The same with the serial given (as the disk answered it, possibly empty).
std::u16string BuildHardwareIdQueryFor(const std::u16string& serial);

// A new random identifier as "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X" (the third group
// in lower case); empty when the generator fails.
std::u16string NewGuidText();
