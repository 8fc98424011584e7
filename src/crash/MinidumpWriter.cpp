/*
 * Turns a process snapshot into the bytes of a minidump, built wholly in memory.
 * MinidumpWriter::write reserves the header, appends each object to a Buffer and records the
 * offset (RVA) and size of each stream in a directory. Contexts, stacks and names go in before the
 * lists that refer to them, because an entry can only name an offset already handed out. The
 * directory follows the last stream, and the header is filled in at the end. The packed structs
 * are copied as raw memory, so their layout is the file format.
 */
#include "crash/MinidumpWriter.h"

#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace tessivar::crash {

namespace {

#pragma pack(push, 4)
// Size and file offset of an object. Both stay zero where there is nothing to point to.
struct Location {
    std::uint32_t data_size;
    std::uint32_t rva;
};
struct MemoryDescriptor {
    std::uint64_t start;
    Location memory;
};
struct Header {
    std::uint32_t signature;
    std::uint32_t version;
    std::uint32_t stream_count;
    std::uint32_t stream_directory_rva;
    std::uint32_t checksum;
    std::uint32_t time_date_stamp;
    std::uint64_t flags;
};
struct Directory {
    std::uint32_t stream_type;
    Location location;
};
struct Thread {
    std::uint32_t thread_id;
    std::uint32_t suspend_count;
    std::uint32_t priority_class;
    std::uint32_t priority;
    std::uint64_t teb;
    MemoryDescriptor stack;
    Location context;
};
// The packing matters here: the two Locations end at byte 92, and natural alignment would move
// reserved0 to 96 and grow the struct from 108 to 112 bytes.
struct Module {
    std::uint64_t base;
    std::uint32_t size;
    std::uint32_t checksum;
    std::uint32_t time_date_stamp;
    std::uint32_t name_rva;
    std::uint32_t version_info[13];
    Location cv_record;
    Location misc_record;
    std::uint64_t reserved0;
    std::uint64_t reserved1;
};
struct SystemInfo {
    std::uint16_t processor_architecture;
    std::uint16_t processor_level;
    std::uint16_t processor_revision;
    std::uint8_t number_of_processors;
    std::uint8_t product_type;
    std::uint32_t major_version;
    std::uint32_t minor_version;
    std::uint32_t build_number;
    std::uint32_t platform_id;
    std::uint32_t csd_version_rva;
    std::uint16_t suite_mask;
    std::uint16_t reserved2;
    std::uint32_t vendor_id[3];
    std::uint32_t version_information;
    std::uint32_t feature_information;
    std::uint32_t amd_extended_cpu_features;
};
struct ExceptionRecord {
    std::uint32_t code;
    std::uint32_t flags;
    std::uint64_t record;
    std::uint64_t address;
    std::uint32_t number_parameters;
    std::uint32_t unused_alignment;
    std::uint64_t information[15];
};
struct ExceptionStream {
    std::uint32_t thread_id;
    std::uint32_t alignment;
    ExceptionRecord record;
    Location context;
};
struct MiscInfo {
    std::uint32_t size_of_info;
    std::uint32_t flags1;
    std::uint32_t process_id;
    std::uint32_t process_create_time;
    std::uint32_t process_user_time;
    std::uint32_t process_kernel_time;
};
// The x86-64 register block, whose field order is part of the format. The fields up to rip take
// 256 bytes, so float_save starts at offset 256.
struct ContextAmd64 {
    std::uint64_t home[6];
    std::uint32_t context_flags;
    std::uint32_t mx_csr;
    std::uint16_t cs, ds, es, fs, gs, ss;
    std::uint32_t eflags;
    std::uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
    std::uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    std::uint64_t rip;
    std::uint8_t float_save[512];
    std::uint8_t vector_registers[26 * 16];
    std::uint64_t vector_control;
    std::uint64_t debug_control;
    std::uint64_t last_branch_to_rip;
    std::uint64_t last_branch_from_rip;
    std::uint64_t last_exception_to_rip;
    std::uint64_t last_exception_from_rip;
};
#pragma pack(pop)

// A change in fields or padding that alters a size fails the build here instead of shifting data
// in the file. Swapping two fields of equal size would still pass.
static_assert(sizeof(Header) == 32);
static_assert(sizeof(Directory) == 12);
static_assert(sizeof(Thread) == 48);
static_assert(sizeof(Module) == 108);
static_assert(sizeof(SystemInfo) == 56);
static_assert(sizeof(ExceptionRecord) == 152);
static_assert(sizeof(ExceptionStream) == 168);
static_assert(sizeof(MiscInfo) == 24);
static_assert(sizeof(ContextAmd64) == 1232);

constexpr std::uint32_t signature = 0x504d444d; // "MDMP"
constexpr std::uint32_t format_version = 0xa793;

// The fixed 32-bit type lets the values go into Directory::stream_type without a cast. Two names
// end in "Stream" because plain SystemInfo and MiscInfo would hide the structs of those names.
enum Stream : std::uint32_t {
    ThreadList = 3,
    ModuleList = 4,
    MemoryList = 5,
    Exception = 6,
    SystemInfoStream = 7,
    MiscInfoStream = 15,
    LinuxProcStatus = 0x47670004,
    LinuxCmdLine = 0x47670006,
    LinuxAuxv = 0x47670008,
    LinuxMaps = 0x47670009,
};

constexpr std::uint16_t architecture_amd64 = 9;
constexpr std::uint32_t platform_linux = 0x8201;
constexpr std::uint32_t context_amd64 = 0x00100000;
// Adds up to 0x0010000f. It claims the register groups that context_of fills; the debug registers
// are not claimed and stay zero.
constexpr std::uint32_t context_all =
    context_amd64 | 0x1 | 0x2 | 0x4 | 0x8; // control, integer, segments, float
constexpr std::uint32_t misc_process_id = 0x1;
constexpr std::uint32_t codeview_elf = 0x4270454c; // "BpEL": an ELF build id

// The file grows at the end; every object is placed at an aligned offset (its RVA).
class Buffer {
public:
    // Hands out a zero-filled block at the next multiple of 8: after 33 bytes the next object
    // starts at 40. Growing can move the storage, so callers must keep offsets, not pointers.
    std::uint32_t reserve(std::size_t size) {
        align();
        auto rva = static_cast<std::uint32_t>(m_bytes.size());
        m_bytes.resize(m_bytes.size() + size, 0);
        return rva;
    }
    std::uint32_t append(const void* data, std::size_t size) {
        auto rva = reserve(size);
        if (size)
            std::memcpy(m_bytes.data() + rva, data, size);
        return rva;
    }
    template <typename T> std::uint32_t append(const T& value) { return append(&value, sizeof value); }
    // Overwrites bytes that are already reserved; it does not grow the buffer, so the range must
    // lie inside it.
    void put(std::uint32_t rva, const void* data, std::size_t size) {
        if (size)
            std::memcpy(m_bytes.data() + rva, data, size);
    }
    template <typename T> void put(std::uint32_t rva, const T& value) { put(rva, &value, sizeof value); }
    // A MINIDUMP_STRING: byte length, then UTF-16LE with a terminating zero.
    std::uint32_t append_string(const std::string& text) {
        // The stored length leaves out the terminator. "Linux" stores 10 in a block of 4 + 10 + 2
        // = 16 bytes, and the final zero comes from reserve's zero fill.
        auto units = utf16(text);
        auto length = static_cast<std::uint32_t>(units.size() * 2);
        auto rva = reserve(4 + units.size() * 2 + 2);
        std::memcpy(m_bytes.data() + rva, &length, 4);
        std::memcpy(m_bytes.data() + rva + 4, units.data(), units.size() * 2);
        return rva;
    }
    Bytes take() { return std::move(m_bytes); }

private:
    void align() { m_bytes.resize((m_bytes.size() + 7) & ~std::size_t{7}, 0); }

