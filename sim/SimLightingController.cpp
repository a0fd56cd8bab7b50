/*
 * Simulates a lighting controller that speaks a framed protocol over HID reports. Output reports
 * are reassembled from chunks, decoded by simwire and dispatched to get, set or upgrade-code
 * handlers that read and change a SimControllerState. Replies are encoded back into frames, split
 * into input reports and copied into every open input queue, with ready times drawn from the
 * configured latency, so the bus delivers them on the simulated clock. Restarts leave the bus,
 * bump the epoch and return lazily once the clock passes a deadline. Test hooks inject faults, and
 * the state round-trips through a versioned byte snapshot.
 */
#include "sim/SimLightingController.h"

#include "sim/SimWire.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kReportHeader = 2;          // report ID, length byte
constexpr size_t kOutputReportHeader = 3;    // report ID, chunk length, continuation
constexpr size_t kMaxAssembly = 0xFFFF + 11;
constexpr uint32_t kDefaultSeed = 0x4B414455;   // "KADU"

// A non-zero configured seed wins, then a non-zero LUMIVAR_SIM_SEED (parsed with base 0, so 0x1F
// and 31 both work), then the default. A zero or unparsable variable falls through to the default.
uint32_t SeedFor(uint32_t configured)
{
    if (configured != 0) return configured;
    if (const char* text = std::getenv("LUMIVAR_SIM_SEED")) {
        const unsigned long value = std::strtoul(text, nullptr, 0);
        if (value != 0) return static_cast<uint32_t>(value);
    }
    return kDefaultSeed;
}

void PutWord(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Words are big-endian: PutWord(out, 0x0102) appends 0x01 then 0x02, and Word reads them back.
// Word checks no bounds, so every caller confirms that two bytes exist first.
uint16_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

void ApplyMaskBits(std::vector<uint8_t>& mask, const uint8_t* bits, size_t count, bool set)
{
    // Only the first min(count, mask size) bytes change, and request bytes beyond the mask are
    // dropped. Setting ORs the bits in; clearing ANDs out their complement.
    const size_t n = std::min(count, mask.size());
    for (size_t i = 0; i < n; ++i) {
        if (set) mask[i] = static_cast<uint8_t>(mask[i] | bits[i]);
        else mask[i] = static_cast<uint8_t>(mask[i] & ~bits[i]);
    }
}

// Applies an effect payload (location, field mask, selected fields) to a record; a
// payload too short for its field mask changes nothing.
void ApplyEffect(const std::vector<uint8_t>& p, std::array<uint8_t, 11>& record)
{
    // Changes go to the copy r, which is written back only at the end; that is how an early return
    // leaves the record untouched.
    std::array<uint8_t, 11> r = record;
    // Field bytes start after p[0], the location index, and p[1], the field mask. The caller
    // guarantees both exist. next() hands out n bytes in order, or null when fewer remain.
    size_t at = 2;
    const auto next = [&p, &at](size_t n) -> const uint8_t* {
        if (at + n > p.size()) return nullptr;
        at += n;
        return &p[at - n];
    };
    const auto flag = [&r](uint8_t bit, uint8_t value) {
        r[6] = static_cast<uint8_t>(value != 0 ? r[6] | bit : r[6] & ~bit);
    };
    // Fields are consumed in bit order. 0x01 writes one byte to r[0], 0x02 four bytes to r[2..5],
    // 0x04 to r[1] and 0x08 to r[10]. 0x10 and 0x20 set or clear bits 0x20 and 0x40 of r[6].
    // Example: field mask 0x03 with bytes a, b, c, d, e sets r[0]=a and r[2..5]=b..e.
    const uint8_t fields = p[1];
    const uint8_t* field = nullptr;
    if ((fields & 0x01) != 0) {
        if ((field = next(1)) == nullptr) return;
        r[0] = field[0];
    }
    if ((fields & 0x02) != 0) {
        if ((field = next(4)) == nullptr) return;
        std::copy_n(field, 4, r.begin() + 2);
    }
    if ((fields & 0x04) != 0) {
        if ((field = next(1)) == nullptr) return;
        r[1] = field[0];
    }
    if ((fields & 0x08) != 0) {
        if ((field = next(1)) == nullptr) return;
        r[10] = field[0];
    }
    if ((fields & 0x10) != 0) {
        if ((field = next(1)) == nullptr) return;
        flag(0x20, field[0]);
    }
    if ((fields & 0x20) != 0) {
        if ((field = next(1)) == nullptr) return;
        flag(0x40, field[0]);
    }
    record = r;
}

}  // namespace

// ---------------------------------------------------------------- state

SimControllerState SimControllerState::Factory()
{
    SimControllerState state;
    // Normalise sizes the banks from the default counts first. Every bank-0 record then gets the
    // same factory bytes, and with all masks still zero every entry's location byte stays 0xFF.
    state.Normalise();
    for (SimLocationRecord& location : state.locations[0]) {
        location.record = {0x00, 0x00, 0xBB, 0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF};
    }
    return state;
}

