// The serial number of the machine's first physical disk: the ATA identify answer when the disk
// answers one (raw access needs root), else the serial that sysfs lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::sys {

constexpr std::size_t kIdentifySize = 512;
constexpr std::size_t kIdentifySerialChars = 20;

// The serial field of an identify answer: words 10 to 19, the two bytes of each word exchanged so
// the characters come out in reading order; 20 characters (blanks kept) and a terminator.
void IdentifySerial(const std::uint8_t* identify, char out[kIdentifySerialChars + 1]);

// Block devices under "<sysRoot>/block" that can be physical disks, in name order (loop, RAM,
// device-mapper, optical and zram devices left out).
std::vector<std::string> PhysicalDisks(const std::string& sysRoot = "/sys");

// ATA IDENTIFY DEVICE (or IDENTIFY PACKET DEVICE for a packet device) through SG_IO on the
// device node; false when the node cannot be opened or the device does not answer.
bool ReadAtaIdentify(const std::string& deviceNode, std::uint8_t out[kIdentifySize]);

// The first non-empty sysfs serial ("serial", then "device/serial") of the physical disks,
// blanks at both ends trimmed; empty when none can be read. Which thread calls: any.
std::string ReadSysfsDiskSerial(const std::string& sysRoot = "/sys");

// The first disk's serial as the identify answer gives it, when it answers; else empty.
std::string ReadFirstDiskIdentifySerial(const std::string& sysRoot = "/sys", const std::string& devRoot = "/dev");

}  // namespace plat::sys
