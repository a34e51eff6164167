// The end of a test program that made windows: once GoogleTest has printed the results, the
// process ends there, without its exit handlers. The Qt application is never destroyed (its
// tear-down cannot run at exit), so the browser engine's threads and Qt's own still run while
// the exit handlers destroy the libraries' globals under them: now and then a program crashed
// after every case had passed. The status is GoogleTest's own; a leak check the address
// sanitizer would make at exit is made first. Under ThreadSanitizer the program ends as usual,
// as its runtime sets the status at exit when it has reported a race.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((weak)) void __lsan_do_leak_check();

namespace testsupport {

namespace detail {

class EndAfterResults : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override
    {
        // The end events reach the listeners last-added first: the printer and the file
        // report (--gtest_output) have not had theirs yet.
        ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
        if (::testing::TestEventListener* printer = listeners.default_result_printer()) printer->OnTestProgramEnd(unit);
        if (::testing::TestEventListener* file = listeners.default_xml_generator()) file->OnTestProgramEnd(unit);
        std::fflush(nullptr);
        if (__lsan_do_leak_check) __lsan_do_leak_check();
        std::_Exit(unit.Passed() ? 0 : 1);
    }
};

}  // namespace detail

inline void EndAfterResults()
{
#if defined(__SANITIZE_THREAD__)
    return;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return;
#endif
#endif
    static bool installed = false;
    if (installed) return;
    installed = true;
    ::testing::UnitTest::GetInstance()->listeners().Append(new detail::EndAfterResults);
}

}  // namespace testsupport
