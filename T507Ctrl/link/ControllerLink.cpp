/*
 * Speaks the controller's command protocol. Each command is built into a Frame and handed as a
 * Message to the RequestWindow, which runs it on the transport held in the message. Get commands
 * send a request and parse the reply into info_, and ReadBlock gathers blocks that span several
 * pieces. The set commands for masks, effects, colours and switching copy a successful send into
 * the bank-0 record of info_, so the model follows the controller without a reread.
 */
#include "link/ControllerLink.h"

#include "base/Pauses.h"
#include "link/CommInter.h"
#include "link/ControllerProtocol.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace ControllerCommand;

constexpr uint8_t kMaskWhole = 0x40;
constexpr uint8_t kMaskSet = 0x02;

uint8_t High(uint16_t value) { return static_cast<uint8_t>(value >> 8); }
uint8_t Low(uint16_t value) { return static_cast<uint8_t>(value & 0xFF); }

}  // namespace

int32_t ExecuteMessageOn(CommInter* transport, Message* message)
{
    if (transport == nullptr || message == nullptr) return 0;
    // Dispatches on the message's direction; an unknown direction moves nothing and returns 0,
    // which callers take as failure.
    switch (message->GetDirection()) {
    case Message::kRead: return transport->Read(message->Data(), message->Length());
    case Message::kWrite: return transport->Write(message->Data(), message->Length());
    case Message::kReadArrived: return transport->ReadArrived(message->Data(), message->Length());
    default: return 0;
    }
}

int32_t ExecuteMessage(Message* message)
{
    return message != nullptr ? ExecuteMessageOn(message->Transport(), message) : 0;
}

// ---------------------------------------------------------------- primitives

void ControllerLink::Attach(CommInter* transport, RequestWindow* window)
{
    transport_ = transport;
    SetTransport(transport);
    SetWindow(window);
}

void ControllerLink::SetWindow(RequestWindow* window)
{
    // The executor goes in before the window is published, so no request through a newly set
    // window runs without it.
    if (window != nullptr) window->SetRequestExecutor(&ExecuteMessage);
    window_.store(window);
}

// Builds the message on the stack and runs it through the window's SendRequest; without a window
// nothing is sent and the result is 0.
int32_t ControllerLink::Execute(int32_t direction, uint8_t* data, int32_t length)
{
    RequestWindow* window = window_.load();
    if (window == nullptr) return 0;
    Message message;
    message.Set(direction, data, length, transport_, false);
    return window->SendRequest(&message);
}

int32_t ControllerLink::Send(uint8_t command, const uint8_t* payload, uint16_t payloadLength)
{
    Frame frame;
    if (frame.Build(command, payload, payloadLength, Frame::kAccessSet) == nullptr) return 0;
    return SendFrame(frame);
}

int32_t ControllerLink::SendFrame(const Frame& frame)
{
    if (frame.Bytes() == nullptr) return 0;
    // A write message only reads its data.
    return Execute(Message::kWrite, const_cast<uint8_t*>(frame.Bytes()), frame.Length());
}

int32_t ControllerLink::ReadRaw(uint8_t* buffer, int32_t length)
{
    Execute(Message::kRead, buffer, length);
    return 1;
}

int32_t ControllerLink::ReadArrived(uint8_t* buffer, int32_t length)
{
    return Execute(Message::kReadArrived, buffer, length);
}

int32_t ControllerLink::Transfer(const Frame& frame, uint8_t* destination, size_t chunk)
{
    return TransferLength(frame, destination, chunk) >= 0 ? 1 : 0;
}

// Sends the request, reads one reply into a buffer sized for chunk payload bytes plus the frame
// overhead, and copies at most chunk bytes. The result is the reply's payload length, or -1 when
// no frame parses, so ReadPieces can tell a piece of the wrong size from one that fits.
long ControllerLink::TransferLength(const Frame& frame, uint8_t* destination, size_t chunk)
{
    SendFrame(frame);
    // Zeroed, so a reply cut short leaves nothing stale for the parser.
    std::vector<uint8_t> receive(chunk + Frame::kOverhead, 0);
    Execute(Message::kRead, receive.data(), static_cast<int32_t>(receive.size()));
    Frame reply;
    if (reply.Parse(receive.data(), receive.size()) == 0) return -1;
    const size_t n = std::min<size_t>(reply.Length(), chunk);
    if (n != 0 && destination != nullptr) std::memcpy(destination, reply.Bytes(), n);
    return reply.Length();
}