SimControllerState SimControllerState::Configured()
{
    SimControllerState state = Factory();
    // Location 0 gets element 10 (byte 1, bit 2) and location 1 gets elements 0 to 9; Normalise
    // then rebuilds the entry tables from these masks.
    state.locations[0][0].mask = {0x00, 0x04};
    state.locations[0][1].mask = {0xFF, 0x03};
    state.Normalise();
    return state;
}

void SimControllerState::Normalise()
{
    // Bank 1 exists only when HasSecondBank(); otherwise its records and table are emptied, so
    // blocks and snapshots carry nothing for it.
    const int banks = HasSecondBank() ? 2 : 1;
    for (int bank = 0; bank < 2; ++bank) {
        std::vector<SimLocationRecord>& records = locations[bank];
        std::vector<uint8_t>& table = entries[bank];
        if (bank >= banks) {
            records.clear();
            table.clear();
            continue;
        }
        // Resizing keeps existing records and mask bytes and pads with zeros.
        records.resize(locationCount);
        for (SimLocationRecord& record : records) record.mask.resize(maskLength, 0);
        // The entry table is rebuilt from scratch on every call, so it always follows the masks.
        // Each entry holds its element index big-endian, 0x01, 0x00, and the first location whose
        // mask holds the element, or 0xFF when none does.
        table.assign(static_cast<size_t>(entryCount) * kStoredEntrySize, 0);
        for (size_t element = 0; element < entryCount; ++element) {
            uint8_t* entry = &table[element * kStoredEntrySize];
            entry[0] = static_cast<uint8_t>(element >> 8);
            entry[1] = static_cast<uint8_t>(element & 0xFF);
            entry[2] = 0x01;   // an LED
            entry[3] = 0x00;
            entry[4] = 0xFF;
            for (size_t location = 0; location < records.size(); ++location) {
                const std::vector<uint8_t>& mask = records[location].mask;
                // Element e is bit e % 8 of mask byte e / 8, so element 10 is bit 2 of byte 1. The
                // lowest-numbered location wins when masks overlap.
                if (element / 8 < mask.size() && (mask[element / 8] & (1u << (element % 8))) != 0) {
                    entry[4] = static_cast<uint8_t>(location);
                    break;
                }
            }
        }
    }
    if (version.size() > versionLength) version.resize(versionLength);
}

// ---------------------------------------------------------------- construction, presence

SimLightingController::SimLightingController(SimClock& clock, SimControllerState state,
                                             SimControllerIdentity identity, SimControllerTimings timings)
    : clock_(clock), identity_(std::move(identity)), timings_(timings), state_(std::move(state))
{
    random_.seed(SeedFor(timings.seed));
    // Normalising here makes a supplied state conform to its own counts before any frame is
    // handled.
    state_.Normalise();
}

void SimLightingController::UpdatePresenceLocked() const
{
    // A pending return takes effect the first time any caller looks after its deadline. It bumps
    // arrivals, which changes the bus path, and switches to the code chosen at departure. It needs
    // the lock held.
    if (!present_ && returnAtMs_ && clock_.NowMs() >= *returnAtMs_) {
        present_ = true;
        ++arrivals_;
        code_ = returnCode_;
        returnAtMs_.reset();
    }
}

void SimLightingController::LeaveBusLocked(uint32_t forMs, Code comingBackIn)
{
    present_ = false;
    // Every departure bumps the epoch, so every handle opened before it stays dead even after the
    // device comes back.
    ++epoch_;
    returnAtMs_ = clock_.NowMs() + forMs;
    returnCode_ = comingBackIn;
    for (auto& [id, queue] : queues_) queue.clear();   // nothing in flight survives
    assembly_.clear();
    // -1 marks no block read in progress, so the next piece request starts at offset 0.
    blockCommand_ = -1;
}

bool SimLightingController::Present() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    UpdatePresenceLocked();
    return present_;
}

uint64_t SimLightingController::Epoch() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    UpdatePresenceLocked();
    return epoch_;
}

void SimLightingController::Remove()
{
    std::lock_guard<std::mutex> lock(mutex_);
    UpdatePresenceLocked();
    // Removing an absent controller that has no pending return does nothing. Otherwise the
    // controller leaves now and its pending return is cancelled, so it stays away until Return.
    if (!present_ && !returnAtMs_) return;
    LeaveBusLocked(0, code_);
    returnAtMs_.reset();
}

uint64_t SimLightingController::Arrivals() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    UpdatePresenceLocked();
    return arrivals_;
}

void SimLightingController::Return()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Return acts at once without waiting for a deadline. It adopts the code of a pending restart
    // if one was scheduled, and otherwise keeps the current code; the epoch was already bumped on
    // departure.
    if (present_) return;
    present_ = true;
    ++arrivals_;
    if (returnAtMs_) code_ = returnCode_;
    returnAtMs_.reset();
}

