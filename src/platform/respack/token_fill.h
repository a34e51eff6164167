// The template token rule: every "{<!n!>}" (n decimal digits) is replaced by its value in the
// map in one pass; a token the map lacks becomes empty; inserted values are never scanned again.
#pragma once

#include "platform/respack/resource_mrg.h"

#include <string>
#include <string_view>

std::u16string FillTokens(std::u16string_view text, const TokenMap& tokens);

// Replaces every occurrence of `token` by `value` in one pass (the value is not scanned again).
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view token, std::u16string_view value);

// A file URL of a local path: "file://" and the path's UTF-8 bytes, those outside letters,
// digits and "-._~/" written as %XX.
std::u16string FileUrlOfPath(std::u16string_view path);