    static std::vector<std::uint16_t> utf16(const std::string& text) {
        std::vector<std::uint16_t> units;
        for (std::size_t i = 0; i < text.size();) {
            auto c = static_cast<unsigned char>(text[i]);
            // The replacement character stays in place for a byte that cannot start a sequence and
            // for a sequence cut off by the end of the text; either way one byte is consumed.
            std::uint32_t point = 0xfffd;
            std::size_t length = c < 0x80           ? 1
                                 : (c >> 5) == 0x6  ? 2
                                 : (c >> 4) == 0xe  ? 3
                                 : (c >> 3) == 0x1e ? 4
                                                    : 1;
            if (i + length > text.size())
                length = 1;
            if (length == 1 && c < 0x80) {
                point = c;
            } else if (length > 1) {
                // Keeps the payload bits of the lead byte, 5, 4 or 3 of them for lengths 2, 3 and
                // 4; each following byte then adds six.
                point = c & (0xff >> (length + 1));
                for (std::size_t k = 1; k < length; ++k)
                    point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
            }
            i += length;
            if (point >= 0x10000) {
                // Points above U+FFFF need a surrogate pair: U+1F600 leaves 0xf600, which splits
                // into 0xd83d and 0xde00.
                point -= 0x10000;
                units.push_back(static_cast<std::uint16_t>(0xd800 + (point >> 10)));
                units.push_back(static_cast<std::uint16_t>(0xdc00 + (point & 0x3ff)));
            } else {
                units.push_back(static_cast<std::uint16_t>(point));
            }
        }
        return units;
    }

