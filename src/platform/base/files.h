// Files and folders. The program names its files the Windows way, relative to the executable's
// folder ("Skins\Orma\main.skin", "\skins\ui\"); ResolvePath turns such names into real paths.
// Paths returned are UTF-8 byte strings, as Linux file names are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The folder of the running executable (from /proc/self/exe), without a trailing slash.
std::string ModuleFolder();
std::u16string ModuleFolderW();
// Tests may point the module folder elsewhere (empty restores the real one).
void SetModuleFolder(std::string folder);

// Maps a Windows-style path to a real one: '\' becomes '/'; a path that starts with the module
// folder or with '/' (and is not a '\'-rooted program path) is absolute, every other path lies
// under the module folder; a component whose exact case is absent is found by a case-insensitive
// match in its folder. Components that exist in neither case are kept as written.
std::string ResolvePath(std::u16string_view path);
std::string ResolvePath(std::string_view utf8Path);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
std::int64_t FileSize(const std::string& path);  // -1 when missing
bool ReadFile(const std::string& path, std::string& out);
// Replaces the file whole: writes a temporary file beside it, then renames it over the target,
// so a failure never leaves the target half written.
bool WriteFileAtomic(const std::string& path, std::string_view data);
bool DeleteFilePath(const std::string& path);
bool RenamePath(const std::string& from, const std::string& to);
// Renames, falling back to copy and delete when the two lie on different file systems.
bool MovePath(const std::string& from, const std::string& to);
bool CopyFilePath(const std::string& from, const std::string& to, bool failIfExists);
// Creates every missing folder of the path; true when the folder exists afterwards.
bool CreateDirectories(const std::string& path);
// Deletes a folder and everything in it. Refuses (false, nothing deleted) an empty path, "/",
// and paths of fewer than two components, so a bad base can never wipe a tree.
bool RemoveTree(const std::string& path);
// Names (not paths) of the entries of a folder.
std::vector<std::string> ListDirectory(const std::string& path);

}  // namespace plat
