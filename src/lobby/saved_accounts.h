// The saved accounts file "user.dat": up to ten accounts, the one used last first, and, when the
// member asks for it, their passwords under Blowfish keyed by the account. The login window reads
// it when it is created and writes it after every accepted login; everything here is plain data
// so that the file can be read and written without a window (tests, the fuzz target).
//
// All functions run on the thread that calls them (the UI thread in the program); they share no
// state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kSavedAccountsFileName[] = "user.dat";
inline constexpr int kSavedAccountSlots = 10;
inline constexpr std::size_t kAccountSlotBytes = 64;
inline constexpr std::size_t kPasswordSlotBytes = 32;
inline constexpr std::uint32_t kSavedAccountsMask = 0x3e6f91c4;

// The file's 980 bytes as they lie on disk (and, unscrambled, in memory). Every multi-byte value
// is a little-endian 32-bit word; the struct holds bytes only, so it means the same on any host.
struct SavedAccountsFile {
    std::uint8_t magic[4];         // "MOCM", never scrambled; not checked when reading
    std::uint8_t rememberFlag[4];  // 1 when the passwords are kept, else 0
    std::uint8_t reserved1[8];
    std::uint8_t accounts[kSavedAccountSlots][kAccountSlotBytes];    // ANSI text, zero-padded
    std::uint8_t passwords[kSavedAccountSlots][kPasswordSlotBytes];  // slot i belongs to account i
    std::uint8_t reserved2[4];
};
static_assert(sizeof(SavedAccountsFile) == 980);
static_assert(offsetof(SavedAccountsFile, rememberFlag) == 4);
static_assert(offsetof(SavedAccountsFile, reserved1) == 8);
static_assert(offsetof(SavedAccountsFile, accounts) == 16);
static_assert(offsetof(SavedAccountsFile, passwords) == 656);
static_assert(offsetof(SavedAccountsFile, reserved2) == 976);

// XORs words 1 to 244 (bytes 4 to 979) with the mask; applying it twice gives the input back.
void ScrambleSavedAccounts(SavedAccountsFile& image);

bool RememberFlagSet(const SavedAccountsFile& image);

// The bytes of an account slot up to its first zero, at most 64 (a full slot has no terminator);
// also the slot's Blowfish key. Empty for a slot number outside 0..9.
std::string AccountSlotBytes(const SavedAccountsFile& image, int slot);

// The bytes of a password slot up to its first zero, at most 32.
std::string PasswordSlotBytes(const SavedAccountsFile& image, int slot);

// The four Blowfish blocks of a password slot in place, keyed by the account slot's bytes. A slot
// with an empty account is left alone (there is no key).
void EncipherPasswordSlot(SavedAccountsFile& image, int slot);
void DecipherPasswordSlot(SavedAccountsFile& image, int slot);

// An account as the login window's combo box holds it: its text and, as item data, the slot of
// the load image that holds its password.
struct SavedAccountEntry {
    std::u16string account;
    int slot = 0;
};

// What reading the file gives the login window.
struct LoadedAccounts {
    bool fileRead = false;                    // false: missing or shorter than 980 bytes
    std::vector<SavedAccountEntry> accounts;  // slot order, up to the first empty slot
    bool remember = false;                    // tick the remember box
    std::u16string password;                  // slot 0's password when remembered, else empty
};

// The file's bytes into the load image: scrambling undone and, when the flag is set, every
// password slot up to the first empty account deciphered. Of a longer text the first 980 bytes
// count; a shorter one is ignored (false, the image cleared).
bool ReadSavedAccountsImage(std::string_view bytes, SavedAccountsFile& loadImage);

// Reads the file at path (the run folder's "user.dat") into the load image and says what the
// login window shows.
LoadedAccounts LoadSavedAccounts(const std::string& path, SavedAccountsFile& loadImage);
// The same from the file's bytes.
LoadedAccounts LoadSavedAccountsFromBytes(std::string_view bytes, SavedAccountsFile& loadImage);

// The remembered password of a load-image slot (an item's data) as text; empty for a slot outside
// 0..9.
std::u16string SavedPassword(const SavedAccountsFile& loadImage, int slot);

// The login window's state when a login was accepted.
struct AccountsToSave {
    std::u16string currentAccount;         // the account combo's text (trimmed here)
    std::vector<SavedAccountEntry> items;  // the combo's items in order
    bool remember = false;                 // the remember box
    std::u16string password;               // the password edit's text, not trimmed
};

// Lays out the save image, scrambled and ready to be written: the current account in slot 0, the
// other items after it in combo order without a duplicate of it, at most ten in all. Passwords
// are kept (enciphered) only when remember is set; otherwise every password slot is zero.
SavedAccountsFile BuildSaveImage(const SavedAccountsFile& loadImage, const AccountsToSave& state);

// Builds the save image and replaces the file at path with it: written to a temporary file of
// mode 0600 beside it and renamed over it, so a crash never leaves a short file. False when the
// file could not be written (the old file is then untouched).
bool SaveAccounts(const std::string& path, const SavedAccountsFile& loadImage, const AccountsToSave& state,
                  SavedAccountsFile& saveImage);

// The file's path in a folder (the run folder, never the current folder).
std::string SavedAccountsPath(const std::string& folder);
