/*
 * Reads and writes the fixed-size file of remembered accounts and their passwords. Loading removes
 * the mask from the image, deciphers the password slots with the account names as keys, then lists
 * the accounts; saving builds a new image and goes through the same steps backwards before
 * replacing the file. The load image keeps the deciphered passwords between the two, and each
 * listed account carries its slot number, so a save needs the image its entries were loaded from.
 */
#include "lobby/saved_accounts.h"

#include "foundation/crypt/blowfish.h"
#include "platform/base/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::uint32_t LoadLe32(const std::uint8_t* p)
{
    // Put together byte by byte, so the file's layout depends neither on the machine's byte order
    // nor on alignment.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::string BoundedBytes(const std::uint8_t* p, std::size_t max)
{
    // A text that fills its slot has no terminating zero, so the slot size has to end the scan.
    std::size_t n = 0;
    while (n < max && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

bool ValidSlot(int slot) { return slot >= 0 && slot < kSavedAccountSlots; }

bool KeyForSlot(const SavedAccountsFile& image, int slot, BlowfishContext& context)
{
    // The account name in the same slot is the key, so it must be in place and unmasked before the
    // password is enciphered or deciphered. Without a name there is no key and RunBlocks leaves
    // the password as it was.
    const std::string key = AccountSlotBytes(image, slot);
    if (key.empty()) return false;
    return BlowfishSetKey(&context, reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
}

template <typename Step>
void RunBlocks(SavedAccountsFile& image, int slot, Step step)
{
    if (!ValidSlot(slot)) return;
    BlowfishContext context;
    if (!KeyForSlot(image, slot, context)) return;
    std::uint8_t* p = image.passwords[slot];
    // Each 8-byte block is handled on its own, as two little-endian halves. The slot size has to
    // be a multiple of 8, or the last block would reach past the slot.
    for (std::size_t b = 0; b < kPasswordSlotBytes; b += 8) {
        std::uint32_t left = LoadLe32(p + b), right = LoadLe32(p + b + 4);
        step(&context, &left, &right);
        StoreLe32(p + b, left);
        StoreLe32(p + b + 4, right);
    }
}

void CopyIntoSlot(std::uint8_t* slot, std::size_t size, const std::string& bytes)
{
    // Clearing the rest matters: BuildSaveImage compares whole slots, and leftover bytes would
    // make equal names differ.
    std::memset(slot, 0, size);
    std::memcpy(slot, bytes.data(), bytes.size() < size ? bytes.size() : size);
}

// Written beside the target and renamed over it, so that a crash leaves the old file or the new
// one, never a short one (which the reader ignores, losing every account); owner-only, as it
// holds passwords.
bool WritePrivateFile(const std::string& path, const void* data, std::size_t size)
{
    // The temporary file lies in the target's folder because rename cannot cross file systems;
    // mkostemp writes the chosen name back into this string.
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // created 0600
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    const auto* p = static_cast<const char*>(data);
    std::size_t left = size;
    while (ok && left > 0) {
        // write may take only part of the data, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that the new name does not come to stand for data that has not
    // reached the disk.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace

void ScrambleSavedAccounts(SavedAccountsFile& image)
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(&image);
    // Starts at 4 because the magic stays unmasked. XOR undoes itself, so this one function both
    // masks and unmasks; calling it twice gives the old image back.
    for (std::size_t off = 4; off < sizeof image; off += 4)
        StoreLe32(bytes + off, LoadLe32(bytes + off) ^ kSavedAccountsMask);
}

bool RememberFlagSet(const SavedAccountsFile& image) { return LoadLe32(image.rememberFlag) != 0; }

std::string AccountSlotBytes(const SavedAccountsFile& image, int slot)
{
    if (!ValidSlot(slot)) return {};
    return BoundedBytes(image.accounts[slot], kAccountSlotBytes);
}

std::string PasswordSlotBytes(const SavedAccountsFile& image, int slot)
{
    if (!ValidSlot(slot)) return {};
    return BoundedBytes(image.passwords[slot], kPasswordSlotBytes);
}

void EncipherPasswordSlot(SavedAccountsFile& image, int slot) { RunBlocks(image, slot, BlowfishEncryptBlock); }

void DecipherPasswordSlot(SavedAccountsFile& image, int slot) { RunBlocks(image, slot, BlowfishDecryptBlock); }

bool ReadSavedAccountsImage(std::string_view bytes, SavedAccountsFile& loadImage)
{
    // Cleared first, so that after a refusal the caller holds an empty image that SavedPassword
    // and BuildSaveImage can still take.
    std::memset(&loadImage, 0, sizeof loadImage);
    if (bytes.size() < sizeof loadImage) return false;
    std::memcpy(&loadImage, bytes.data(), sizeof loadImage);
    ScrambleSavedAccounts(loadImage);
    // The passwords are enciphered only when the flag is set, so without it they must not be
    // deciphered. The flag itself is readable only after the unmasking above.
    if (RememberFlagSet(loadImage)) {
        // The accounts lie without gaps from slot 0, so the first empty name ends the list.
        for (int i = 0; i < kSavedAccountSlots && loadImage.accounts[i][0] != 0; ++i)
            DecipherPasswordSlot(loadImage, i);
    }
    return true;
}

LoadedAccounts LoadSavedAccounts(const std::string& path, SavedAccountsFile& loadImage)
{
    std::string bytes;
    // Only the first 980 bytes matter, so a huge file is never read whole.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buf[sizeof(SavedAccountsFile)];
        std::size_t got = 0;
        while (got < sizeof buf) {
            const ssize_t n = ::read(fd, buf + got, sizeof buf - got);
            if (n < 0 && errno == EINTR) continue;
            // End of file and a read error both end the loop; a short result is then refused by
            // the size check in ReadSavedAccountsImage. A file that cannot be opened ends the same
            // way, with no bytes.
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        bytes.assign(buf, got);
    }
    return LoadSavedAccountsFromBytes(bytes, loadImage);
}

LoadedAccounts LoadSavedAccountsFromBytes(std::string_view bytes, SavedAccountsFile& loadImage)
{
    LoadedAccounts out;
    if (!ReadSavedAccountsImage(bytes, loadImage)) return out;
    out.fileRead = true;
    for (int i = 0; i < kSavedAccountSlots && loadImage.accounts[i][0] != 0; ++i)
        out.accounts.push_back({plat::AnsiToWide(AccountSlotBytes(loadImage, i)), i});
    out.remember = RememberFlagSet(loadImage);
    // Slot 0 holds the account that was current at the last save, so its password is the one to
    // offer.
    if (out.remember) out.password = SavedPassword(loadImage, 0);
    return out;
}

std::u16string SavedPassword(const SavedAccountsFile& loadImage, int slot)
{
    return plat::AnsiToWide(PasswordSlotBytes(loadImage, slot));
}

SavedAccountsFile BuildSaveImage(const SavedAccountsFile& loadImage, const AccountsToSave& state)
{
    SavedAccountsFile image;
    std::memset(&image, 0, sizeof image);
    std::memcpy(image.magic, "MOCM", 4);
    StoreLe32(image.rememberFlag, state.remember ? 1 : 0);

    const std::string current = plat::WideToAnsiCut(plat::TrimWide(state.currentAccount), kAccountSlotBytes);
    CopyIntoSlot(image.accounts[0], kAccountSlotBytes, current);

    // Slot 0 belongs to the current account; the others follow from 1.
    int k = 1;
    for (const SavedAccountEntry& item : state.items) {
        if (k >= kSavedAccountSlots) break;
        const std::string text = plat::WideToAnsiCut(item.account, kAccountSlotBytes);
        if (text.empty()) break;
        // The slot's own bytes compared, as the reader will see them (a cut name included).
        CopyIntoSlot(image.accounts[k], kAccountSlotBytes, text);
        // The current account is not stored twice. `k` stays put, so the next item takes the
        // cleared slot: with "7" current and the items "7", "8", "9", slot 1 ends up with "8" and
        // slot 2 with "9".
        if (std::memcmp(image.accounts[k], image.accounts[0], kAccountSlotBytes) == 0) {
            std::memset(image.accounts[k], 0, kAccountSlotBytes);
            continue;
        }
        // The item's slot counts in the load image, not in the new one, and the password there is
        // already deciphered. An item with a slot out of range, such as -1, keeps a zeroed
        // password.
        if (state.remember && ValidSlot(item.slot))
            std::memcpy(image.passwords[k], loadImage.passwords[item.slot], kPasswordSlotBytes);
        ++k;
    }

    if (state.remember) {
        CopyIntoSlot(image.passwords[0], kPasswordSlotBytes, plat::WideToAnsiCut(state.password, kPasswordSlotBytes));
        // Runs once all names are placed, because they are the keys.
        for (int i = 0; i < kSavedAccountSlots && image.accounts[i][0] != 0; ++i) EncipherPasswordSlot(image, i);
    }
    // Must come last: the mask covers the names too, and enciphering after it would use masked
    // names as keys.
    ScrambleSavedAccounts(image);
    return image;
}

bool SaveAccounts(const std::string& path, const SavedAccountsFile& loadImage, const AccountsToSave& state,
                  SavedAccountsFile& saveImage)
{
    // Filled even when the write fails. It is the masked and enciphered form, so it has to go
    // through ReadSavedAccountsImage before it can serve as a load image.
    saveImage = BuildSaveImage(loadImage, state);
    return WritePrivateFile(path, &saveImage, sizeof saveImage);
}

std::string SavedAccountsPath(const std::string& folder)
{
    // An empty folder gives the bare file name, which is relative to the working directory.
    if (folder.empty()) return kSavedAccountsFileName;
    return folder.back() == '/' ? folder + kSavedAccountsFileName : folder + "/" + kSavedAccountsFileName;
}