// ---------------------------------------------------------------- reports

void SimLightingController::ReceiveOutputReport(const uint8_t* report, size_t length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    UpdatePresenceLocked();
    if (!present_ || report == nullptr || length == 0) return;
    // Every non-empty report received while present is logged, including reports with another ID
    // and ones too short to carry a chunk.
    reports_.push_back({clock_.NowMs(), std::vector<uint8_t>(report, report + length)});
    if (report[0] != kReportId || length < kOutputReportHeader) return;

    // The chunk length in report[1] is capped at what the report carries: a 64-byte report
    // claiming 80 bytes contributes 61.
    const size_t chunk = std::min<size_t>(report[1], length - kOutputReportHeader);
    assembly_.insert(assembly_.end(), report + kOutputReportHeader, report + kOutputReportHeader + chunk);
    if (assembly_.size() > kMaxAssembly) assembly_.clear();   // no frame is that long: noise
    if (report[2] != 0) return;   // more chunks of this frame follow

    std::vector<uint8_t> bytes;
    // The swap leaves assembly_ empty for the next frame, whether or not decoding succeeds.
    bytes.swap(assembly_);
    const std::optional<simwire::Frame> frame = simwire::Decode(bytes);
    if (!frame) return;   // noise: nothing to act on
    // The frame is logged before it is handled, so a frame that makes the controller leave the bus
    // is still recorded.
    frames_.push_back({clock_.NowMs(), bytes, frame->access, frame->command, frame->payload});
    HandleFrameLocked(frame->access, frame->command, frame->payload);
}

SimLightingController::QueueId SimLightingController::OpenInputQueue()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const QueueId queue = nextQueue_++;
    // operator[] creates an empty queue; reports already queued for other handles are not copied
    // into it.
    queues_[queue];
    return queue;
}

void SimLightingController::CloseInputQueue(QueueId queue)
{
    std::lock_guard<std::mutex> lock(mutex_);
    queues_.erase(queue);
}

std::optional<SimInputReport> SimLightingController::PeekInputReport(QueueId queue) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    UpdatePresenceLocked();
    const auto it = queues_.find(queue);
    if (it == queues_.end()) return std::nullopt;
    if (chatter_ != SimChatter::kNone) {
        // The chatter fills every interrupt interval that no reply report takes.
        const uint64_t next = clock_.NowMs() + std::max<uint32_t>(timings_.reportIntervalMs, 1);
        if (it->second.empty() || it->second.front().readyMs > next) {
            std::vector<uint8_t> report(identity_.inputReportLength, 0);
            // With kForeignReports the filler carries report ID 0x01, otherwise this controller's
            // own ID. The filler is never in the queue, so reading it pops nothing.
            if (!report.empty()) report[0] = chatter_ == SimChatter::kForeignReports ? 0x01 : kReportId;
            if (report.size() > 2) report[2] = 0xC7;   // bytes that belong to no reply
            return SimInputReport{next, std::move(report)};
        }
    }
    if (it->second.empty()) return std::nullopt;
    return it->second.front();
}

void SimLightingController::PopInputReport(QueueId queue)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = queues_.find(queue);
    // A report still on its way was not the one read (chatter was).
    if (it != queues_.end() && !it->second.empty() && it->second.front().readyMs <= clock_.NowMs()) {
        it->second.pop_front();
    }
}

void SimLightingController::QueueInputReport(const std::vector<uint8_t>& report, uint32_t delayMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    PushInputLocked({clock_.NowMs() + delayMs, report});
}

void SimLightingController::DropArrivedInput(QueueId queue)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = queues_.find(queue);
    if (it == queues_.end()) return;
    const uint64_t now = clock_.NowMs();
    // Reports not yet due survive the flush.
    std::erase_if(it->second, [now](const SimInputReport& report) { return report.readyMs <= now; });
}

void SimLightingController::PushInputLocked(const SimInputReport& report)
{
    for (auto& [id, queue] : queues_) {
        // Reports leave the device in order: none overtakes one sent before it.
        SimInputReport copy = report;
        // A copy never gets an earlier ready time than the last report in its queue. Example: tail
        // ready at 50, new report at 40: it is queued at 50.
        if (!queue.empty()) copy.readyMs = std::max(copy.readyMs, queue.back().readyMs);
        queue.push_back(std::move(copy));
    }
}

uint32_t SimLightingController::DrawLatencyLocked()
{
    // The bounds are ordered first, so swapped minimum and maximum still give a valid uniform
    // range.
    const uint32_t low = std::min(timings_.replyLatencyMinMs, timings_.replyLatencyMaxMs);
    const uint32_t high = std::max(timings_.replyLatencyMinMs, timings_.replyLatencyMaxMs);
    return std::uniform_int_distribution<uint32_t>(low, high)(random_);
}

