// Internals shared by the image object and its decoder.
#pragma once

// Opened by the outermost decode on a thread: everything images allocate while it is open is
// charged to one budget (CzImage::SetDecodeBudget). Nested decodes share the account.
struct CzDecodeScope {
    CzDecodeScope();
    ~CzDecodeScope();
    CzDecodeScope(const CzDecodeScope&) = delete;
    CzDecodeScope& operator=(const CzDecodeScope&) = delete;
};
