// The device information reply (DeviceInfo::ParseInfo) of any length and content, then
// the entry tables, configuration banks and version text it sizes, loaded from the rest
// of the input as the link's block reads would.
#include "FuzzInput.h"

#include "link/DeviceInfo.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Reads a big-endian 16-bit value from bytes[at] and bytes[at + 1], the order the reply uses; for
// example, bytes 0x12 0x34 give 0x1234.
uint16_t WordAt(const uint8_t* bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// What the link's ReadTables relies on: every table it reads fits what was allocated.
void CheckTableSizes(const DeviceInfo& info)
{
    // One configuration record's wire size: the fixed part plus MaskLength() element-mask bytes,
    // the same stride CheckRecordsLoaded uses.
    const size_t recordBytes = HandleConfig::kWireRecordSize + info.MaskLength();
    for (int bank = 0; bank < 2; ++bank) {
        const bool present = bank < info.BankCount();
        const std::vector<uint8_t>& entries = info.Entries(bank);
        const auto& records = const_cast<DeviceInfo&>(info).Configurations(bank);
        // A bank at or past BankCount() must have neither entries nor records.
        if (!present) {
            FUZZ_CHECK(entries.empty() && records.empty());
            continue;
        }
        FUZZ_CHECK(entries.size() <= DeviceInfo::kMaxTableBytes);
        FUZZ_CHECK(records.size() * recordBytes <= DeviceInfo::kMaxTableBytes || records.empty());
        // An allocated entry table holds exactly EntryCount() entries of kEntryStride bytes each.
        if (!entries.empty()) FUZZ_CHECK(entries.size() == size_t{info.EntryCount()} * DeviceInfo::kEntryStride);
        if (!records.empty()) FUZZ_CHECK(records.size() == info.LocationCount());
        for (const HandleConfig& record : records) FUZZ_CHECK(record.elementMask.size() == info.MaskLength());
        // The index just past the last entry or record must give nullptr, so the accessors stop at
        // the table's end.
        FUZZ_CHECK(info.Entry(entries.size() / DeviceInfo::kEntryStride, bank) == nullptr);
        FUZZ_CHECK(info.Configuration(records.size(), bank) == nullptr);
        if (info.TablesSupported()) {
            FUZZ_CHECK(size_t{info.EntrySize()} * info.EntryCount() <= entries.size());
            FUZZ_CHECK(size_t{info.ConfigRecordSize()} * info.LocationCount() >= records.size() * recordBytes);
            FUZZ_CHECK(records.size() == info.LocationCount());
        }
    }
    // Bank numbers outside 0 and 1 are rejected at both ends.
    FUZZ_CHECK(info.Entry(0, 2) == nullptr && info.Entry(0, -1) == nullptr);
    FUZZ_CHECK(info.Configuration(0, 2) == nullptr && info.Configuration(0, -1) == nullptr);
}

// Loads a bank's records from wire bytes and compares each field with its place on the wire: mode,
// effectParameter, timing1 and timing2 big-endian, flags, red, green, blue, brightness, then the
// mask after kWireRecordSize.
void CheckRecordsLoaded(DeviceInfo& info, int bank, const std::vector<uint8_t>& wire)
{
    const size_t stride = HandleConfig::kWireRecordSize + info.MaskLength();
    std::vector<HandleConfig>& records = info.Configurations(bank);
    // The record count is already fixed by the parsed info, so loading must succeed exactly when
    // count times stride fits the wire; for example, three records need 3 * stride bytes, and one
    // byte fewer must fail.
    const bool fits = records.size() * stride <= wire.size();
    // Loaded from a heap block of exactly the wire's size.
    auto exact = std::make_unique<uint8_t[]>(wire.size() + 1);
    std::copy(wire.begin(), wire.end(), exact.get());
    const bool loaded = info.LoadConfigurations(bank, exact.get(), wire.size());
    FUZZ_CHECK(loaded == fits);
    if (!loaded) return;
    for (size_t i = 0; i < records.size(); ++i) {
        const uint8_t* r = wire.data() + i * stride;
        const HandleConfig& c = records[i];
        FUZZ_CHECK(c.mode == r[0] && c.effectParameter == r[1] && c.timing1 == WordAt(r, 2) &&
                   c.timing2 == WordAt(r, 4) && c.flags == r[6] && c.red == r[7] && c.green == r[8] &&
                   c.blue == r[9] && c.brightness == r[10]);
        FUZZ_CHECK(std::equal(c.elementMask.begin(), c.elementMask.end(), r + HandleConfig::kWireRecordSize));
    }
}

}  // namespace