void SimLightingController::QueueReportsLocked(const std::vector<uint8_t>& bytes, uint64_t readyMs)
{
    // Each input report carries up to inputReportLength - 2 bytes after its ID and length bytes;
    // with a report length of 2 or less, one byte per report.
    const size_t room = identity_.inputReportLength > kReportHeader ? identity_.inputReportLength - kReportHeader : 1;
    size_t offset = 0;
    // do/while means an empty frame still produces one report, with length 0.
    do {
        const size_t n = std::min(room, bytes.size() - offset);
        // Reports are padded to inputReportLength. Example: length 64 and 130 frame bytes give
        // reports carrying 62, 62 and 6 bytes, each ready one interval after the previous.
        std::vector<uint8_t> report(std::max<size_t>(identity_.inputReportLength, kReportHeader + n), 0);
        report[0] = kReportId;
        report[1] = static_cast<uint8_t>(n);
        if (n != 0) std::memcpy(&report[kReportHeader], &bytes[offset], n);
        PushInputLocked({readyMs, std::move(report)});
        // With drip set, the pieces are spaced by the drip interval instead of the report
        // interval.
        readyMs += dripMs_ != 0 ? dripMs_ : timings_.reportIntervalMs;
        offset += n;
    } while (offset < bytes.size());
}

// ---------------------------------------------------------------- frames

void SimLightingController::HandleFrameLocked(uint16_t access, uint8_t command, const std::vector<uint8_t>& payload)
{
    // Gets are answered in either code; sets go to the upgrade handler only while upgrade code
    // runs.
    if (access == simwire::kAccessGet) HandleGetLocked(command, payload);
    else if (code_ == Code::kUpgrade) HandleUpgradeSetLocked(command, payload);
    else HandleSetLocked(command, payload);
}

std::vector<uint8_t> SimLightingController::DeviceInfoLocked() const
{
    // In upgrade code the layout fields read as zero and the flags as kUpgradeFlag, so a host sees
    // no lighting tables.
    const bool upgrade = code_ == Code::kUpgrade;
    std::vector<uint8_t> info;
    PutWord(info, upgrade ? kUpgradeFlag : state_.flags);
    PutWord(info, upgrade ? 0 : state_.maskLength);
    PutWord(info, state_.maxPayload);
    PutWord(info, state_.reserved);
    PutWord(info, upgrade ? 0 : state_.entrySize);
    PutWord(info, upgrade ? 0 : state_.entryCount);
    PutWord(info, upgrade ? 0 : state_.configRecordSize);
    PutWord(info, upgrade ? 0 : state_.locationCount);
    PutWord(info, state_.versionLength);
    return info;
}

std::vector<uint8_t> SimLightingController::BlockLocked(uint8_t command) const
{
    std::vector<uint8_t> block;
    // The stored table keeps kStoredEntrySize bytes per entry, but the block gives entrySize bytes
    // per entry. Bytes beyond the stored entry or the table read as zero, and a smaller entrySize
    // cuts each entry.
    const auto entriesOf = [this, &block](size_t bank) {
        const std::vector<uint8_t>& table = state_.entries[bank];
        for (size_t i = 0; i < state_.entryCount; ++i) {
            for (size_t b = 0; b < state_.entrySize; ++b) {
                const size_t at = i * SimControllerState::kStoredEntrySize + b;
                block.push_back(b < SimControllerState::kStoredEntrySize && at < table.size() ? table[at] : 0);
            }
        }
    };
    const auto recordsOf = [this, &block](size_t bank) {
        for (const SimLocationRecord& location : state_.locations[bank]) {
            block.insert(block.end(), location.record.begin(), location.record.end());
            block.insert(block.end(), location.mask.begin(), location.mask.end());
        }
        // Each bank's block is padded or cut to configRecordSize * locationCount bytes, whatever
        // the record-plus-mask size is.
        block.resize(static_cast<size_t>(state_.configRecordSize) * state_.locationCount, 0);
    };
    switch (command) {
    case 0x01: {
        block.assign(state_.versionLength, 0);
        // Text longer than versionLength is cut, and shorter text is zero-padded to versionLength.
        const std::string& text = code_ == Code::kUpgrade ? std::string("BOOT 1.0") : state_.version;
        std::copy_n(text.begin(), std::min<size_t>(text.size(), block.size()), block.begin());
        break;
    }
    case 0x02: entriesOf(0); break;
    case 0x03: recordsOf(0); break;
    // Second-bank requests on a single-bank state, and unknown commands, yield an empty block.
    case 0x04: if (state_.HasSecondBank()) entriesOf(1); break;
    case 0x05: if (state_.HasSecondBank()) recordsOf(1); break;
    case 0x06: block.push_back(state_.modeState); break;
    default: break;
    }
    return block;
}

