// The client's entry. The windows (skin, login, lobby, room) are not built yet, so for now the
// program says so and ends; the libraries below it are built and tested on their own.
#include "platform/base/files.h"

#include <cstdio>

int main()
{
    std::printf("Orma client 3.6.1.8\n"
                "Built so far: the platform core and the libraries under it (see README.md).\n"
                "Not built yet: the skinned windows, login, lobby and room; nothing to show.\n"
                "Run folder: %s\n",
                plat::ModuleFolder().c_str());
    return 0;
}
