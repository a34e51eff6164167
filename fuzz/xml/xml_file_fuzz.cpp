// The file loader on arbitrary bytes: mark sniffing, declared encodings, NUL removal, the UTF-8
// probe and conversion; the loaded text is then parsed and walked.
#include "xml_fuzz_check.h"

#include "platform/base/text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& FuzzFile()
{
    static const std::string path = [] {
        char tmpl[] = "/tmp/orma_xml_file_fuzz_XXXXXX";
        const int fd = mkstemp(tmpl);
        if (fd < 0) std::abort();
        close(fd);
        std::atexit([] { std::remove(FuzzFile().c_str()); });
        return std::string(tmpl);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = FuzzFile();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    CXmlDocument::DetectUtf8(data, size);
    CXmlDocument::GetDeclaredEncoding(
        plat::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size < 1024 ? size : 1024)));

    CXmlDocument doc;
    if (!doc.LoadFile(path)) std::abort();  // an existing file always loads
    for (char16_t c : doc.GetDoc()) {
        if (c == 0) std::abort();  // zero units are always dropped
    }
    xmlfuzz::WalkAll(doc);
    return 0;
}
