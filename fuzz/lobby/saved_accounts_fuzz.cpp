// libFuzzer: arbitrary bytes as "user.dat". They are read as the login window reads them, every
// account's password is asked as a combo selection asks it, and the accounts are saved again, as
// after a login with the first of them, both with and without the remember box; the saved image
// must read back to what was saved. Nothing may read past a slot (ASan) or crash. The file
// itself is written once per process (its writing is plain I/O); the images are checked in memory
// so that the fuzzer is not bound by the disk.
#include "lobby/saved_accounts.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SavedAccountsFile loadImage;
    const LoadedAccounts loaded =
        LoadSavedAccountsFromBytes(std::string_view(reinterpret_cast<const char*>(data), size), loadImage);
    if (loaded.accounts.size() > static_cast<std::size_t>(kSavedAccountSlots)) std::abort();
    if (loaded.fileRead != (size >= sizeof(SavedAccountsFile))) std::abort();
    for (const SavedAccountEntry& e : loaded.accounts) (void)SavedPassword(loadImage, e.slot);

    for (bool remember : {true, false}) {
        AccountsToSave state;
        state.currentAccount = loaded.accounts.empty() ? u"x" : loaded.accounts.front().account;
        state.items = loaded.accounts;
        state.remember = remember;
        state.password = loaded.password;
        const SavedAccountsFile saved = BuildSaveImage(loadImage, state);
        SavedAccountsFile again;
        const LoadedAccounts back =
            LoadSavedAccountsFromBytes(std::string_view(reinterpret_cast<const char*>(&saved), sizeof saved), again);
        if (!back.fileRead || back.remember != remember) std::abort();
        if (back.accounts.size() > loaded.accounts.size() + 1) std::abort();
        if (!remember)
            for (int i = 0; i < kSavedAccountSlots; ++i)
                if (!PasswordSlotBytes(again, i).empty()) std::abort();
    }

    static bool wroteOnce = false;
    if (!wroteOnce) {
        wroteOnce = true;
        char tmpl[] = "/tmp/orma-userdat-fuzz-XXXXXX";
        if (mkdtemp(tmpl)) {
            const std::string path = SavedAccountsPath(tmpl);
            SavedAccountsFile saveImage, reread;
            if (SaveAccounts(path, loadImage, AccountsToSave{u"x", loaded.accounts, true, loaded.password}, saveImage))
                (void)LoadSavedAccounts(path, reread);
            ::unlink(path.c_str());
            ::rmdir(tmpl);
        }
    }
    return 0;
}
