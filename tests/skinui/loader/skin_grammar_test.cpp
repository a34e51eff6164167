// The skin description grammar and the key syntaxes of every control type, as one table of
// tiny inline UTF-16LE skins: each row is a skin text (and its Resource.h) with the values the
// loaded tables must then hold, named by probes such as "window[0].control[1].Caption".
#include "skin_fixture.h"

#include "platform/base/text.h"
#include "skinui/skinkit/mem_stdio_file.h"
#include "skinui/skinkit/skin_keys.h"
#include "skinui/skinkit/skin_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace SkinKit;
using skintest::Lines;

namespace {

// A valid font text: Tahoma, -12 px, bold.
std::string FontHex()
{
    // Zero initialisation sets the fields not assigned below to 0 and also ends the face name, as
    // the copy loop stops before the terminator.
    LOGFONTW lf{};
    // A negative height asks GDI for a character height instead of a cell height.
    lf.lfHeight = -12;
    lf.lfWeight = 700;
    lf.lfCharSet = 134;
    const char16_t face[] = u"Tahoma";
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
    // The result is the structure as text with a checksum at its end. The font rows use it both as
    // the value in the skin and as the value expected back, so they check that reading and writing
    // agree.
    return plat::Utf16ToUtf8(WriteStructValue(lf));
}

// Damages only the last character, so the text keeps its length and the loader can reject it for
// nothing but the checksum.
std::string FontHexBadChecksum()
{
    std::string s = FontHex();
    // A final 0 becomes 1 and any other digit becomes 0, so the character is sure to change and is
    // still a valid digit.
    s.back() = s.back() == '0' ? '1' : '0';
    return s;
}

// Reads one value out of the loaded tables.
std::string Probe(const std::string& probe)
{
    // The loader's tables hold UTF-16 while probes and expected values are UTF-8, so text results
    // pass through this on their way out.
    auto u8 = [](const std::u16string& s) { return plat::Utf16ToUtf8(s); };
    // This refers to the loader's own table and does not copy it, so a probe has to run between
    // LoadSkinFile and ReleaseSkin.
    const auto& windows = GetWindowRecords();
    if (probe == "windows") return std::to_string(windows.size());
    if (probe == "defines") return std::to_string(GetResourceDefines().size());
    if (probe == "designX") return std::to_string(GetDesignResolutionX());
    if (probe == "designY") return std::to_string(GetDesignResolutionY());
    // The prefix has 6 characters, and the length less 7 also drops the closing bracket:
    // value(IDW_A) has 12 characters, so 5 are taken from position 6, giving IDW_A. The name may
    // hold blanks, which one row about #define relies on.
    if (probe.rfind("value(", 0) == 0) {
        return std::to_string(GetResourceValue(plat::Utf8ToUtf16(probe.substr(6, probe.size() - 7))));
    }
    // std::stoi stops at the closing bracket, so it need not be cut off. The text after the
    // opening bracket must start with a number, or stoi throws.
    if (probe.rfind("name(", 0) == 0) return u8(GetResourceName(std::stoi(probe.substr(5))));
    if (probe.rfind("find(", 0) == 0) {
        const SkinWindowRecord* w = FindWindowRecord(plat::Utf8ToUtf16(probe.substr(5, probe.size() - 6)));
        if (!w) return "none";
        // FindWindowRecord returns a pointer into the window table, so the distance from its start
        // is the window's index. This shows which of two windows with equal IDs was found:
        // find(IDW_A) gives 0 when the first one wins.
        return std::to_string(w - windows.data());
    }
    unsigned wi = 0, ci = 0;
    // Room for the 63 characters that the %63s conversions below allow, plus the terminator.
    char field[64] = {0};
    // The control form has to be tried before the window form. The shorter pattern would also
    // match window[0].control[1].Caption, taking control[1].Caption as the name of a window field.
    if (std::sscanf(probe.c_str(), "window[%u].control[%u].%63s", &wi, &ci, field) == 3) {
        // An index past the end gives a marker text in place of an invalid access, so a control
        // that was not filed shows up as an ordinary mismatch.
        if (wi >= windows.size() || ci >= windows[wi].controls.size()) return "<no control>";
        const SkinControlEntry& e = *windows[wi].controls[ci];
        // The keyword is the word from the section's type line and is kept in the entry, not in
        // the record. It can differ from the dumped Type: a RICHEDIT section has the keyword
        // RICHEDIT but a record of Type EDIT.
        if (std::string(field) == "keyword") return u8(e.keyword);
        const SkinControlType* t = FindControlType(e.keyword);
        if (!t || !e.record) return "<no record>";
        // The type's own dump function lists the record as key and value texts, so one loop serves
        // all control types. Keys are compared exactly, including case, which keeps HorAligMode
        // and HorAlignMode apart.
        for (const SkinField& f : t->dump(*e.record)) {
            if (u8(f.key) == field) return u8(f.value);
        }
        // Rows also expect this marker on purpose, to show that a type has no such field, such as
        // IsGroup in a CHECK section.
        return "<no key>";
    }
    if (std::sscanf(probe.c_str(), "window[%u].%63s", &wi, field) == 2) {
        if (wi >= windows.size()) return "<no window>";
        // The window dump also offers Controls, the number of controls filed under the window,
        // which the filing rows use.
        for (const SkinField& f : DumpWindowRecord(windows[wi])) {
            if (u8(f.key) == field) return u8(f.value);
        }
        return "<no key>";
    }
    // A misspelt probe ends here and fails its comparison, because no row expects this text.
    return "<bad probe>";
}

// One row of the table. The loader sees only the skin and header texts; the name labels the test
// and the probes say what to look up afterwards.
struct GrammarCase {
    const char* name;
    std::string skin;    // UTF-8; written as UTF-16LE with the mark
    std::string header;  // Resource.h bytes; empty: no header file
    // Pairs of a probe and the text it must give. Numbers are compared as text too, so a value of
    // -1 is written as the string -1.
    std::vector<std::pair<std::string, std::string>> expect;
    // The default lets rows leave this out, and it must stay the last member for that to work with
    // their brace lists.
    bool oddTail = false;  // append one stray byte to the UTF-16 file
};

// Names for the rows that are not about the header itself. Rows that test the define syntax or a
// missing header bring their own text.
const char* kHeader = "#define IDW_A 1000\r\n"
                      "#define IDW_B 1001\r\n"
                      "#define IDC_OK 1002\r\n";

// A section is a header line, then a type line, then its keys. The line right after the header is
// always taken as the type line, so a blank line or a second header there costs the section its
// type. For a control, the name up to the last underscore is looked up among the IDs of the
// windows read so far: IDW_A_Ok goes to IDW_A, while IDW_A_Two_Parts looks for IDW_A_Two and is
// dropped. A name without an underscore looks for an empty IDs value.
std::vector<GrammarCase> Cases()
{
    // Built once and kept in a local, since the rows need the same text in the skin and in the
    // expected values.
    const std::string font = FontHex();
    // Lines takes plain char pointers, so these strings must outlive the calls that use their
    // c_str(). As locals they last until the whole table has been built.
    const std::string fontLine = "FontN=" + font;
    // Used alone, this line must leave the font unset; after a good FontN line it must leave the
    // earlier font in place.
    const std::string badFontLine = "FontN=" + FontHexBadChecksum();
    // Some expected values need working out. Tag loses its first and last character whatever they
    // are, so a quoted abc gives abc but a bare abc gives b. The mask colour is red + 256 * green
    // + 65536 * blue: 1 + 32768 + 131072 = 163841. The define 0x10 reads as 0 because decimal
    // reading stops at the x. A name defined twice keeps its first value, yet both entries count,
    // so looking up 7 still finds IDW_A. Rect=1 ,2 stops at the blank and gives 1,0,0,0.
    return {
        {"window keys and settings",
         Lines({"",
                "[Settings]",
                "LogPixelsX=96",
                "LogPixelsY = 120",
                "[IDW_A]",
                "Type=window",
                "IDs=IDW_A",
                "BkN=a_n.bmp",
                "BkH=a_h.bmp",
                "BkS = a_s.bmp ",
                "BkD=a_d.bmp",
                "BkNo=a_no.bmp",
                "IsResizing=1",
                "ResizingPtX=10",
                "ResizingPtY=-20",
                "Unknown=5",
                "BkH",
                "[IDW_B]",
                "Type=window",
                "IDs=IDW_B"}),
         kHeader,
         {{"windows", "2"},
          {"designX", "96"},
          {"designY", "120"},
          {"window[0].IDs", "IDW_A"},
          {"window[0].BkN", "a_n.bmp"},
          {"window[0].BkH", "a_h.bmp"},
          {"window[0].BkS", "a_s.bmp"},
          {"window[0].BkNo", "a_no.bmp"},
          {"window[0].IsResizing", "1"},
          {"window[0].ResizingPtX", "10"},
          {"window[0].ResizingPtY", "-20"},
          {"window[0].IsUseMaskColor", "0"},
          {"window[1].IDs", "IDW_B"},
          {"find(IDW_B)", "1"},
          {"find(IDW_C)", "none"}}},
        {"no settings section leaves the design resolution unset",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A"}),
         kHeader,
         {{"designX", "-1"}, {"designY", "-1"}}},
        {"mask colour alone is magenta, components apply in any order",
         Lines({"", "[W1]", "Type=window", "IDs=IDW_A", "IsUseMaskColor=1", "[W2]", "Type=window", "IDs=IDW_B",
                "GValue=128", "RValue=1", "IsUseMaskColor=1", "BValue=2", "[W3]", "Type=window", "IDs=IDC_OK",
                "RValue=1"}),
         kHeader,
         {{"window[0].MaskColor", "16711935"},
          {"window[1].MaskColor", "163841"},
          {"window[2].IsUseMaskColor", "0"},
          {"window[2].MaskColor", "16711935"}}},
        {"defines: grammar, hexadecimal, duplicates, lookups",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A"}),
         "// comment\r\n#define IDW_A 1000\r\n#define IDW_HEX 0x10\r\n  #define   IDC_X1   1001  \r\n"
         "#define IDW_A 7\r\n#define IDC_DUP 1000\r\nint x = 5;\r\n#define IDC_NEG -3",
         {{"defines", "6"},
          {"value(IDW_A)", "1000"},
          {"value(IDW_HEX)", "0"},
          {"value(IDC_X1)", "1001"},
          {"value(IDC_NEG)", "-3"},
          {"value(IDC_MISSING)", "-1"},
          {"name(1000)", "IDW_A"},
          {"name(7)", "IDW_A"},
          {"name(4242)", ""}}},
        {"missing Resource.h: no defines, the skin still loads",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A"}),
         "",
         {{"windows", "1"}, {"defines", "0"}, {"value(IDW_A)", "-1"}, {"name(1000)", ""}}},
        {"two windows with the same IDs: the first wins lookups and filing",
         Lines({"", "[W1]", "Type=window", "IDs=IDW_A", "BkN=first.bmp", "[W2]", "Type=window", "IDs=IDW_A",
                "BkN=second.bmp", "[IDW_A_Ok]", "Type=PUSHBUTTON", "IDs=IDC_OK"}),
         kHeader,
         {{"windows", "2"}, {"find(IDW_A)", "0"}, {"window[0].Controls", "1"}, {"window[1].Controls", "0"}}},
        {"a header directly after a header is taken as the type line and lost",
         Lines({"", "[IDW_X]", "[IDW_A]", "Type=window", "IDs=IDW_A"}),
         kHeader,
         {{"windows", "0"}}},
        {"type line: a blank after the equals sign is not a window, trailing blanks are",
         Lines({"", "[W1]", "Type= window", "IDs=IDW_A", "[W2]", "Type=window   ", "IDs=IDW_B", "[W3]", "type=window",
                "IDs=IDC_OK", "[W4]", "", "Type=window", "IDs=IDW_A"}),
         kHeader,
         {{"windows", "1"}, {"window[0].IDs", "IDW_B"}}},
        {"control filing: last underscore, dropped suffixes, unknown windows, early controls",
         Lines({"", "[IDW_A_Early]", "Type=PUSHBUTTON", "Caption=early", "[IDW_A]", "Type=window", "IDs=IDW_A",
                "[IDW_A_Ok]", "Type=PUSHBUTTON", "Caption=ok", "[IDW_A_Two_Parts]", "Type=PUSHBUTTON", "Caption=lost",
                "[IDW_Q_Ok]", "Type=PUSHBUTTON", "Caption=lost too", "[IDW_A_Cancel]", "Type=PUSHBUTTON",
                "Caption=cancel"}),
         kHeader,
         {{"window[0].Controls", "2"},
          {"window[0].control[0].Caption", "ok"},
          {"window[0].control[1].Caption", "cancel"}}},
        {"a control without underscore files under the first window without IDs",
         Lines({"", "[Lonely]", "Type=STATIC", "Caption=dropped", "[IDW_A]", "Type=window", "IDs=IDW_A", "[Anon1]",
                "Type=window", "BkN=anon.bmp", "[Anon2]", "Type=window", "[Plain]", "Type=STATIC", "Caption=filed"}),
         kHeader,
         {{"windows", "3"},
          {"window[0].Controls", "0"},
          {"window[1].Controls", "1"},
          {"window[1].control[0].Caption", "filed"},
          {"window[2].Controls", "0"}}},
        {"LF-only line ends make one line and no window",
         "\n[IDW_A]\nType=window\nIDs=IDW_A\n",
         kHeader,
         {{"windows", "0"}}},
        {"the last line without CR is read; a section may end with the text",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A", "[IDW_A_Ok]", "Type=STATIC", "Caption=last line"}),
         kHeader,
         {{"window[0].control[0].Caption", "last line"}}},
        {"an odd byte count: the stray byte is never read",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A", "[IDW_A_Ok]", "Type=STATIC", "Caption=odd"}),
         kHeader,
         {{"window[0].control[0].Caption", "odd"}},
         true},
        {"unknown type keywords and SCROLLBAR are ignored",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A", "[IDW_A_S]", "Type=SCROLLBAR", "IsVertical=1", "[IDW_A_X]",
                "Type=pushbutton", "[IDW_A_Y]", "Type=BUTTON", "[IDW_A_Z]", "Type=SCROLLBAREX", "IsVertical=1",
                "LTUPx=12px"}),
         kHeader,
         {{"window[0].Controls", "1"},
          {"window[0].control[0].keyword", "SCROLLBAREX"},
          {"window[0].control[0].Type", "SCROLLBAR"},
          {"window[0].control[0].IsVertical", "1"},
          {"window[0].control[0].LTUPx", "12px"},
          {"window[0].control[0].RTDNy", "0"}}},
        {"common key syntaxes",
         Lines({"",
                "[IDW_A]",
                "Type=window",
                "IDs=IDW_A",
                "[IDW_A_B1]",
                "Type=PUSHBUTTON",
                "IDs=IDC_OK",
                "Rect=1,2",
                "IsVisible",
                "Caption=a=b",
                "Tag=\"abc\"",
                "HorAlig=12px",
                "VerAlig=x",
                "HorAlignMode=center",
                "VerAlignMode=BOTTOM",
                "ColorN=255",
                "ToolTips",
                "isvisible=1",
                "[IDW_A_B2]",
                "Type=PUSHBUTTON",
                "IDs=IDC_OK",
                "Tag=abc",
                "HorAlig=-3",
                "HorAlignMode=CENTER",
                "Rect= 5,6,7,8",
                "IsDisabled=1",
                "[IDW_A_B3]",
                "Type=PUSHBUTTON",
                "Tag=a",
                "Rect=1 ,2",
                "IsVisible=abc",
                "VerAlignMode=MIDDLE"}),
         kHeader,
         {{"window[0].Controls", "3"},
          {"window[0].control[0].IDs", "IDC_OK"},
          {"window[0].control[0].Rect", "1,2,0,0"},
          {"window[0].control[0].IsVisible", "0"},
          {"window[0].control[0].Caption", "a"},
          {"window[0].control[0].Tag", "abc"},
          {"window[0].control[0].HorAlig", "12"},
          {"window[0].control[0].VerAlig", "0"},
          {"window[0].control[0].HorAlignMode", "DEFAULT"},
          {"window[0].control[0].VerAlignMode", "BOTTOM"},
          {"window[0].control[0].ColorN", "255"},
          {"window[0].control[0].ToolTips", ""},
          {"window[0].control[1].IDs", "IDC_OK"},
          {"window[0].control[1].Tag", "b"},
          {"window[0].control[1].HorAlig", "-3"},
          {"window[0].control[1].HorAlignMode", "CENTER"},
          {"window[0].control[1].Rect", "5,6,7,8"},
          {"window[0].control[1].IsDisabled", "1"},
          {"window[0].control[2].Tag", ""},
          {"window[0].control[2].Rect", "1,0,0,0"},
          {"window[0].control[2].IsVisible", "0"},
          {"window[0].control[2].VerAlignMode", "DEFAULT"},
          {"window[0].control[2].IDs", ""}}},
        {"push button defaults",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A", "[IDW_A_B]", "Type=PUSHBUTTON"}),
         kHeader,
         {{"window[0].control[0].Rect", "0,0,0,0"},
          {"window[0].control[0].IsVisible", "1"},
          {"window[0].control[0].IsDisabled", "0"},
          {"window[0].control[0].IsHSameNFont", "1"},
          {"window[0].control[0].IsSSameNFont", "1"},
          {"window[0].control[0].IsDSameNFont", "1"},
          {"window[0].control[0].IsHSameNColor", "1"},
          {"window[0].control[0].IsSSameNColor", "1"},
          {"window[0].control[0].IsDSameNColor", "1"},
          {"window[0].control[0].FontN", ""},
          {"window[0].control[0].FontD", ""},
          {"window[0].control[0].ColorD", "0"},
          {"window[0].control[0].HorAlig", "0"},
          {"window[0].control[0].IsTabStop", "0"}}},
        {"fonts: a valid text fills, a bad checksum or length keeps the earlier value",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A", "[IDW_A_S1]", "Type=STATIC", fontLine.c_str(), "[IDW_A_S2]",
                "Type=STATIC", badFontLine.c_str(), "[IDW_A_S3]", "Type=STATIC", fontLine.c_str(), badFontLine.c_str(),
                "FontD=0102", "[IDW_A_S4]", "Type=STATIC", ("fontN=" + font).c_str()}),
         kHeader,
         {{"window[0].control[0].FontN", font},
          {"window[0].control[1].FontN", ""},
          {"window[0].control[2].FontN", font},
          {"window[0].control[2].FontD", ""},
          {"window[0].control[3].FontN", ""}}},
        {"check and radio: capital check keys, the group flag only in radio sections",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A", "[IDW_A_C]", "Type=CHECK", "IsGroup=1", "BKCN=c.bmp",
                "BkCN=x.bmp", "IsDefPushButton=1", "[IDW_A_R]", "Type=RADIO", "IsGroup=1", "BKCD=d.bmp"}),
         kHeader,
         {{"window[0].control[0].IsGroup", "<no key>"},
          {"window[0].control[0].BKCN", "c.bmp"},
          {"window[0].control[0].IsDefPushButton", "<no key>"},
          {"window[0].control[1].IsGroup", "1"},
          {"window[0].control[1].BKCD", "d.bmp"},
          {"window[0].control[1].Type", "RADIO"}}},
        {"edit and rich edit: defaults, any-case case keys, HorAligMode spelling",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A", "[IDW_A_E]", "Type=EDIT", "IsPassword=1", "isuppercase=1",
                "ISLOWERCASE=1", "isvisible=0", "HorAligMode=2", "HorAlignMode=CENTER", "[IDW_A_R]", "Type=RICHEDIT",
                "IsTabStop=0"}),
         kHeader,
         {{"window[0].control[0].IsPassword", "1"},
          {"window[0].control[0].IsTabStop", "1"},
          {"window[0].control[0].IsAutoHScroll", "1"},
          {"window[0].control[0].IsUpperCase", "1"},
          {"window[0].control[0].IsLowerCase", "1"},
          {"window[0].control[0].IsVisible", "1"},
          {"window[0].control[0].HorAligMode", "2"},
          {"window[0].control[0].HorAlignMode", "<no key>"},
          {"window[0].control[1].keyword", "RICHEDIT"},
          {"window[0].control[1].Type", "EDIT"},
          {"window[0].control[1].IsTabStop", "0"}}},
        {"combo box: kept number texts and any-case case keys; static ignores them",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A", "[IDW_A_C]", "Type=COMBOBOX", "IsUPPERCASE=1", "[IDW_A_D]",
                "Type=COMBOBOX", "DropListHeight=12px", "BtnWidth=x", "ComboStyle=2", "[IDW_A_S]", "Type=STATIC",
                "IsUpperCase=1", "IsTabStop=1"}),
         kHeader,
         {{"window[0].control[0].DropListHeight", "80"},
          {"window[0].control[0].BtnWidth", "16"},
          {"window[0].control[0].IsUpperCase", "1"},
          {"window[0].control[0].IsSort", "1"},
          {"window[0].control[0].ComboStyle", "1"},
          {"window[0].control[0].IsVScroll", "1"},
          {"window[0].control[1].DropListHeight", "12px"},
          {"window[0].control[1].BtnWidth", "x"},
          {"window[0].control[1].ComboStyle", "2"},
          {"window[0].control[2].IsUpperCase", "<no key>"},
          {"window[0].control[2].IsTabStop", "<no key>"}}},
        {"spin alignment words are case-sensitive",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A", "[IDW_A_S1]", "Type=SPIN", "Alignment=right", "[IDW_A_S2]",
                "Type=SPIN", "Alignment=RIGHT", "[IDW_A_S3]", "Type=SPIN", "Alignment=LEFT"}),
         kHeader,
         {{"window[0].control[0].Alignment", "UNATTACHED"},
          {"window[0].control[0].IsArrowKeys", "1"},
          {"window[0].control[1].Alignment", "RIGHT"},
          {"window[0].control[2].Alignment", "LEFT"}}},
        {"bars: progress text default, slider kinds, hot key and IP address",
         Lines({"",
                "[IDW_A]",
                "Type=window",
                "IDs=IDW_A",
                "[IDW_A_P]",
                "Type=PROGRESS",
                "HorAlig=7px",
                "[IDW_A_S]",
                "Type=SLIDER",
                "MarkBkD=md.bmp",
                "[IDW_A_X]",
                "Type=SLIDEREX",
                "IsUseMark=0",
                "ThumbS=ts.bmp",
                "[IDW_A_H]",
                "Type=HOTKEY",
                "BkN=h.bmp",
                "[IDW_A_I]",
                "Type=IPADDRESS",
                fontLine.c_str(),
                "BkN=i.bmp",
                "BkD=id.bmp",
                "BkH=ignored.bmp"}),
         kHeader,
         {{"window[0].control[0].IsShowText", "1"},
          {"window[0].control[0].HorAlig", "7"},
          {"window[0].control[1].Type", "SLIDER"},
          {"window[0].control[1].IsUseMark", "1"},
          {"window[0].control[1].MarkBkD", "md.bmp"},
          {"window[0].control[2].Type", "SLIDEREX"},
          {"window[0].control[2].IsUseMark", "0"},
          {"window[0].control[2].ThumbS", "ts.bmp"},
          {"window[0].control[3].Type", "HOTKEY"},
          {"window[0].control[3].BkN", "h.bmp"},
          {"window[0].control[4].Type", "IPADDRESS"},
          {"window[0].control[4].keyword", "IPADDRESS"},
          {"window[0].control[4].FontN", font},
          {"window[0].control[4].BkN", "i.bmp"},
          {"window[0].control[4].BkD", "id.bmp"},
          {"window[0].control[4].BkH", "<no key>"}}},
        {"lists, trees, thumbnails, tree lists and HTML controls",
         Lines({"",
                "[IDW_A]",
                "Type=window",
                "IDs=IDW_A",
                "[IDW_A_L]",
                "Type=LISTCTRL",
                "ListStyle=3",
                "HeaderSeparatorBkN=sep.bmp",
                "Tag=\"list\"",
                "[IDW_A_T]",
                "Type=TREECTRL",
                "IsHasLines=1",
                "[IDW_A_N]",
                "Type=THUMBNAIL",
                "TotalWidth=12px",
                "[IDW_A_R]",
                "Type=TREELIST",
                "IsVariableItemHeight=1",
                "[IDW_A_H]",
                "Type=HTMLCTRL",
                "IsHideBorder=1",
                "Caption=no"}),
         kHeader,
         {{"window[0].control[0].ListStyle", "3"},
          {"window[0].control[0].HeaderSeparatorBkN", "sep.bmp"},
          {"window[0].control[0].Tag", "list"},
          {"window[0].control[1].IsScroll", "1"},
          {"window[0].control[1].IsTooltips", "1"},
          {"window[0].control[1].IsHasLines", "1"},
          {"window[0].control[1].IsDSameNFont", "1"},
          {"window[0].control[2].TotalWidth", "12px"},
          {"window[0].control[2].TotalHeight", "140"},
          {"window[0].control[2].ThmRectRightN", "96"},
          {"window[0].control[2].ThmRectBottomH", "83"},
          {"window[0].control[2].LblRectTopN", "90"},
          {"window[0].control[2].LblRectBottomH", "116"},
          {"window[0].control[3].IsVariableItemHeight", "1"},
          {"window[0].control[4].IsHideBorder", "1"},
          {"window[0].control[4].IsHideScrollBar", "0"},
          {"window[0].control[4].Caption", "<no key>"}}},
        {"window keys: case-sensitive, the later line wins, a second equals sign cuts the value",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A", "bkn=lower.bmp", "BkN=a.bmp=junk", "ResizingPtX=5",
                "ResizingPtX=10", "IsResizing=yes"}),
         kHeader,
         {{"window[0].BkN", "a.bmp"}, {"window[0].ResizingPtX", "10"}, {"window[0].IsResizing", "0"}}},
        {"section names: trailing blanks and brackets cut, leading blanks kept, Settings case-sensitive",
         Lines({"", "[settings]", "LogPixelsX=72", "[IDW_A]  ", "Type=window", "IDs=IDW_A", "[IDW_A_One]] ",
                "Type=STATIC", "Caption=one", "[IDW_A_Two", "Type=STATIC", "Caption=two", "[ IDW_A_Three]",
                "Type=STATIC", "Caption=lost"}),
         kHeader,
         {{"designX", "-1"},
          {"windows", "1"},
          {"window[0].Controls", "2"},
          {"window[0].control[0].Caption", "one"},
          {"window[0].control[1].Caption", "two"}}},
        {"a line holding #define anywhere counts, with the grammar's name",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A"}),
         "// #define IDC_C 5\r\n#define IDW_A 1000",
         {{"defines", "2"}, {"value(// #define IDC_C)", "5"}, {"value(IDW_A)", "1000"}}},
        {"image keys a type does not have are ignored",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A", "[IDW_A_S]", "Type=SCROLLBAREX", "IsSpecifyImages=1",
                "BkCombine=c.bmp", "[IDW_A_T]", "Type=THUMBNAIL", "BkN=n.bmp", "IsSpecifyImages=1", "[IDW_A_X]",
                "Type=STATIC", "BkH=h.bmp", "MaskBmp=m.bmp", "Tag=\"t\""}),
         kHeader,
         {{"window[0].control[0].IsSpecifyImages", "<no key>"},
          {"window[0].control[0].BkCombine", "<no key>"},
          {"window[0].control[1].BkN", "<no key>"},
          {"window[0].control[1].IsSpecifyImages", "<no key>"},
          {"window[0].control[2].BkH", "<no key>"},
          {"window[0].control[2].MaskBmp", "<no key>"},
          {"window[0].control[2].Tag", "<no key>"}}},
        {"same IDs twice in one window gives two records",
         Lines({"", "[IDW_A]", "Type=window", "IDs=IDW_A", "[IDW_A_1]", "Type=PUSHBUTTON", "IDs=IDC_OK", "[IDW_A_2]",
                "Type=PUSHBUTTON", "IDs=IDC_OK", "Caption=second"}),
         kHeader,
         {{"window[0].Controls", "2"},
          {"window[0].control[0].IDs", "IDC_OK"},
          {"window[0].control[1].IDs", "IDC_OK"},
          {"window[0].control[1].Caption", "second"}}},
    };
}