    Bytes m_bytes;
};

} // namespace

// Maps one thread's registers to the minidump layout. The struct starts zeroed, so fields with no
// source here, such as the vector registers, are written as zeros and not as stray memory.
static ContextAmd64 context_of(const ThreadSnapshot& thread) {
    ContextAmd64 context{};
    const auto& r = thread.registers;
    context.context_flags = context_all;
    context.mx_csr = thread.float_registers.mxcsr;
    context.cs = static_cast<std::uint16_t>(r.cs);
    context.ds = static_cast<std::uint16_t>(r.ds);
    context.es = static_cast<std::uint16_t>(r.es);
    context.fs = static_cast<std::uint16_t>(r.fs);
    context.gs = static_cast<std::uint16_t>(r.gs);
    context.ss = static_cast<std::uint16_t>(r.ss);
    context.eflags = static_cast<std::uint32_t>(r.eflags);
    context.rax = r.rax;
    context.rcx = r.rcx;
    context.rdx = r.rdx;
    context.rbx = r.rbx;
    context.rsp = r.rsp;
    context.rbp = r.rbp;
    context.rsi = r.rsi;
    context.rdi = r.rdi;
    context.r8 = r.r8;
    context.r9 = r.r9;
    context.r10 = r.r10;
    context.r11 = r.r11;
    context.r12 = r.r12;
    context.r13 = r.r13;
    context.r14 = r.r14;
    context.r15 = r.r15;
    context.rip = r.rip;
    // The floating-point block is copied whole, which is only right while both sides have the same
    // size of 512 bytes.
    static_assert(sizeof thread.float_registers == sizeof context.float_save);
    std::memcpy(context.float_save, &thread.float_registers, sizeof context.float_save);
    return context;
}

