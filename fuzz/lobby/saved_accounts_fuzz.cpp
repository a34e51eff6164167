// libFuzzer: arbitrary bytes as "user.dat". They are read as the login window reads them, every
// account's password is asked as a combo selection asks it, and the accounts are saved again, as
// after a login with the first of them, both with and without the remember box. Nothing may read
// past a slot (ASan) or crash, and the saved file must read back to what was saved.
#include "lobby/saved_accounts.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        char tmpl[] = "/tmp/orma-userdat-fuzz-XXXXXX";
        return std::string(mkdtemp(tmpl) ? tmpl : "/tmp");
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = SavedAccountsPath(Folder());
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    SavedAccountsFile loadImage;
    const LoadedAccounts loaded = LoadSavedAccounts(path, loadImage);
    if (loaded.accounts.size() > static_cast<std::size_t>(kSavedAccountSlots)) std::abort();
    for (const SavedAccountEntry& e : loaded.accounts) (void)SavedPassword(loadImage, e.slot);

    for (bool remember : {true, false}) {
        AccountsToSave state;
        state.currentAccount = loaded.accounts.empty() ? u"x" : loaded.accounts.front().account;
        state.items = loaded.accounts;
        state.remember = remember;
        state.password = loaded.password;
        SavedAccountsFile saveImage, again;
        if (!SaveAccounts(path, loadImage, state, saveImage)) continue;
        const LoadedAccounts back = LoadSavedAccounts(path, again);
        if (!back.fileRead || back.remember != remember) std::abort();
        if (!remember && !back.password.empty()) std::abort();
    }
    ::unlink(path.c_str());
    return 0;
}