// A block larger than maxPayload goes out one piece per repetition of its request.
std::vector<uint8_t> SimLightingController::NextPieceLocked(uint8_t command)
{
    const std::vector<uint8_t> block = BlockLocked(command);
    const uint64_t now = clock_.NowMs();
    // A partial read continues only when the same command repeats, some but not all bytes have
    // gone out, and either pieces count regardless of time or the previous piece was at most
    // blockSessionMs ago. Otherwise it restarts at 0.
    const bool sessionLasts = timings_.blockCountsPieces || now - blockLastMs_ <= timings_.blockSessionMs;
    const bool continues =
        blockCommand_ == command && blockOffset_ > 0 && blockOffset_ < block.size() && sessionLasts;
    if (!continues) blockOffset_ = 0;
    // maxPayload 0 means the whole block at once. Example: a 100-byte block with maxPayload 40
    // gives pieces of 40, 40 and 20; a fourth request finds the offset at the end and starts
    // again.
    const size_t piece = state_.maxPayload == 0 ? block.size()
                                                : std::min<size_t>(state_.maxPayload, block.size() - blockOffset_);
    std::vector<uint8_t> out(block.begin() + static_cast<std::ptrdiff_t>(blockOffset_),
                             block.begin() + static_cast<std::ptrdiff_t>(blockOffset_ + piece));
    blockOffset_ += piece;
    blockCommand_ = command;
    blockLastMs_ = now;
    return out;
}

void SimLightingController::HandleGetLocked(uint8_t command, const std::vector<uint8_t>&)
{
    std::vector<uint8_t> payload;
    if (command == 0x00) {
        // A device-info request ends any block read in progress.
        blockCommand_ = -1;
        payload = DeviceInfoLocked();
    } else {
        payload = NextPieceLocked(command);
    }
    ReplyLocked(command, payload);
}

