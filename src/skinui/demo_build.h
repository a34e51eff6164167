// Making a demo window of the skin viewer: the demo object deletes itself with its window
// (PostNcDestroy), so one that could not be built goes with its window, or here when it got none.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/cwnd.h"

template <class Demo>
Demo* BuildDemoWindow(HWND parent)
{
    auto* demo = new Demo;
    if (!demo->Build(CWnd::FromHandle(parent))) {
        if (demo->GetSafeHwnd())
            demo->DestroyWindow();
        else
            delete demo;
        return nullptr;
    }
    return demo;
}
