#include "platform/sys/disk_serial.h"

#include "platform/base/files.h"
#include "platform/base/text.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace plat::sys {

void IdentifySerial(const std::uint8_t* identify, char out[kIdentifySerialChars + 1])
{
    // Identify words are little-endian, but the text in them puts its first character in the
    // high byte of each word.
    const std::uint8_t* field = identify + 10 * 2;
    for (std::size_t i = 0; i < kIdentifySerialChars; i += 2) {
        out[i] = static_cast<char>(field[i + 1]);
        out[i + 1] = static_cast<char>(field[i]);
    }
    out[kIdentifySerialChars] = '\0';
}

std::vector<std::string> PhysicalDisks(const std::string& sysRoot)
{
    std::vector<std::string> disks;
    for (const auto& name : plat::ListDirectory(sysRoot + "/block")) {
        // Loop, RAM, device-mapper and optical devices carry no serial of the machine.
        if (name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("dm-", 0) == 0 ||
            name.rfind("sr", 0) == 0 || name.rfind("zram", 0) == 0)
            continue;
        disks.push_back(name);
    }
    std::sort(disks.begin(), disks.end());
    return disks;
}

bool ReadAtaIdentify(const std::string& deviceNode, std::uint8_t out[kIdentifySize])
{
    const int fd = ::open(deviceNode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    // IDENTIFY DEVICE first; a packet device (an optical drive) aborts it and answers
    // IDENTIFY PACKET DEVICE instead.
    for (const std::uint8_t command : {std::uint8_t{0xEC}, std::uint8_t{0xA1}}) {
        std::uint8_t cdb[12] = {};
        cdb[0] = 0xA1;    // ATA PASS-THROUGH (12)
        cdb[1] = 4 << 1;  // PIO data-in
        cdb[2] = 0x0E;    // data from the device, length in blocks, counted by the sector count
        cdb[4] = 1;       // one sector
        cdb[9] = command;
        std::uint8_t sense[32] = {};
        std::uint8_t data[kIdentifySize] = {};
        sg_io_hdr_t io{};
        io.interface_id = 'S';
        io.dxfer_direction = SG_DXFER_FROM_DEV;
        io.cmd_len = sizeof cdb;
        io.mx_sb_len = sizeof sense;
        io.dxfer_len = sizeof data;
        io.dxferp = data;
        io.cmdp = cdb;
        io.sbp = sense;
        io.timeout = 3000;
        if (::ioctl(fd, SG_IO, &io) == 0 && (io.info & SG_INFO_OK_MASK) == SG_INFO_OK && io.resid == 0) {
            std::memcpy(out, data, sizeof data);
            ok = true;
            break;
        }
    }
    ::close(fd);
    return ok;
}

std::string ReadSysfsDiskSerial(const std::string& sysRoot)
{
    for (const auto& name : PhysicalDisks(sysRoot)) {
        for (const char* leaf : {"/serial", "/device/serial"}) {
            std::string text;
            if (plat::ReadFile(sysRoot + "/block/" + name + leaf, text)) {
                std::string t = plat::Trim(text);
                if (!t.empty()) return t;
            }
        }
    }
    return {};
}

std::string ReadFirstDiskIdentifySerial(const std::string& sysRoot, const std::string& devRoot)
{
    const std::vector<std::string> disks = PhysicalDisks(sysRoot);
    if (disks.empty()) return {};
    std::uint8_t identify[kIdentifySize];
    if (!ReadAtaIdentify(devRoot + "/" + disks.front(), identify)) return {};
    char serial[kIdentifySerialChars + 1];
    IdentifySerial(identify, serial);
    return serial;
}

}  // namespace plat::sys