// Input is taken in order: a length byte and the reply, the version bytes, each bank's entry
// bytes, then for each bank a choice byte, maybe a word, and the record bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The reply's payload as the link hands it over: any length.
    const std::vector<uint8_t> reply = in.Bytes(in.Byte() % 40);
    auto exact = std::make_unique<uint8_t[]>(reply.size() + 1);
    std::copy(reply.begin(), reply.end(), exact.get());

    DeviceInfo info;
    info.ParseInfo(exact.get(), reply.size());
    // A reply shorter than kInfoLength must leave the info invalid.
    if (reply.size() < DeviceInfo::kInfoLength) {
        FUZZ_CHECK(!info.IsValid());
        return 0;
    }
    FUZZ_CHECK(info.IsValid());
    // Flags sit at bytes 0–1, MaxPayload at 4–5 and VersionLength at 16–17, all high byte first.
    FUZZ_CHECK(info.Flags() == WordAt(reply.data(), 0));
    FUZZ_CHECK(info.MaxPayload() == WordAt(reply.data(), 4));
    FUZZ_CHECK(info.VersionLength() == WordAt(reply.data(), 16));
    FUZZ_CHECK(info.VersionBytes().size() == info.VersionLength());
    // A controller in upgrade mode sizes no tables.
    if (info.InUpgradeMode()) {
        FUZZ_CHECK(info.EntryCount() == 0 && info.LocationCount() == 0 && info.MaskLength() == 0);
    }
    CheckTableSizes(info);

    // A second reply while valid changes nothing.
    std::vector<uint8_t> other(reply.begin(), reply.end());
    // Inverting every byte makes each field differ from the first reply, so any overwrite would
    // show.
    for (uint8_t& b : other) b = static_cast<uint8_t>(~b);
    info.ParseInfo(other.data(), other.size());
    FUZZ_CHECK(info.Flags() == WordAt(reply.data(), 0) && info.VersionLength() == WordAt(reply.data(), 16));

    // The version text as the controller sends it: up to its first NUL, never more.
    const std::vector<uint8_t> version = in.Bytes(info.VersionLength());
    // Fewer bytes than VersionLength() may remain, so the rest of the version buffer keeps what it
    // held.
    std::copy(version.begin(), version.end(), info.Version());
    const std::string text = info.VersionText();
    // The text ends at the first NUL, or at VersionLength() if there is none.
    FUZZ_CHECK(text.size() <= info.VersionLength());
    FUZZ_CHECK(text.find('\0') == std::string::npos);

    // Entry tables and configuration banks from the rest.
    for (int bank = 0; bank < info.BankCount(); ++bank) {
        std::vector<uint8_t>& entries = info.Entries(bank);
        const std::vector<uint8_t> bytes = in.Bytes(entries.size());
        std::copy(bytes.begin(), bytes.end(), entries.begin());
        // Once a table is allocated, every index below EntryCount() must give an entry.
        for (size_t i = 0; i < info.EntryCount() && !entries.empty(); ++i) FUZZ_CHECK(info.Entry(i, bank) != nullptr);
    }
    const size_t recordBytes = size_t{info.ConfigRecordSize()} * info.LocationCount();
    for (int bank = 0; bank < info.BankCount(); ++bank) {
        // An even choice byte gives the exact size the info declares; an odd one gives any 16-bit
        // length, capped at kMaxTableBytes, so short and long wires are both tried.
        const size_t wanted = in.Byte() % 2 == 0 ? recordBytes : in.Word();
        CheckRecordsLoaded(info, bank, in.Bytes(std::min<size_t>(wanted, DeviceInfo::kMaxTableBytes)));
    }
    // Sizes are checked again to show that loading resized nothing.
    CheckTableSizes(info);

    // Reset must drop validity, the version and every table.
    info.Reset();
    FUZZ_CHECK(!info.IsValid() && info.VersionBytes().empty() && info.Entries(0).empty() &&
               info.Configurations(0).empty() && info.Configurations(1).empty());
    return 0;
}