// ---------------------------------------------------------------- get commands

// The controller answers each repetition of a block request with its next piece. The
// pieces carry no number, and a piece that went wrong (lost, garbled, late) has moved
// the controller on all the same: one kind of controller starts the block over after a
// pause, another only counts pieces and carries on where it stands. Only a piece's
// length tells anything about which one came, so a reply is taken only with exactly the
// length of the piece asked for, and after a failure the link finds its place again by
// the last piece, when that one is shorter than the others; otherwise the read fails.
// The destination changes only when the whole block came.
int32_t ControllerLink::ReadBlock(uint8_t command, uint8_t* destination, size_t total)
{
    if (!info_.IsValid()) return 0;
    const size_t piece = info_.MaxPayload();
    if (piece == 0) return 0;   // no piece could ever arrive
    if (destination == nullptr && total != 0) return 0;

    // Worked case: a total of 100 with a 32-byte piece gives 4 pieces and a 128-byte buffer, the
    // last piece 4 bytes; a total of 0 still makes one request, whose reply must carry no payload.
    const size_t pieces = total == 0 ? 1 : (total + piece - 1) / piece;
    // Room for a whole piece wherever one may land.
    std::vector<uint8_t> block(pieces * piece, 0);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!info_.IsValid()) return 0;
        // The request carries one byte, the destination's current first byte (0 for an empty
        // block), so the caller chooses it by what it puts there.
        const uint8_t first = total != 0 ? destination[0] : 0;
        Frame request;
        request.Build(command, &first, 1, Frame::kAccessGet);
        bool complete = false;
        // The first attempt, or any attempt on a single-piece block, reads from the start; after a
        // failure in a longer block the place is found first.
        if (attempt == 0 || pieces == 1) {
            complete = ReadPieces(request, block.data(), total, piece);
        } else {
            // Without a pause source, or when every piece is full length so that the last cannot
            // be told apart, the block cannot be realigned and the read fails.
            if (pauses_ == nullptr || total % piece == 0) return 0;   // no piece to find the place by
            pauses_->Sleep(kBlockRetryPauseMs);
            const Realigned found = FindLastPiece(request, block.data(), total, piece);
            // kLost spends this attempt; kAtTheStart means the controller is at the block's first
            // piece, so all pieces are read again.
            if (found == Realigned::kLost) continue;
            complete = found == Realigned::kWholeBlock || ReadPieces(request, block.data(), total, piece);
        }
        if (complete) {
            if (total != 0) std::memcpy(destination, block.data(), total);
            return 1;
        }
    }
    return 0;
}

bool ControllerLink::ReadPieces(const Frame& request, uint8_t* block, size_t total, size_t piece)
{
    size_t offset = 0;
    do {
        const size_t n = std::min(piece, total - offset);
        // Any reply whose length differs from the piece asked for, including a failed parse, ends
        // the pass.
        if (TransferLength(request, block + offset, n) != static_cast<long>(n)) return false;
        offset += n;
    } while (offset < total);
    return true;
}

ControllerLink::Realigned ControllerLink::FindLastPiece(const Frame& request, uint8_t* block, size_t total,
                                                        size_t piece)
{
    const size_t pieces = (total + piece - 1) / piece;
    const long lastLength = static_cast<long>(total % piece);
    // Each reply may hold a whole piece, so that none leaves the rest of its frame behind;
    // while every one so far was a whole piece they land where the block's first pieces go.
    for (size_t whole = 0; whole < pieces; ++whole) {
        // With 100 bytes in 32-byte pieces, replies of 32, 32, 4 mean the controller is now at the
        // start of the block, while 32, 32, 32, 4 filled the block in place and count as the whole
        // block.
        const long length = TransferLength(request, block + whole * piece, piece);
        // All the others before the last piece: the controller had started the block over.
        if (length == lastLength) return whole + 1 == pieces ? Realigned::kWholeBlock : Realigned::kAtTheStart;
        if (length != static_cast<long>(piece)) return Realigned::kLost;
    }
    return Realigned::kLost;
}

