// The client's report of its run, kept up to date while it runs and handed to the crash
// reporter as one line.
//
// The room window writes the fields on the UI thread; the crash filter reads them on whichever
// thread crashed, inside a signal handler, without a lock. So every field is a fixed byte buffer
// (UTF-8) whose last byte is always a terminator: a reader never allocates and never runs past a
// field, whatever a writer is doing meanwhile.
#pragma once

#include "platform/base/wintypes.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

class CrashReportInfo {
public:
    static constexpr int kFieldCount = 13;
    static constexpr std::size_t kFieldBytes = 512;
    // The line never needs more: 13 full fields, their separators and "end".
    static constexpr std::size_t kLineBytes = kFieldCount * kFieldBytes + 16;

    CrashReportInfo();
    CrashReportInfo(const CrashReportInfo&) = delete;
    CrashReportInfo& operator=(const CrashReportInfo&) = delete;

    // Field 0 := the process id.
    void SetProcessId();
    // Field n := the text, unless the text is empty. Which thread calls: the UI thread.
    void SetField1(std::u16string_view text) { SetField(1, text); }
    void SetField2(std::u16string_view text) { SetField(2, text); }
    void SetField3(std::u16string_view text) { SetField(3, text); }
    void SetField4(std::u16string_view text) { SetField(4, text); }
    void SetField5(std::u16string_view text) { SetField(5, text); }
    void SetField6(std::u16string_view text) { SetField(6, text); }
    void SetField7(std::u16string_view text) { SetField(7, text); }
    void SetField8(std::u16string_view text) { SetField(8, text); }
    void SetField10(std::u16string_view text) { SetField(10, text); }
    void SetField11(std::u16string_view text) { SetField(11, text); }
    void SetField12(std::u16string_view text) { SetField(12, text); }
    void SetField(int index, std::u16string_view text);

    // Field 9 := the whole minutes since the record was built (32-bit tick arithmetic, so a
    // wrap of the tick count in between does not matter), then the 13 fields each followed by
    // ";" and "end".
    std::u16string BuildReportText();

    // Async-signal-safe forms for the crash filter: a UTF-8 field value (cut to the field), and
    // the line into a buffer (cut to its capacity, always terminated). Returns the line's length.
    void SetFieldRaw(int index, const char* utf8);
    std::size_t BuildReportLine(char* out, std::size_t capacity);

    std::string Field(int index) const;
    DWORD StartTick() const { return m_startTick.load(); }
    DWORD EndTick() const { return m_endTick.load(); }

private:
    void Store(int index, const char* utf8, std::size_t length);

    std::atomic<DWORD> m_startTick;
    std::atomic<DWORD> m_endTick{0};
    std::atomic<char> m_fields[kFieldCount][kFieldBytes];
};

// The record, built on first use (start-up builds it early, before the crash filter is set).
CrashReportInfo& GetCrashReportInfo();

// The addresses of fields 11 and 12: the upload and test pages on the local machine.
inline constexpr const char* kCrashUploadAddress = "http://127.0.0.1/httppost/file2.php";
inline constexpr const char* kCrashTestAddress = "http://127.0.0.1/httppost/test.php";
