#pragma once

#include "core/Error.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tessivar::platform {

// The facts about this computer that the device identifier is made from, read
// from the Linux system files below a root folder ("/" outside tests).
//
// The identifier's strategies were first written against the macOS hardware
// registry; each macOS source has a Linux twin here:
//   IOPlatformUUID (ioreg -rd1)          -> /etc/machine-id (else /var/lib/dbus/machine-id)
//   machdep.cpu.brand_string             -> "model name" of the first processor in /proc/cpuinfo
//   kern.osproductversion                -> VERSION_ID of /etc/os-release (else /usr/lib/os-release)
//   first mounted volume's name          -> the source of the file system mounted at "/" (/proc/self/mounts)
//   IOPlatformSerialNumber (ioreg -l)    -> /sys/class/dmi/id/product_serial
//   Hardware UUID (system_profiler)      -> /sys/class/dmi/id/product_uuid
// The DMI files are usually readable by root only; they are then simply absent.
class DeviceFacts {
public:
    explicit DeviceFacts(std::filesystem::path root = "/");

    // The machine id, 32 lower-case hexadecimal digits. It identifies the computer
    // to every program that reads it, so callers derive their own value from it and
    // never pass it on. The error says why no usable id was found.
    ErrorOr<std::string> machine_id() const;

    // The brand text of the first processor; "" when that processor names none;
    // absent when no processor is listed.
    std::optional<std::string> cpu_brand() const;

    // The operating system's version (VERSION_ID), valid UTF-8.
    std::optional<std::string> os_version() const;

    // The name of the disk mounted at "/" (for example "/dev/nvme0n1p2"), as the raw
    // bytes the kernel reports; they need not be UTF-8.
    std::optional<std::string> root_disk_name() const;

    // The DMI product serial number and product UUID, trimmed, non-empty, valid UTF-8.
    std::optional<std::string> product_serial() const;
    std::optional<std::string> product_uuid() const;

private:
    std::filesystem::path path_of(std::string_view absolute) const;
    std::optional<std::string> dmi_value(std::string_view name) const;

    std::filesystem::path m_root;
};

} // namespace tessivar::platform
