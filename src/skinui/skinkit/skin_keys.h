// The control types of the skin: for each section keyword, the record it makes, its reader and
// the key table that drives parsing, defaults and the dump.
#pragma once

#include "skinui/skinkit/mem_stdio_file.h"
#include "skinui/skinkit/skin_records.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace SkinKit {

struct SkinField {
    std::u16string key;
    std::u16string value;
};

struct SkinControlType {
    std::u16string_view sectionKeyword;
    std::u16string_view recordKeyword;
    std::unique_ptr<SkinControlRecord> (*make)();
    int (*read)(CMemStdioFile& file, SkinControlRecord& record);
    // Every key of the type with the record's value, in record order, after "Type".
    std::vector<SkinField> (*dump)(const SkinControlRecord& record);
};

// The 19 control types in the order the loader tests their keywords.
const std::vector<SkinControlType>& ControlTypes();
// The type of a section keyword (exact, case-sensitive), or null.
const SkinControlType* FindControlType(std::u16string_view sectionKeyword);

// A key line cut at "=": the key before the first "=" without its trailing white space, the
// value between the first and a second "=" trimmed at both ends. Without "=", the whole line
// is the key and `hasEquals` is false.
struct KeyLine {
    std::u16string key;
    std::u16string value;
    bool hasEquals = false;
};
KeyLine SplitKeyLine(std::u16string_view line);

// White space at both ends removed (ASCII white space).
std::u16string TrimSkinText(std::u16string_view text);

// Hands every key line of a section to `onLine`, up to the end of the text or the next header;
// the position then goes back to that header's line, so the parser meets it next (the lines in
// between hold no header, so they would only be skipped). Empty lines are passed over.
void ForEachKeyLine(CMemStdioFile& file, const std::function<void(const KeyLine&)>& onLine);

std::vector<SkinField> DumpWindowRecord(const SkinWindowRecord& record);

}  // namespace SkinKit
