// A firmware update of any file content and length: the file read whole first
// (LoadFirmwareImage, from a file that hands out its bytes in pieces of any size and
// may tell a wrong length), then written by FirmwareManager with any maxPayload the
// controller's upgrade code reports, over the program's own link and transport to
// ScriptedHid. A file that cannot be taken whole sends nothing; otherwise what reaches
// the controller must be the file, cut into CRC-protected blocks that fit its
// maxPayload, or the update must fail.
#include "CheckingRequestWindow.h"
#include "FuzzInput.h"
#include "NoPauses.h"
#include "ScriptedHid.h"

#include "firmware/FirmwareFile.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareManager.h"
#include "firmware/ProgressWindow.h"
#include "link/ControllerProtocol.h"
#include "firmware/TaskThreads.h"
#include "link/DeviceManager.h"
#include "link/Frame.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kKey = ControllerCommand::kUpgradeKey;

// The file in memory. Its content is the fuzzed bytes repeated up to the length chosen
// (so that blocks as large as a 16-bit maxPayload allows are tried without inputs that
// large); reads hand out at most `piece` bytes; the length it tells may be wrong.
class MemoryFirmwareFile final : public FirmwareFile {
public:
    MemoryFirmwareFile(std::vector<uint8_t> content, size_t piece, int64_t lengthError, bool lengthFails)
        : content_(std::move(content)), piece_(piece), lengthError_(lengthError), lengthFails_(lengthFails)
    {
    }

    bool Open(const std::wstring& path) override
    {
        FUZZ_CHECK(path == L"C:\\firmware\\kadu.bin");
        open_ = true;
        at_ = 0;
        return true;
    }
    bool Length(uint64_t& length) override
    {
        FUZZ_CHECK(open_);
        if (lengthFails_) return false;
        length = static_cast<uint64_t>(std::max<int64_t>(0, static_cast<int64_t>(content_.size()) + lengthError_));
        return true;
    }
    size_t Read(uint8_t* buffer, size_t count) override
    {
        FUZZ_CHECK(open_ && buffer != nullptr);
        const size_t n = std::min({count, piece_, content_.size() - at_});
        if (n != 0) std::memcpy(buffer, content_.data() + at_, n);
        // The whole buffer offered must be there.
        if (count != 0) {
            volatile uint8_t last = buffer[count - 1];
            (void)last;
        }
        at_ += n;
        return n;
    }
    void Close() override { open_ = false; }

    const std::vector<uint8_t>& Content() const { return content_; }
    bool IsOpen() const { return open_; }

private:
    std::vector<uint8_t> content_;
    size_t piece_;
    int64_t lengthError_;
    bool lengthFails_;
    bool open_ = false;
    size_t at_ = 0;
};

// Runs the task's body at once on the calling thread.
class InlineThread final : public TaskThread {
public:
    bool WaitDispatching() override { return true; }
};
class InlineThreads final : public TaskThreads {
public:
    std::unique_ptr<TaskThread> StartAboveNormal(std::function<void()> body) override
    {
        body();
        return std::make_unique<InlineThread>();
    }
};

struct Report {
    int32_t code;
    int32_t value;
    FirmwareFileTexts texts;
};
class RecordingProgress final : public ProgressWindow {
public:
    void SendProgress(const FirmwareProgress& progress) override
    {
        switch (progress.kind) {
        case FirmwareProgress::Kind::kFile: reports.push_back({FirmwareManager::kReady, 0, progress.file}); break;
        case FirmwareProgress::Kind::kPercent:
            reports.push_back({FirmwareManager::kTransferring, progress.percent, {}});
            break;
        case FirmwareProgress::Kind::kWritten: reports.push_back({FirmwareManager::kSucceeded, 0, {}}); break;
        case FirmwareProgress::Kind::kWriteFailed: reports.push_back({FirmwareManager::kFailed, 0, {}}); break;
        default: break;
        }
    }
    std::vector<Report> reports;
};

// CRC-16/ARC through a table worked out bit by bit (reflected polynomial 0xA001).
uint16_t ReferenceCrc(const uint8_t* data, size_t length)
{
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            uint16_t crc = static_cast<uint16_t>(byte);
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
            t[byte] = crc;
        }
        return t;
    }();
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