// GoogleTest finds this overload through the namespace of GrammarCase and uses it to describe a
// parameter. Without it a failing row would be printed as raw bytes of the structure.
void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.name; }

// The fixture holds nothing because the folder and the loaded skin belong to a single test body.
class SkinGrammar : public ::testing::TestWithParam<GrammarCase> { };

// Writes the row's files into a fresh folder, loads the skin through the real file path and then
// asks the loaded tables for each expected value.
TEST_P(SkinGrammar, LoadsAsExpected)
{
    const GrammarCase& c = GetParam();
    skintest::TempFolder dir;
    // TempFolder reports a failed creation only by an empty path. Going on would put main.skin in
    // the root directory.
    ASSERT_FALSE(dir.Path().empty());
    std::string bytes = skintest::Utf16File(c.skin);
    // One byte is half a UTF-16 unit, so the file length becomes odd while the text before it is
    // unchanged.
    if (c.oddTail) bytes += "\x41";
    ASSERT_TRUE(skintest::WriteFile(dir.Path() + "/main.skin", bytes));
    // An empty header text means that no Resource.h is written at all, which is how the row about
    // the missing file is made. A file that exists but is empty cannot be expressed this way.
    if (!c.header.empty()) {
        ASSERT_TRUE(skintest::WriteFile(dir.Path() + "/Resource.h", c.header));
    }

    // Only the main file is named; Resource.h is picked up from the same folder. The load must
    // succeed even in rows that end up with no windows, since ignored sections are not errors.
    ASSERT_EQ(LoadSkinFile(plat::Utf8ToUtf16(dir.Path() + "/main.skin")), kSkinOk);
    for (const auto& [probe, expected] : c.expect) {
        // EXPECT and not ASSERT, so one run reports all wrong values of the row, and the release
        // below is still reached.
        EXPECT_EQ(Probe(probe), expected) << "probe " << probe;
    }
    // The loaded tables are shared by the whole process, so they are emptied before another test
    // loads its own skin.
    ReleaseSkin();
}