// Describes the machine from live calls to sysconf, cpuid and uname, not from the snapshot. It
// also appends the description string to the buffer, so the returned struct already holds that
// string's offset and can be appended next.
static SystemInfo system_info(Buffer& buffer) {
    SystemInfo info{};
    info.processor_architecture = architecture_amd64;
    info.platform_id = platform_linux;
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // The field is one byte wide: counts above 255 are capped, and a failed sysconf (-1) is
    // written as 1.
    info.number_of_processors = static_cast<std::uint8_t>(processors > 255 ? 255
                                                          : processors < 1 ? 1
                                                                           : processors);
#if defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        // CPUID leaf 0 spells the vendor text across ebx, edx and ecx, in that order.
        info.vendor_id[0] = ebx;
        info.vendor_id[1] = edx;
        info.vendor_id[2] = ecx;
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        info.version_information = eax;
        info.feature_information = edx;
        // Family and model are split over eax. The extended family counts only when the base
        // family is 0xf, the extended model only for family 6 or from 0xf up. For eax 0x906ea this
        // gives family 6, model 0x9e and stepping 0xa, so the revision is 0x9e0a.
        unsigned family = (eax >> 8) & 0xf;
        unsigned model = (eax >> 4) & 0xf;
        if (family == 0xf)
            family += (eax >> 20) & 0xff;
        if (family == 0x6 || family >= 0xf)
            model += ((eax >> 16) & 0xf) << 4;
        info.processor_level = static_cast<std::uint16_t>(family);
        info.processor_revision = static_cast<std::uint16_t>((model << 8) | (eax & 0xf));
    }
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx))
        info.amd_extended_cpu_features = edx;
#endif
    struct utsname names {};
    std::string description = "Linux";
    if (uname(&names) == 0) {
        unsigned major = 0, minor = 0, build = 0;
        // A release of "6.8.0-45-generic" gives 6, 8 and 0. Parsing stops at the first mismatch,
        // and parts not reached stay 0.
        std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
        info.major_version = major;
        info.minor_version = minor;
        info.build_number = build;
        description = std::string(names.release) + " " + names.version + " " + names.machine;
    }
    info.csd_version_rva = buffer.append_string(description);
    return info;
}