std::optional<SimLightingController::PendingFault> SimLightingController::TakeFaultLocked(uint8_t command)
{
    // Only the first fault matching this command, or kAnyCommand, is consulted. While its skip
    // count lasts it lets matching replies through one at a time; then it hits each following one
    // until remaining runs out and it is removed. Example: skip 2, times 1: the third matching
    // reply is hit.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->command != kAnyCommand && it->command != command) continue;
        if (it->skip > 0) {
            --it->skip;
            return std::nullopt;
        }
        PendingFault fault = *it;
        if (--it->remaining <= 0) faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

void SimLightingController::ReplyLocked(uint8_t command, const std::vector<uint8_t>& payload)
{
    const uint64_t now = clock_.NowMs();
    const std::optional<PendingFault> fault = TakeFaultLocked(command);
    uint8_t replyCommand = command;
    const std::vector<uint8_t>& replyPayload = payload;
    if (fault && fault->fault == SimReplyFault::kNoReply) return;
    // kNoReply queues nothing at all; kOtherCommand flips the low bit, so a reply to 0x02 arrives
    // as 0x03.
    if (fault && fault->fault == SimReplyFault::kOtherCommand) replyCommand = static_cast<uint8_t>(command ^ 0x01);

    std::vector<uint8_t> bytes = simwire::Encode(simwire::kAccessGet, replyCommand, replyPayload);
    if (bytes.empty()) return;   // more than one frame can carry
    if (fault && fault->fault == SimReplyFault::kGarbage) {
        // Garbage keeps the frame's length but overwrites every byte; truncation keeps the first
        // half, so 20 bytes become 10.
        std::fill(bytes.begin(), bytes.end(), 0x5A);
    } else if (fault && fault->fault == SimReplyFault::kTruncated) {
        bytes.resize(bytes.size() / 2);
    }
    // Ready time is now, plus the drawn latency, plus the fault delay (kLate only), plus the drip
    // interval.
    const uint64_t delay = (fault && fault->fault == SimReplyFault::kLate ? fault->delayMs : 0) + dripMs_;
    QueueReportsLocked(bytes, now + DrawLatencyLocked() + delay);
}

SimLocationRecord* SimLightingController::LocationLocked(uint16_t index)
{
    std::vector<SimLocationRecord>& bank = state_.locations[0];
    // Set commands address bank 0 only; an index past its end gives null and the command is
    // ignored.
    return index < bank.size() ? &bank[index] : nullptr;
}

void SimLightingController::HandleSetLocked(uint8_t command, const std::vector<uint8_t>& p)
{
    switch (command) {
    case 0x02:   // restart into the upgrade code
        // Only payload 00 10 triggers the restart into upgrade code, away from the bus for
        // upgradeRestartMs.
        if (p.size() >= 2 && p[0] == 0x00 && p[1] == 0x10) LeaveBusLocked(timings_.upgradeRestartMs, Code::kUpgrade);
        break;
    case 0x03:   // on / off
        if (p.size() >= 3) {
            if (SimLocationRecord* l = LocationLocked(Word(p, 1))) {
                // Bit 0x80 of record byte 6 takes bit 0 of p[0]; the other bits of byte 6 are
                // kept. The location index is the word at p[1..2].
                l->record[6] = static_cast<uint8_t>((l->record[6] & 0x7F) | ((p[0] & 0x01) != 0 ? 0x80 : 0));
            }
        }
        break;
    case 0x04:   // colour
        if (p.size() >= 6) {
            // Colour bytes p[1..3] go to record bytes 7 to 9, the location index is the word at
            // p[4..5], and p[0] is not read.
            if (SimLocationRecord* l = LocationLocked(Word(p, 4))) {
                l->record[7] = p[1];
                l->record[8] = p[2];
                l->record[9] = p[3];
            }
        }
        break;
    case 0x06:   // element mask
        if (p.size() >= 2) {
            SimLocationRecord* l = LocationLocked(p[1]);
            // Bit 0x02 of p[0] chooses set or clear, and bit 0x40 chooses a whole bitmap from p[2]
            // on or one element number in p[2..3]. Example: p = {0x02, 1, 0x00, 0x0A} sets element
            // 10 in location 1's mask.
            const bool set = (p[0] & 0x02) != 0;
            if (l == nullptr) break;
            if ((p[0] & 0x40) != 0) {
                ApplyMaskBits(l->mask, p.data() + 2, p.size() - 2, set);
            } else if (p.size() >= 4) {
                const size_t bit = Word(p, 2);
                // An element beyond the mask is ignored.
                if (bit / 8 < l->mask.size()) {
                    const uint8_t one = static_cast<uint8_t>(1u << (bit % 8));
                    std::vector<uint8_t> bits(bit / 8 + 1, 0);
                    bits[bit / 8] = one;
                    ApplyMaskBits(l->mask, bits.data(), bits.size(), set);
                }
            }
            // Every mask command rebuilds the entry tables, keeping them in step with the masks.
            state_.Normalise();
        }
        break;
    case 0x08:   // effect
        if (p.size() >= 2) {
            if (SimLocationRecord* l = LocationLocked(p[0])) ApplyEffect(p, l->record);
        }
        break;
    case 0x0B:   // mode lock
        if (p.size() >= 2) {
            // modeState is what block 0x06 later reports.
            state_.modeLock = p[0];
            state_.modeState = p[1];
        }
        break;
    case 0xFF:   // restart
        // Only payload 10 restarts, back into the normal code after restartMs.
        if (p.size() >= 1 && p[0] == 0x10) LeaveBusLocked(timings_.restartMs, Code::kNormal);
        break;
    default:
        break;
    }
}

void SimLightingController::HandleUpgradeSetLocked(uint8_t command, const std::vector<uint8_t>& p)
{
    switch (command) {
    case 0x82:   // begin download: the application is erased; acknowledged with status 0
        if (p.size() >= 1 && p[0] == 0x10) {
            // Beginning resets every download flag and the image, so a failed download can be
            // retried from the start.
            downloading_ = true;
            downloadFailed_ = false;
            downloadComplete_ = false;
            applicationValid_ = false;
            image_.clear();
            ReplyLocked(0x82, {kStatusOk});
        }
        break;
    case 0x83: {   // one block: data, then its CRC high byte first
        // After one bad block, later blocks are ignored until the next begin.
        if (!downloading_ || downloadFailed_) break;
        std::vector<uint8_t> block = p;
        // The one-shot corruption flips the low bit of the first byte before the CRC check, then
        // clears itself, so only one block is touched.
        if (corruptNextBlock_ && !block.empty()) {
            block[0] ^= 0x01;
            corruptNextBlock_ = false;
        }
        if (block.size() < 2) {
            downloadFailed_ = true;
            break;
        }
        // The last two bytes are the CRC over the n bytes before them; a 130-byte block carries
        // 128 data bytes.
        const size_t n = block.size() - 2;
        const uint16_t crc = static_cast<uint16_t>(block[n] << 8 | block[n + 1]);
        if (simwire::Crc16Arc(block.data(), n) != crc) {
            downloadFailed_ = true;
            break;
        }
        // Only data whose CRC matched is appended to the image.
        image_.insert(image_.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        break;
    }
    case 0x84:   // end download, acknowledged with the download's status
        if (downloading_ && p.size() >= 1 && p[0] == 0x10) {
            downloading_ = false;
            // A refused end consumes the one-shot flag and leaves downloadComplete_ false, so the
            // following restart does not adopt the image.
            if (refuseEndOfDownload_) {
                refuseEndOfDownload_ = false;
                ReplyLocked(0x84, {kStatusRefused});
                break;
            }
            downloadComplete_ = !downloadFailed_;
            ReplyLocked(0x84, {downloadComplete_ ? kStatusOk : kStatusBadBlock});
        }
        break;
    case 0xFF:   // restart: into the firmware when there is a whole one, else the boot loader again
        if (p.size() >= 1 && p[0] == 0x10) {
            // With KeepUpgradeCode set, even a complete image is not adopted; the restart target
            // then follows applicationValid_.
            if (downloadComplete_ && !keepsUpgradeCode_) {
                AdoptImageLocked();
                applicationValid_ = true;
            }
            downloading_ = false;
            downloadComplete_ = false;
            LeaveBusLocked(timings_.restartMs, applicationValid_ ? Code::kNormal : Code::kUpgrade);
        }
        break;
    default:
        break;
    }
}

void SimLightingController::AdoptImageLocked()
{
    // lastImage_ and the upgrade count change on every adoption, even when no version tag is
    // found.
    lastImage_ = image_;
    ++upgrades_;
    const std::string tag = kImageVersionTag;
    // The version text follows the first occurrence of the tag and ends at NUL, CR, LF, the
    // image's end or versionLength characters. Without a tag the old version stays.
    const auto found = std::search(image_.begin(), image_.end(), tag.begin(), tag.end());
    if (found == image_.end()) return;
    std::string version;
    for (auto it = found + static_cast<std::ptrdiff_t>(tag.size());
         it != image_.end() && version.size() < state_.versionLength; ++it) {
        if (*it == 0 || *it == '\r' || *it == '\n') break;
        version.push_back(static_cast<char>(*it));
    }
    state_.version = version;
}

// ---------------------------------------------------------------- accessors

SimControllerState SimLightingController::State() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

void SimLightingController::SetState(const SimControllerState& state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
    state_.Normalise();
    // A new state cancels any block read in progress, since its sizes may differ.
    blockCommand_ = -1;
}

SimLocationRecord SimLightingController::Location(size_t index, size_t bank) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An out-of-range bank or index gives a default record rather than failing.
    if (bank > 1 || index >= state_.locations[bank].size()) return {};
    return state_.locations[bank][index];
}

SimLightingSnapshot SimLightingController::LightingSnapshot() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    UpdatePresenceLocked();
    SimLightingSnapshot snapshot;
    // The snapshot covers bank 0 only.
    snapshot.locations = state_.locations[0];
    snapshot.elementCount = state_.entryCount;
    snapshot.present = present_;
    snapshot.inUpgradeCode = code_ == Code::kUpgrade;
    return snapshot;
}