// GoogleTest accepts only ASCII letters, digits and underscores in a parameter name and requires
// names to be unique. The first row becomes 0_window_keys_and_settings.
std::string CaseName(const ::testing::TestParamInfo<GrammarCase>& info)
{
    std::string n;
    // The cast keeps a character above 127 from reaching the check as a negative number.
    for (const char* p = info.param.name; *p; ++p) n += plat::IsAsciiAlnum(static_cast<unsigned char>(*p)) ? *p : '_';
    // Two long names could agree in their first 40 characters, or differ only in replaced
    // punctuation; the index in front keeps them apart.
    return std::to_string(info.index) + "_" + n.substr(0, 40);
}

INSTANTIATE_TEST_SUITE_P(Rows, SkinGrammar, ::testing::ValuesIn(Cases()), CaseName);

// Every type's record, fields in record order with their defaults, as an empty section of the
// type yields it. Written out from the type tables of the description format, not from the code.
TEST(ControlRecords, EveryTypeHasItsFieldsInOrderWithTheirDefaults)
{
    // These four fields come right after Type in the record of each type, so the comparison puts
    // them in front of the row's own fields.
    const std::string base = "IDs= Rect=0,0,0,0 IsVisible=1 IsDisabled=0 ";
    // The image block of the types with four state pictures: normal, H, S and D.
    const std::string images4 = "IsSpecifyImages=0 IsCombineImages=0 BkCombine= BkN= BkH= BkS= BkD=";
    // The shorter image block, for types whose records have only the N and D pictures.
    const std::string images2 = "IsSpecifyImages=0 IsCombineImages=0 BkCombine= BkN= BkD=";
    // CHECK and RADIO differ in a single field, IsGroup, which sits in the middle of the record.
    // The common text is therefore split at that place and the RADIO row puts the field between
    // the halves.
    const std::string checkHead = "UseToolTip=0 IsR2LReadOrder=0 IsMultiline=0 IsTabStop=0 ";
    const std::string checkTail =
        "IsHSameNFont=1 IsSSameNFont=1 IsDSameNFont=1 FontN= FontH= FontS= FontD= IsHSameNColor=1 "
        "IsSSameNColor=1 IsDSameNColor=1 ColorN=0 ColorH=0 ColorS=0 ColorD=0 HorAlignMode=DEFAULT "
        "VerAlignMode=DEFAULT Caption= ToolTips= Tag= BKCN= BKCH= BKCS= BKCD= HorAlig=0 VerAlig=0 MaskBmp= " +
        images4;
    // Shared by EDIT and RICHEDIT, which produce the same record. The field HorAligMode is a
    // number here, unlike the HorAlignMode word of the buttons.
    const std::string edit =
        "IsTabStop=1 IsHScroll=0 IsVScroll=0 IsWantReturn=0 IsR2LReadOrder=0 IsAutoHScroll=1 IsAutoVScroll=0 "
        "IsLowerCase=0 IsNumber=0 IsPassword=0 IsReadOnly=0 IsUpperCase=0 IsMultiline=0 FontN= HorAlig=0 "
        "VerAlig=0 Tag= HorAligMode=0 " +
        images4;
    // The mark pictures stand between BkN and BkD, so the two-picture block above cannot be reused
    // here.
    const std::string slider = "IsVertical=0 IsUseMark=1 ThumbN= ThumbH= ThumbS= ThumbD= IsSpecifyImages=0 "
                               "IsCombineImages=0 BkCombine= BkN= MarkBkN= MarkBkD= BkD=";
    // HOTKEY and IPADDRESS have the same fields and differ only in their Type.
    const std::string hotKey = "FontN= " + images2;
    // The section member is the keyword written in the skin, and type is what the record reports.
    // They differ in two rows: RICHEDIT gives EDIT and SCROLLBAREX gives SCROLLBAR.
    struct Row {
        const char* section;
        const char* type;
        std::string fields;
    };
    // The order of the fields within a row matters, as the whole text is compared. The order of
    // the rows only has to match the skin built from them below.
    const Row rows[] = {
        {"PUSHBUTTON", "PUSHBUTTON",
         "IsDefPushButton=0 UseToolTip=0 IsR2LReadOrder=0 IsMultiline=0 IsTabStop=0 IsEndEllipsis=0 "
         "IsHSameNFont=1 IsSSameNFont=1 IsDSameNFont=1 IsHSameNColor=1 IsSSameNColor=1 IsDSameNColor=1 FontN= "
         "FontH= FontS= FontD= ColorN=0 ColorH=0 ColorS=0 ColorD=0 HorAlignMode=DEFAULT VerAlignMode=DEFAULT "
         "HorAlig=0 VerAlig=0 Caption= ToolTips= Tag= MaskBmp= " +
             images4},
        {"CHECK", "CHECK", checkHead + checkTail},
        {"RADIO", "RADIO", checkHead + "IsGroup=0 " + checkTail},
        {"STATIC", "STATIC",
         "UseToolTip=0 IsR2LReadOrder=0 Nowrap=0 IsPathEllipsis=0 FontN= FontD= IsDSameNFont=1 ColorN=0 ColorD=0 "
         "IsDSameNColor=1 HorAlignMode=DEFAULT VerAlignMode=DEFAULT Caption= ToolTips= HorAlig=0 VerAlig=0 " +
             images2},
        {"EDIT", "EDIT", edit},
        {"RICHEDIT", "EDIT", edit},
        {"COMBOBOX", "COMBOBOX",
         "IsTabStop=1 IsVScroll=1 IsAutoHScroll=1 IsDisableNoScroll=0 IsSort=1 IsUpperCase=0 IsLowerCase=0 "
         "ComboStyle=1 FontN= HorAlig=0 VerAlig=0 DropListHeight=80 BtnWidth=16 Tag= " +
             images4},
        {"SPIN", "SPIN",
         "Alignment=UNATTACHED IsVertical=0 IsTabStop=0 IsAutoBuddy=0 IsSetBuddyInt=0 IsNoThousands=0 IsWrap=0 "
         "IsArrowKeys=1 IsHotTrack=0 " +
             images4},
        {"PROGRESS", "PROGRESS", "IsVertical=0 IsShowText=1 FontN= Thumb= HorAlig=0 VerAlig=0 " + images2},
        {"SLIDER", "SLIDER", slider},
        {"SLIDEREX", "SLIDEREX", slider},
        {"HOTKEY", "HOTKEY", hotKey},
        {"IPADDRESS", "IPADDRESS", hotKey},
        {"LISTCTRL", "LISTCTRL",
         "IsTabStop=0 IsAutoArrange=0 IsEditLabels=0 IsNoHeader=0 IsNoLabelWrap=0 IsNoScroll=0 IsNoSortHeader=0 "
         "IsShowSelAlways=0 IsSingleSel=0 ListStyle=0 ListAlign=0 ListSort=0 HeaderBkN= HeaderBkH= HeaderBkS= "
         "HeaderBkD= HeaderSeparatorBkN= Tag= " +
             images2},
        {"TREECTRL", "TREECTRL",
         "IsTabStop=0 IsCheckBoxed=0 IsDisDragDrop=0 IsEditLabels=0 IsFullRowSel=0 IsHasButtons=0 IsHasLines=0 "
         "IsInfoTip=0 IsLineAtRoot=0 IsNonEvenHeight=0 IsScroll=1 IsShowSelAlways=0 IsSingleExpand=0 "
         "IsTooltips=1 IsTrackSel=0 FontN= FontD= IsDSameNFont=1 " +
             images2},
        {"SCROLLBAREX", "SCROLLBAR",
         "IsVertical=0 ThumbN= ThumbH= ThumbS= ThumbD= BkN= BkH= BkS= BkD= LTUPx=0 LTUPy=0 RTDNx=0 RTDNy=0"},
        {"THUMBNAIL", "THUMBNAIL",
         "IsListStyle=0 IsTabStop=0 TotalWidth=140 TotalHeight=140 ThmBkN= ThmBkH= ThmBkS= ThmBkD= "
         "ThmRectLeftN=4 ThmRectTopN=4 ThmRectRightN=96 ThmRectBottomN=83 ThmRectLeftH=4 ThmRectTopH=4 "
         "ThmRectRightH=96 ThmRectBottomH=83 LblRectLeftN=4 LblRectTopN=90 LblRectRightN=96 LblRectBottomN=116 "
         "LblRectLeftH=4 LblRectTopH=90 LblRectRightH=96 LblRectBottomH=116"},
        {"TREELIST", "TREELIST", "IsTabStop=0 IsVariableItemHeight=0 " + images2},
        {"HTMLCTRL", "HTMLCTRL", "IsHideBorder=0 IsHideScrollBar=0 IsHideContextMenu=0"},
    };
    // A control type added to the loader without a row here stops the test at this point, so the
    // table cannot silently fall behind.
    ASSERT_EQ(std::size(rows), ControlTypes().size());

    // The leading line end leaves the byte order mark alone on the first line; otherwise it would
    // stick to the window's header. No Resource.h is written, as filing controls compares names
    // and needs no numbers.
    std::string skin = "\r\n[IDW_A]\r\nType=window\r\nIDs=IDW_A";
    // Each section holds only its header and type line, so what the record contains afterwards is
    // purely defaults. The type words contain no underscore, so IDW_A_SPIN still splits into IDW_A
    // and SPIN.
    for (const Row& r : rows) skin += std::string("\r\n[IDW_A_") + r.section + "]\r\nType=" + r.section;
    skintest::TempFolder dir;
    ASSERT_TRUE(skintest::WriteFile(dir.Path() + "/main.skin", skintest::Utf16File(skin)));
    ASSERT_EQ(LoadSkinFile(plat::Utf8ToUtf16(dir.Path() + "/main.skin")), kSkinOk);
    ASSERT_EQ(GetWindowRecords().size(), 1u);
    const auto& controls = GetWindowRecords()[0].controls;
    // The loop below indexes the controls by row number, so a dropped section has to stop the test
    // before that.
    ASSERT_EQ(controls.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const SkinControlEntry& e = *controls[i];
        // Controls are filed in the order of the skin text. Checking the keyword confirms that
        // control i really belongs to row i before the fields are compared.
        EXPECT_EQ(plat::Utf16ToUtf8(e.keyword), rows[i].section);
        const SkinControlType* t = FindControlType(e.keyword);
        ASSERT_NE(t, nullptr) << rows[i].section;
        std::string got;
        for (const SkinField& f : t->dump(*e.record)) {
            // Fields are joined by one blank, with none at the front. An empty value leaves just
            // the key and the equals sign, as in IDs= at the start of the base text.
            got += (got.empty() ? "" : " ") + plat::Utf16ToUtf8(f.key) + "=" + plat::Utf16ToUtf8(f.value);
        }
        // One comparison covers names, order, defaults and the absence of extra fields. For
        // HTMLCTRL the text begins Type=HTMLCTRL IDs= Rect=0,0,0,0 and ends with
        // IsHideContextMenu=0.
        EXPECT_EQ(got, std::string("Type=") + rows[i].type + " " + base + rows[i].fields) << rows[i].section;
    }
    ReleaseSkin();
}

