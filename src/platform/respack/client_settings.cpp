#include "platform/respack/client_settings.h"

const SettingField* FindSettingField(std::string_view name)
{
    for (const SettingField& f : kSettingFields) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

std::size_t CopyTextField(char16_t* field, std::size_t width, std::u16string_view text)
{
    if (!field || width == 0) return 0;
    std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
    // A cut between the two halves of a surrogate pair would leave half a character.
    if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    text.copy(field, n);
    for (std::size_t i = n; i < width; ++i) field[i] = u'\0';
    return n;
}