std::vector<uint8_t> Payload(const std::vector<uint8_t>& wire)
{
    return std::vector<uint8_t>(wire.begin() + 9, wire.end() - 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint16_t maxPayload = in.Word();
    const uint8_t shape = in.Byte();
    const size_t piece = 1 + in.Word();
    // Up to a little more than the largest block a frame carries.
    const uint32_t repeatTo = in.Long() % 72000;
    const int64_t lengthError = (shape & 0x30) == 0x30 ? static_cast<int8_t>(in.Byte()) : 0;
    const bool lengthFails = (shape & 0xC0) == 0xC0;

    std::vector<uint8_t> content = in.Rest();
    if ((shape & 0x01) != 0 && !content.empty()) {
        // A large file: the bytes given, over and over.
        const size_t given = content.size();
        content.resize(std::max<size_t>(given, repeatTo));
        for (size_t i = given; i < content.size(); ++i) content[i] = content[i % given];
    }
    MemoryFirmwareFile file(content, piece, lengthError, lengthFails);

    FuzzInput noReplies(nullptr, 0);
    ScriptedHid hid(noReplies, 64, 64);
    CheckingRequestWindow window;
    DeviceEntry table[1] = {{ScriptedHid::kVendor, ScriptedHid::kProduct, 0}};
    NoPauses pauses;
    DeviceManager manager(hid, pauses);
    manager.Setup(&window, table, 1);
    manager.RefreshNames();
    FUZZ_CHECK(manager.Connect(0) == 1);

    // The upgrade code's device information: upgrade flag and the fuzzed maxPayload.
    const uint8_t info[18] = {0x80, 0x00, 0x00, 0x00, static_cast<uint8_t>(maxPayload >> 8),
                              static_cast<uint8_t>(maxPayload & 0xFF)};
    manager.Controller()->Info().ParseInfo(info, sizeof info);
    FUZZ_CHECK(FirmwareManager::CanWriteBlocks(manager.Controller()->Info()) == (maxPayload > 2));

    // The file is taken whole, exactly as long as it says, or not at all.
    const uint64_t told = lengthFails ? 0 : std::max<int64_t>(0, static_cast<int64_t>(content.size()) + lengthError);
    FirmwareImage image;
    const FirmwareImageError error = LoadFirmwareImage(file, L"C:\\firmware\\kadu.bin", image);
    FUZZ_CHECK(!file.IsOpen());
    const bool whole = !lengthFails && told == content.size() && told != 0 && told <= FirmwareImage::kMaxBytes;
    FUZZ_CHECK((error == FirmwareImageError::kNone) == whole);
    if (!whole) {
        FUZZ_CHECK(image.bytes.empty());
        FUZZ_CHECK(hid.Frames().empty());
        return 0;
    }
    FUZZ_CHECK(image.bytes == content && image.name == L"kadu.bin");

    InlineThreads threads;
    RecordingProgress progress;
    {
        FirmwareManager task(threads, pauses);
        task.Init(&progress, &manager);
        FUZZ_CHECK(task.Start(std::move(image)));
        task.WaitWithMessages();
        FUZZ_CHECK(task.GetState() == FirmwareManager::kFinished);
    }

    // What the controller received: begin, blocks, end, restart.
    const auto& frames = hid.Frames();
    FUZZ_CHECK(hid.Unfinished().empty());
    for (const auto& frame : frames) FUZZ_CHECK(WellFormedRequest(frame));
    FUZZ_CHECK(!frames.empty() && frames[0][6] == ControllerCommand::kBeginDownload);
    FUZZ_CHECK(Payload(frames[0]) == std::vector<uint8_t>{kKey});

    std::vector<uint8_t> written;
    size_t i = 1;
    for (; i < frames.size() && frames[i][6] == ControllerCommand::kBlock; ++i) {
        const std::vector<uint8_t> block = Payload(frames[i]);
        FUZZ_CHECK(block.size() > FirmwareManager::kCrcBytes && block.size() <= maxPayload);
        const size_t n = block.size() - FirmwareManager::kCrcBytes;
        const uint16_t crc = ReferenceCrc(block.data(), n);
        FUZZ_CHECK(block[n] == (crc >> 8) && block[n + 1] == (crc & 0xFF));
        written.insert(written.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(n));
    }
    const bool ended = i < frames.size() && frames[i][6] == ControllerCommand::kEndDownload;
    if (ended) {
        FUZZ_CHECK(Payload(frames[i]) == std::vector<uint8_t>{kKey});
        ++i;
        FUZZ_CHECK(i + 1 == frames.size() && frames[i][6] == ControllerCommand::kRestart);
        FUZZ_CHECK(Payload(frames[i]) == std::vector<uint8_t>{kKey});
    } else {
        FUZZ_CHECK(i == frames.size());
    }

    // Only whole file bytes, in order, ever go out.
    FUZZ_CHECK(written.size() <= content.size());
    FUZZ_CHECK(std::equal(written.begin(), written.end(), content.begin()));

    // The outcome: success exactly when the whole file was written.
    const bool canSucceed = maxPayload > 2;
    FUZZ_CHECK(!progress.reports.empty());
    const int32_t outcome = progress.reports.back().code;
    FUZZ_CHECK(outcome == (ended ? FirmwareManager::kSucceeded : FirmwareManager::kFailed));
    FUZZ_CHECK(ended == canSucceed);
    if (ended) FUZZ_CHECK(written.size() == told);

    // Progress: the file's name and length first, then percentages that only grow up
    // to 100.
    int32_t last = 0;
    for (const Report& report : progress.reports) {
        if (report.code == FirmwareManager::kReady) {
            FUZZ_CHECK(report.texts.name == L"kadu.bin");
            FUZZ_CHECK(report.texts.length == std::to_wstring(told));
        }
        if (report.code == FirmwareManager::kTransferring) {
            FUZZ_CHECK(report.value >= last && report.value <= 100);
            last = report.value;
        }
    }
    return 0;
}
