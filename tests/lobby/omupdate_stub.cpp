// The updater stand-in the login tests configure as ORMA_UPDATER: it appends its argument vector
// (one line, the arguments separated by tabs) to the file named by OMUPDATE_LOG. With the single
// argument "--hold" it only waits until it is ended, standing for an updater that already runs.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--hold") == 0) {
        for (;;) ::pause();
    }
    const char* log = std::getenv("OMUPDATE_LOG");
    if (!log) return 2;
    FILE* f = std::fopen(log, "a");
    if (!f) return 3;
    for (int i = 1; i < argc; ++i) std::fprintf(f, "%s%s", i > 1 ? "\t" : "", argv[i]);
    std::fprintf(f, "\n");
    std::fclose(f);
    return 0;
}