int32_t ControllerLink::ReadDeviceInfo()
{
    // Needs an open transport, unlike ReadBlock, which needs info_ already made valid by this
    // call.
    if (transport_ == nullptr || transport_->IsOpen() == 0) return 0;
    Frame request;
    request.Build(kDeviceInfo, nullptr, 0, Frame::kAccessGet);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        SendFrame(request);
        uint8_t receive[kDeviceInfoReplyLength] = {};
        Execute(Message::kRead, receive, kDeviceInfoReplyLength);
        Frame reply;
        // A reply shorter than the record is no device information.
        if (reply.Parse(receive, sizeof receive) != 0 && reply.Length() >= DeviceInfo::kInfoLength) {
            info_.ParseInfo(reply.Bytes(), DeviceInfo::kInfoLength);
            return 1;
        }
    }
    return 0;
}

int32_t ControllerLink::ReadVersion()
{
    return ReadBlock(kVersion, info_.Version(), info_.VersionLength());
}

int32_t ControllerLink::ReadModeState()
{
    uint8_t state = 0;
    // Failure marks the mode state unknown with -1; a reply maps to 1 for any nonzero byte and to
    // 0 otherwise.
    if (ReadBlock(kModeState, &state, 1) == 0) {
        info_.SetModeState(-1);
        return 0;
    }
    info_.SetModeState(state != 0 ? 1 : 0);
    return 1;
}

int32_t ControllerLink::ReadTables()
{
    if (!info_.IsValid() || !info_.TablesSupported()) return 0;
    const size_t entryBytes = static_cast<size_t>(info_.EntrySize()) * info_.EntryCount();
    if (ReadBlock(kEntries0, info_.Entries(0).data(), entryBytes) == 0) return 0;
    if (info_.HasSecondBank() && ReadBlock(kEntries1, info_.Entries(1).data(), entryBytes) == 0) return 0;

    const size_t recordBytes = static_cast<size_t>(info_.ConfigRecordSize()) * info_.LocationCount();
    std::vector<uint8_t> records(recordBytes, 0);
    int32_t result = ReadBlock(kRecords0, records.data(), recordBytes);
    if (result != 0) info_.LoadConfigurations(0, records.data(), records.size());
    if (info_.HasSecondBank()) {
        // ReadBlock sends the destination's first byte as its request payload, so zeroing makes
        // the bank-1 request carry 0, as the bank-0 request did.
        std::fill(records.begin(), records.end(), 0);
        result = ReadBlock(kRecords1, records.data(), recordBytes);
        if (result != 0) info_.LoadConfigurations(1, records.data(), records.size());
    }
    // The result is that of the last records read, bank 1 when there is one; a failed entries read
    // ends the call before any records are read.
    return result;
}

// ---------------------------------------------------------------- set commands

HandleConfig* ControllerLink::Bank0Record(size_t location)
{
    return info_.Configuration(location, 0);
}

int32_t ControllerLink::SetModeLock(uint8_t lock, uint8_t mode)
{
    const uint8_t payload[] = {lock, mode};
    if (Send(kModeLock, payload, sizeof payload) == 0) return 0;
    info_.SetModeState(mode);
    return 1;
}

int32_t ControllerLink::SetElementMask(uint16_t location, const uint8_t* maskBytes, size_t count, bool set,
                                       bool wholeMask)
{
    // Two payload bytes go before the mask, the flag byte and the location, so the mask may take
    // the frame's maximum less two.
    if ((maskBytes == nullptr && count != 0) || count > Frame::kMaxBuildPayload - 2) return 0;
    std::vector<uint8_t> payload;
    payload.push_back(static_cast<uint8_t>((wholeMask ? kMaskWhole : 0) | (set ? kMaskSet : 0)));
    payload.push_back(Low(location));
    if (count != 0) payload.insert(payload.end(), maskBytes, maskBytes + count);
    if (Send(kElementMask, payload.data(), static_cast<uint16_t>(payload.size())) == 0) return 0;

    // A location without a record in the model still counts as success, since the command went
    // out.
    HandleConfig* record = Bank0Record(Low(location));
    if (record == nullptr) return 1;
    std::vector<uint8_t>& mask = record->elementMask;
    if (wholeMask) {
        for (size_t i = 0; i < std::min(count, mask.size()); ++i) {
            mask[i] = static_cast<uint8_t>(set ? mask[i] | maskBytes[i] : mask[i] & ~maskBytes[i]);
        }
    } else if (count >= 2) {
        // Otherwise the first two bytes name one bit, high byte first: 0x00, 0x0B gives bit 11,
        // which is 0x08 in mask byte 1; a bit past the end of the mask is left alone.
        const size_t bit = static_cast<size_t>(maskBytes[0] << 8 | maskBytes[1]);
        if (bit / 8 < mask.size()) {
            const uint8_t one = static_cast<uint8_t>(1u << (bit % 8));
            mask[bit / 8] = static_cast<uint8_t>(set ? mask[bit / 8] | one : mask[bit / 8] & ~one);
        }
    }
    return 1;
}