// The line reader: UTF-16LE with the mark or 8-bit text, cut at CR, the LF left to the next line.
TEST(CMemStdioFile, ReadsLinesAsTheDataSays)
{
    using B = std::string;
    // The bytes are the raw file content, and the lines are what successive reads must return.
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<std::u16string> lines;
    };
    // The UTF-16 rows contain zero bytes, so their strings are built with an explicit length;
    // without it they would end at the first zero. The mark is a separate literal where a letter
    // such as a follows, because a hexadecimal escape would swallow that letter as another digit.
    // In the row with 0D 4E the two bytes form the single unit 4E0D, so a reader that looked for
    // the CR byte by byte would cut in the wrong place.
    const std::vector<Row> rows = {
        {"UTF-16: mark heads the first line, LF heads the next",
         B("\xFF\xFE"
           "a\0\r\0\n\0b\0",
           10),
         {u"\uFEFFa", u"\nb"}},
        {"UTF-16: a final CR ends the data",
         B("\xFF\xFE"
           "a\0\r\0",
           6),
         {u"\uFEFFa"}},
        {"UTF-16: CR alone makes an empty line", B("\xFF\xFE\r\0\r\0x\0", 8), {u"\uFEFF", u"", u"x"}},
        {"UTF-16: a stray last byte is not read",
         B("\xFF\xFE"
           "a\0b",
           5),
         {u"\uFEFFa"}},
        {"UTF-16: a 0x0D low byte of another unit does not cut",
         B("\xFF\xFE\x0D\x4E"
           "z\0",
           6),
         {u"\uFEFF\u4E0Dz"}},
        {"8-bit: cut at CR", "ab\r\ncd", {u"ab", u"\ncd"}},
        {"8-bit: Chinese code page", "\xC4\xE3\xBA\xC3\r", {u"\u4F60\u597D"}},
        {"8-bit: a mark the wrong way round is text",
         B("\xFE\xFF"
           "a",
           3),
         {}},
        {"empty", "", {}},
    };
    for (const Row& r : rows) {
        CMemStdioFile f;
        // The length is passed separately because the data may hold zero bytes and may be empty.
        f.Attach(reinterpret_cast<const std::uint8_t*>(r.bytes.data()), r.bytes.size());
        std::vector<std::u16string> got;
        std::u16string line;
        while (f.ReadString(line)) {
            got.push_back(line);
            // The longest row has three lines. The limit ends the test if a read keeps succeeding
            // without moving forward, which would otherwise loop forever.
            ASSERT_LT(got.size(), 10u) << r.name;
        }
        // This row is picked out by its name, so renaming it in the table means changing the text
        // here as well. Its list of lines is empty only because it is not used.
        if (r.name == std::string("8-bit: a mark the wrong way round is text")) {
            ASSERT_EQ(got.size(), 1u) << r.name;  // its two bytes decode as the code page says
            // The bytes FE FF do not switch the reader to UTF-16, so the letter after them
            // survives as a character of its own.
            EXPECT_EQ(got[0].back(), u'a') << r.name;
        } else {
            EXPECT_EQ(got, r.lines) << r.name;
        }
        // A marker value shows whether a failed read touches the string. The loop above has
        // already met the end once, so this also checks that a further read fails in the same way.
        line = u"kept";
        EXPECT_FALSE(f.ReadString(line)) << r.name;
        EXPECT_EQ(line, u"kept") << r.name << ": a read at the end leaves the destination";
        // After the last read nothing counts as left over, and that includes the row whose stray
        // final byte is never returned as text.
        EXPECT_EQ(f.GetPosition(), f.GetLength()) << r.name;
    }
    // A fresh reader without data, since setting the path is independent of attaching bytes.
    CMemStdioFile f;
    EXPECT_FALSE(f.SetFilePath(nullptr));
    EXPECT_TRUE(f.SetFilePath(u"x.skin"));
    // A null path is refused a second time, now with a path already stored; the next line checks
    // that the refusal has not cleared it.
    EXPECT_FALSE(f.SetFilePath(nullptr));
    EXPECT_EQ(f.GetFilePath(), u"x.skin");
}

}  // namespace