bool SimLightingController::InUpgradeCode() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    UpdatePresenceLocked();
    return code_ == Code::kUpgrade;
}

bool SimLightingController::UpgradeFailed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return downloadFailed_;
}

std::vector<uint8_t> SimLightingController::WrittenImage() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastImage_;
}

int SimLightingController::UpgradeCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return upgrades_;
}

std::vector<SimReceivedFrame> SimLightingController::ReceivedFrames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

std::vector<SimReceivedReport> SimLightingController::ReceivedReports() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
}

void SimLightingController::ForgetReceived()
{
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.clear();
    reports_.clear();
}

void SimLightingController::InjectReplyFault(SimReplyFault fault, int times, int command, uint32_t delayMs,
                                            int afterRequests)
{
    // A non-positive count adds nothing; a negative afterRequests counts as zero.
    if (times <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back({fault, times, command, delayMs, std::max(afterRequests, 0)});
}

void SimLightingController::ClearFaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
    // Clearing also resets the one-shot download hooks and write time-outs, but not chatter, drip,
    // serial or exclusive settings.
    corruptNextBlock_ = false;
    refuseEndOfDownload_ = false;
    keepsUpgradeCode_ = false;
    writeTimeouts_ = 0;
}

void SimLightingController::RefuseEndOfDownload()
{
    std::lock_guard<std::mutex> lock(mutex_);
    refuseEndOfDownload_ = true;
}

void SimLightingController::KeepUpgradeCode(bool keep)
{
    std::lock_guard<std::mutex> lock(mutex_);
    keepsUpgradeCode_ = keep;
}

bool SimLightingController::ApplicationValid() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return applicationValid_;
}

void SimLightingController::CorruptNextBlock()
{
    std::lock_guard<std::mutex> lock(mutex_);
    corruptNextBlock_ = true;
}

void SimLightingController::InjectWriteTimeouts(int times)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A negative count becomes zero.
    writeTimeouts_ = std::max(times, 0);
}

bool SimLightingController::TakeWriteTimeout()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (writeTimeouts_ == 0) return false;
    --writeTimeouts_;
    return true;
}

void SimLightingController::SetChatter(SimChatter chatter)
{
    std::lock_guard<std::mutex> lock(mutex_);
    chatter_ = chatter;
}

void SimLightingController::SetDrip(uint32_t intervalMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    dripMs_ = intervalMs;
}

void SimLightingController::SetSerialReadFails(bool fails)
{
    std::lock_guard<std::mutex> lock(mutex_);
    serialReadFails_ = fails;
}