int32_t ControllerLink::SetEffect(uint16_t location, uint8_t fieldMask, uint8_t mode, uint16_t timing1,
                                  uint16_t timing2, uint8_t effectParameter, uint8_t brightness, bool effectFlag5,
                                  bool effectFlag6)
{
    // Fields follow in a fixed order and only for the bits set in fieldMask, so the controller
    // reads them by the mask: mode, timing, parameter and brightness give 9 bytes in all.
    std::vector<uint8_t> payload{Low(location), fieldMask};
    if ((fieldMask & kEffectMode) != 0) payload.push_back(mode);
    if ((fieldMask & kEffectTiming) != 0) {
        payload.insert(payload.end(), {High(timing1), Low(timing1), High(timing2), Low(timing2)});
    }
    if ((fieldMask & kEffectParameter) != 0) payload.push_back(effectParameter);
    if ((fieldMask & kEffectBrightness) != 0) payload.push_back(brightness);
    if ((fieldMask & kEffectFlag5) != 0) payload.push_back(effectFlag5 ? 1 : 0);
    if ((fieldMask & kEffectFlag6) != 0) payload.push_back(effectFlag6 ? 1 : 0);
    if (Send(kEffect, payload.data(), static_cast<uint16_t>(payload.size())) == 0) return 0;

    if (HandleConfig* record = Bank0Record(Low(location))) {
        if ((fieldMask & kEffectMode) != 0) record->mode = mode;
        if ((fieldMask & kEffectTiming) != 0) {
            record->timing1 = timing1;
            record->timing2 = timing2;
        }
        if ((fieldMask & kEffectParameter) != 0) record->effectParameter = effectParameter;
        if ((fieldMask & kEffectBrightness) != 0) record->brightness = brightness;
        if ((fieldMask & kEffectFlag5) != 0) record->SetFlag(HandleConfig::kFlagEffect5, effectFlag5);
        if ((fieldMask & kEffectFlag6) != 0) record->SetFlag(HandleConfig::kFlagEffect6, effectFlag6);
    }
    return 1;
}

int32_t ControllerLink::SetColor(uint16_t location, uint8_t red, uint8_t green, uint8_t blue, bool updateModel)
{
    const uint8_t payload[] = {0x80, red, green, blue, High(location), Low(location)};
    if (Send(kColor, payload, sizeof payload) == 0) return 0;
    HandleConfig* record = Bank0Record(location);
    // With updateModel false the model keeps its old colour while the controller shows the new
    // one.
    if (updateModel && record != nullptr) {
        record->red = red;
        record->green = green;
        record->blue = blue;
    }
    return 1;
}

int32_t ControllerLink::SetOnOff(uint16_t location, bool on)
{
    // The on state rides in the lowest bit of the first byte; the location follows, high byte
    // first.
    const uint8_t payload[] = {static_cast<uint8_t>(0x80 | (on ? 1 : 0)), High(location), Low(location)};
    if (Send(kOnOff, payload, sizeof payload) == 0) return 0;
    if (HandleConfig* record = Bank0Record(location)) record->SetFlag(HandleConfig::kFlagOn, on);
    return 1;
}

int32_t ControllerLink::Restart()
{
    const uint8_t payload = kUpgradeKey;
    return Send(kRestart, &payload, 1);
}
