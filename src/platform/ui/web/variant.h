// The variant record that carries an address to the owner of a browser (WM_WEB_NAVIGATE's lParam
// points to one): a type tag and, for VT_BSTR, the text. Only the text form is used here.
//
// Which thread calls: any (plain data).
#pragma once

#include "platform/base/wintypes.h"

#include <string>

using VARTYPE = unsigned short;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_BSTR = 8;

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    // VT_BSTR: the text, zero-terminated, valid for as long as the call that hands out the record.
    const char16_t* bstrVal = nullptr;
};

// A VT_BSTR variant over `text` (which must outlive the variant).
inline VARIANT MakeTextVariant(const std::u16string& text)
{
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = text.c_str();
    return v;
}

// The text of a VT_BSTR variant; empty for a null pointer or any other type.
inline std::u16string VariantText(const VARIANT* v)
{
    if (!v || v->vt != VT_BSTR || !v->bstrVal) return {};
    return std::u16string(v->bstrVal);
}