bool SimLightingController::SerialReadFails() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return serialReadFails_;
}

void SimLightingController::SetHeldExclusively(bool held)
{
    std::lock_guard<std::mutex> lock(mutex_);
    heldExclusively_ = held;
}

bool SimLightingController::HeldExclusively() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return heldExclusively_;
}

// ---------------------------------------------------------------- snapshot

namespace {

constexpr uint8_t kSnapshotMagic[4] = {'K', 'L', 'C', 'S'};
constexpr uint8_t kSnapshotVersion = 1;

// Bounds-checked cursor over the snapshot bytes; a read with too few bytes left fails without
// moving.
class SnapshotReader {
public:
    explicit SnapshotReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool Byte(uint8_t& out)
    {
        if (at_ + 1 > bytes_.size()) return false;
        out = bytes_[at_++];
        return true;
    }
    bool Word(uint16_t& out)
    {
        if (at_ + 2 > bytes_.size()) return false;
        // ::Word names the free function rather than this member of the same name.
        out = ::Word(bytes_, at_);
        at_ += 2;
        return true;
    }
    bool Bytes(size_t n, std::vector<uint8_t>& out)
    {
        // n is compared with the remainder rather than at_ + n, so a huge n cannot wrap past the
        // check.
        if (n > bytes_.size() - at_) return false;
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }
    size_t Remaining() const { return bytes_.size() - at_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

}  // namespace

std::vector<uint8_t> SimLightingController::SaveSnapshot() const
{
    // State() takes the lock, so the snapshot is written from one consistent copy.
    const SimControllerState s = State();
    // The layout is: magic, version byte, nine layout words, a word-length version text,
    // modeState, modeLock, then 11 record bytes and the mask for each location of each bank.
    std::vector<uint8_t> out(std::begin(kSnapshotMagic), std::end(kSnapshotMagic));
    out.push_back(kSnapshotVersion);
    for (uint16_t word : {s.flags, s.maskLength, s.maxPayload, s.reserved, s.entrySize, s.entryCount,
                          s.configRecordSize, s.locationCount, s.versionLength}) {
        PutWord(out, word);
    }
    PutWord(out, static_cast<uint16_t>(s.version.size()));
    out.insert(out.end(), s.version.begin(), s.version.end());
    out.push_back(s.modeState);
    out.push_back(s.modeLock);
    // Bank 1 is empty unless HasSecondBank(), so single-bank snapshots hold only bank 0.
    for (const std::vector<SimLocationRecord>& bank : s.locations) {
        for (const SimLocationRecord& location : bank) {
            out.insert(out.end(), location.record.begin(), location.record.end());
            out.insert(out.end(), location.mask.begin(), location.mask.end());
        }
    }
    return out;
}

bool SimLightingController::LoadSnapshot(const std::vector<uint8_t>& bytes)
{
    SnapshotReader in(bytes);
    std::vector<uint8_t> magic;
    uint8_t version = 0;
    if (!in.Bytes(4, magic) || !std::equal(magic.begin(), magic.end(), kSnapshotMagic) || !in.Byte(version) ||
        version != kSnapshotVersion) {
        return false;
    }
    SimControllerState s;
    for (uint16_t* word : {&s.flags, &s.maskLength, &s.maxPayload, &s.reserved, &s.entrySize, &s.entryCount,
                           &s.configRecordSize, &s.locationCount, &s.versionLength}) {
        if (!in.Word(*word)) return false;
    }
    uint16_t textLength = 0;
    std::vector<uint8_t> text;
    // The version text may not be longer than versionLength.
    if (!in.Word(textLength) || textLength > s.versionLength || !in.Bytes(textLength, text)) return false;
    s.version.assign(text.begin(), text.end());
    if (!in.Byte(s.modeState) || !in.Byte(s.modeLock)) return false;
    const size_t banks = s.HasSecondBank() ? 2 : 1;
    // The rest must be exactly the location records, or the bytes are rejected before any record
    // is read. Example: one bank, 4 locations, mask length 2 needs 4 × 13 = 52 bytes.
    if (banks * s.locationCount * (11u + s.maskLength) != in.Remaining()) return false;
    s.Normalise();   // sizes the banks the counts call for
    for (std::vector<SimLocationRecord>& bank : s.locations) {
        for (SimLocationRecord& location : bank) {
            std::vector<uint8_t> record;
            // Masks are read directly at maskLength, replacing the zero masks Normalise made.
            if (!in.Bytes(location.record.size(), record) || !in.Bytes(s.maskLength, location.mask)) return false;
            std::copy(record.begin(), record.end(), location.record.begin());
        }
    }
    if (!in.AtEnd()) return false;
    // The state is replaced only once everything has parsed, so any failure returns false with the
    // controller unchanged.
    SetState(s);
    return true;
}
