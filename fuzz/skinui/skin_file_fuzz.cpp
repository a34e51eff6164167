// Arbitrary bytes as a skin description or as its Resource.h. The first byte chooses: bit 0 the
// header, else the skin; bit 1 puts the UTF-16LE mark before the skin bytes (so most inputs take
// the UTF-16 path), odd byte counts included. Every record read is dumped and looked up.
#include "skinui/skinkit/skin_keys.h"
#include "skinui/skinkit/skin_loader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // Loading a skin that is not there resets every table.
    SkinKit::LoadSkinFile(u"/nonexistent/orma-fuzz/main.skin");
    const std::uint8_t mode = data[0];
    std::vector<std::uint8_t> bytes;
    if (!(mode & 1) && (mode & 2)) bytes = {0xFF, 0xFE};
    bytes.insert(bytes.end(), data + 1, data + size);

    if (mode & 1) {
        SkinKit::ParseResourceDefines(std::move(bytes));
        for (const SkinKit::ResourceDefine& d : SkinKit::GetResourceDefines()) {
            SkinKit::GetResourceValue(d.name);
            SkinKit::GetResourceName(d.value);
        }
        return 0;
    }
    SkinKit::ParseSkinText(std::move(bytes));
    std::size_t fields = 0;
    for (const SkinKit::SkinWindowRecord& w : SkinKit::GetWindowRecords()) {
        fields += SkinKit::DumpWindowRecord(w).size();
        SkinKit::FindWindowRecord(w.ids);
        for (const auto& e : w.controls) {
            const SkinKit::SkinControlType* t = SkinKit::FindControlType(e->keyword);
            if (t && e->record) fields += t->dump(*e->record).size();
        }
    }
    SkinKit::ReleaseSkin();
    return fields == static_cast<std::size_t>(-1);
}
