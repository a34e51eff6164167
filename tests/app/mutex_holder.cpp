// Test helper: takes the local database's named mutex, writes "held", and lets go when a line
// arrives on its input (or its input closes).
#include "app/local_database.h"
#include "platform/sys/named_mutex.h"

#include <unistd.h>

int main()
{
    HANDLE m = CreateMutexW(nullptr, FALSE, kLocalDatabaseMutexName);
    if (!m || WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0) return 1;
    if (::write(1, "held\n", 5) != 5) return 2;
    char c;
    while (::read(0, &c, 1) == 1 && c != '\n') {
    }
    ReleaseMutex(m);
    CloseHandle(m);
    return 0;
}
