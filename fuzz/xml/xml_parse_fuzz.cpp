// Parses arbitrary text (UTF-8 or UTF-16LE, chosen by the first byte), walks every element,
// then edits the document with pieces of the input and walks it again.
#include "xml_fuzz_check.h"

#include "platform/base/text.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    std::u16string text;
    if (mode & 1) {
        for (std::size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    } else {
        text = plat::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    }
    CXmlDocument doc;
    doc.SetDocument(text);
    doc.IsWellFormed();
    xmlfuzz::WalkAll(doc);

    if (mode & 2) {
        // Edits with slices of the input as names, values and markup.
        const std::u16string piece = text.substr(0, text.size() / 3);
        const std::u16string name = text.substr(text.size() / 3, 8);
        doc.SetDocument(text);
        doc.FindElement();
        doc.FindChildElement();
        doc.SetAttribute(name.c_str(), piece.c_str());
        doc.AddChildElement(name.empty() ? u"n" : name.c_str(), piece.c_str(), (mode >> 2) & 0x1F);
        doc.AddElement(u"s", piece.c_str(), mode & 1);
        doc.SetData(piece.c_str());
        doc.SetDataText(piece.c_str());
        doc.EnterElement();
        doc.AddElement(u"t");
        doc.SetAttributeAt(doc.GetElementPos(), u"k", name.c_str());
        doc.SetData(text.c_str());
        CXmlDocument reread;
        reread.SetDocument(doc.GetDoc());
        xmlfuzz::WalkAll(reread);
        doc.SetDocument(doc.GetDoc());
        xmlfuzz::WalkAll(doc);
    }
    CXmlDocument::UnescapeText(text.data(), static_cast<int>(text.size()));
    CXmlDocument::EscapeText(text.c_str(), mode, (mode & 4) != 0);
    return 0;
}