Bytes MinidumpWriter::write(const ProcessSnapshot& snapshot) {
    Buffer buffer;
    std::vector<Directory> directory;
    // Reserved while the buffer is empty, so the header lands at offset 0, where readers look for
    // it. Its contents depend on the finished directory and are put in last.
    auto header_rva = buffer.reserve(sizeof(Header));

    SystemInfo system = system_info(buffer);
    directory.push_back({SystemInfoStream, {sizeof system, buffer.append(system)}});

    // Only the process id is flagged as present; the three time fields stay zero.
    MiscInfo misc{sizeof(MiscInfo), misc_process_id, static_cast<std::uint32_t>(snapshot.pid), 0, 0, 0};
    directory.push_back({MiscInfoStream, {sizeof misc, buffer.append(misc)}});

    // Thread contexts and stacks first, so that the lists can name their places.
    std::vector<Thread> threads;
    std::vector<MemoryDescriptor> memory;
    Location crashed_context{};
    for (const auto& thread : snapshot.threads) {
        Thread entry{};
        entry.thread_id = static_cast<std::uint32_t>(thread.tid);
        // On x86-64 Linux fs_base is the thread pointer, which leads to the thread's local
        // storage.
        entry.teb = thread.registers.fs_base;
        auto context = context_of(thread);
        entry.context = {sizeof context, buffer.append(context)};
        // The exception stream reuses this thread's context instead of storing a second copy. If
        // no thread matches crashed_tid, its location stays zero in size and offset.
        if (thread.tid == snapshot.crashed_tid)
            crashed_context = entry.context;
        if (!thread.stack.bytes.empty()) {
            entry.stack.start = thread.stack.address;
            entry.stack.memory = {static_cast<std::uint32_t>(thread.stack.bytes.size()),
                                  buffer.append(thread.stack.bytes.data(), thread.stack.bytes.size())};
            // The stack bytes are stored once, and both the thread entry and the memory list point
            // to them.
            memory.push_back(entry.stack);
        }
        threads.push_back(entry);
    }
    for (const auto& block : snapshot.memory) {
        MemoryDescriptor descriptor{block.address,
                                    {static_cast<std::uint32_t>(block.bytes.size()),
                                     buffer.append(block.bytes.data(), block.bytes.size())}};
        memory.push_back(descriptor);
    }

    // Writes a 32-bit count with the items directly behind it, then records the stream. Two
    // threads take 4 + 2 * 48 = 100 bytes. An empty list still gets a stream, holding just the
    // count 0.
    auto list_stream = [&](std::uint32_t type, const void* items, std::size_t item_size, std::size_t count) {
        auto size = 4 + item_size * count;
        auto rva = buffer.reserve(size);
        buffer.put(rva, static_cast<std::uint32_t>(count));
        buffer.put(rva + 4, items, item_size * count);
        directory.push_back({type, {static_cast<std::uint32_t>(size), rva}});
    };
    list_stream(ThreadList, threads.data(), sizeof(Thread), threads.size());

    std::vector<Module> modules;
    for (const auto& image : snapshot.modules) {
        Module entry{};
        entry.base = image.base;
        entry.size = static_cast<std::uint32_t>(image.size);
        entry.version_info[0] = 0xfeef04bd; // VS_FIXEDFILEINFO signature, otherwise empty
        entry.name_rva = buffer.append_string(image.path);
        if (!image.build_id.empty()) {
            // The record is the 4-byte signature followed by the raw build id, so a 20-byte id
            // makes 24 bytes. An image without an id keeps a zero cv_record.
            Bytes record(4 + image.build_id.size());
            std::memcpy(record.data(), &codeview_elf, 4);
            std::memcpy(record.data() + 4, image.build_id.data(), image.build_id.size());
            entry.cv_record = {static_cast<std::uint32_t>(record.size()),
                               buffer.append(record.data(), record.size())};
        }
        modules.push_back(entry);
    }
    list_stream(ModuleList, modules.data(), sizeof(Module), modules.size());
    list_stream(MemoryList, memory.data(), sizeof(MemoryDescriptor), memory.size());

    ExceptionStream exception{};
    exception.thread_id = static_cast<std::uint32_t>(snapshot.crashed_tid);
    // The signal takes the place of an exception code: its number goes into code and its signal
    // code into flags, such as 11 and 1 for a segmentation fault at an unmapped address.
    exception.record.code = static_cast<std::uint32_t>(snapshot.signal_number);
    exception.record.flags = static_cast<std::uint32_t>(snapshot.signal_code);
    exception.record.address = snapshot.fault_address;
    exception.context = crashed_context;
    directory.push_back({Exception, {sizeof exception, buffer.append(exception)}});

    auto text_stream = [&](std::uint32_t type, const void* data, std::size_t size) {
        // Empty text gets no directory entry, so the finished directory holds between 6 and 10
        // streams.
        if (size)
            directory.push_back({type, {static_cast<std::uint32_t>(size), buffer.append(data, size)}});
    };
    text_stream(LinuxMaps, snapshot.maps.data(), snapshot.maps.size());
    text_stream(LinuxProcStatus, snapshot.status.data(), snapshot.status.size());
    text_stream(LinuxCmdLine, snapshot.cmdline.data(), snapshot.cmdline.size());
    text_stream(LinuxAuxv, snapshot.auxv.data(), snapshot.auxv.size());

    // This must come after the last push into directory: a stream added later would be missing
    // from the written table.
    auto directory_rva = buffer.append(directory.data(), directory.size() * sizeof(Directory));
    Header header{signature,
                  format_version,
                  static_cast<std::uint32_t>(directory.size()),
                  directory_rva,
                  0,
                  static_cast<std::uint32_t>(std::time(nullptr)),
                  0};
    // Replaces the zeros reserved at the start, now that the stream count and the directory's
    // offset are known.
    buffer.put(header_rva, header);
    return buffer.take();
}

} // namespace tessivar::crash
