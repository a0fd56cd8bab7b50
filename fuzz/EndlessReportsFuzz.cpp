// A device that never stops sending: every report read gets a report, never a time-out,
// from a pattern of the fuzz input repeated without end (reports of any ID, length and
// content), each arriving a fuzzed time after the last. Each transport read ends by its
// deadline after a bounded number of reports, and the lighting panel's whole connection
// step ends within its time limit.
#include "CheckingRequestWindow.h"
#include "FuzzInput.h"
#include "NoPauses.h"

#include "lighting/LightingPanel.h"
#include "link/BrymoUsbDev.h"
#include "link/ConnectionStep.h"
#include "link/ControllerLink.h"
#include "link/DeviceManager.h"
#include "link/HidRaw.h"
#include "sim/MemorySettingsStore.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct PatternReport {
    uint32_t delayMs = 0;            // after the read was asked for
    std::vector<uint8_t> bytes;
};

// One controller interface whose input never ends; writes go nowhere. Time passes only
// on its own clock, by the reports' delays and the waits that ran out.
class EndlessHid final : public HidServices {
public:
    static constexpr Handle kHandle = 0x77;

    explicit EndlessHid(std::vector<PatternReport> pattern) : pattern_(std::move(pattern)) {}

    uint64_t Reads() const { return reads_; }

    std::vector<HidInterfaceInfo> Enumerate(uint16_t, uint16_t) override
    {
        HidInterfaceInfo info;
        info.path = L"endless";
        info.vendor = 0x04D9;
        info.product = 0x8008;
        info.inputReportLength = info.outputReportLength = 64;
        return {info};
    }
    Handle Open(const std::wstring&, bool, HidResult& result) override
    {
        result = HidResult::kOk;
        return kHandle;
    }
    bool Describe(Handle, HidInterfaceInfo& info) override
    {
        info = Enumerate(0, 0).front();
        return true;
    }
    void SetInputBufferCount(Handle, uint32_t) override {}
    HidResult FlushInput(Handle) override { return HidResult::kOk; }
    HidResult ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs, size_t& received) override
    {
        FUZZ_CHECK(handle == kHandle && report != nullptr);
        ++reads_;
        const PatternReport& next = pattern_[next_ % pattern_.size()];
        if (next.delayMs > timeoutMs) {   // not within this wait: it comes in the next one
            now_ += timeoutMs;
            received = 0;
            return HidResult::kTimedOut;
        }
        ++next_;
        now_ += next.delayMs;
        received = std::min(length, next.bytes.size());
        if (received != 0) std::memcpy(report, next.bytes.data(), received);
        return HidResult::kOk;
    }
    HidResult WriteReport(Handle, const uint8_t*, size_t, uint32_t) override { return HidResult::kOk; }
    void Close(Handle) override {}
    uint64_t NowMs() override { return now_; }

private:
    std::vector<PatternReport> pattern_;
    size_t next_ = 0;
    uint64_t now_ = 1;
    uint64_t reads_ = 0;
};

class QuietHost final : public PanelHost {
public:
    void SetVersionText(const std::wstring&) override {}
    void ShowDeviceNotFound(bool) override {}
    void ShowUpdateNeeded() override {}
    void ScheduleApply() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    std::vector<size_t> counts;
    for (int i = 0; i < 4; ++i) counts.push_back(in.Word() % 700 + 1);
    // Report delays mostly short, some just under or over the read time-out.
    std::vector<PatternReport> pattern;
    while (!in.Empty() && pattern.size() < 32) {
        PatternReport report;
        const uint8_t timing = in.Byte();
        report.delayMs = timing < 0xF0 ? timing % 8 : 990 + (timing - 0xF0) * 3;
        report.bytes = in.Bytes(in.Byte() % 66);
        pattern.push_back(std::move(report));
    }
    if (pattern.empty()) pattern.push_back({0, {0x01, 0x02}});

    // The transport alone: each read ends one time-out after it began at the latest,
    // having looked at no more reports than the bytes asked for and the skips allowed.
    {
        EndlessHid hid(pattern);
        DeviceEntry table[1] = {{0x04D9, 0x8008, 0}};
        BrymoUsbDev transport(hid);
        transport.Init(table, 1);
        FUZZ_CHECK(transport.CountPresent() == 1 && transport.Open(0) == 1);
        std::vector<uint8_t> buffer;
        for (size_t count : counts) {
            buffer.assign(count, 0);
            const uint64_t start = hid.NowMs();
            const uint64_t readsBefore = hid.Reads();
            const int32_t got = transport.Read(buffer.data(), static_cast<int32_t>(count));
            FUZZ_CHECK(got >= 0 && static_cast<size_t>(got) <= count);
            FUZZ_CHECK(hid.NowMs() - start <= BrymoUsbDev::kReadTimeoutMs);
            FUZZ_CHECK(hid.Reads() - readsBefore <= count + HidDevice::kMaxSkippedReports + 1);
        }
    }

    // The panel's connection step, however the device answers, ends within its limit.
    {
        EndlessHid hid(pattern);
        CheckingRequestWindow window;
        DeviceEntry table[1] = {{0x04D9, 0x8008, 0}};
        NoPauses pauses;
        DeviceManager manager(hid, pauses);
        manager.Setup(&window, table, 1);
        manager.RefreshNames();
        MemorySettingsStore settings;
        QuietHost host;
        LightingPanel panel(manager, settings, pauses, host);
        const uint64_t start = hid.NowMs();
        LinkState linkState = LinkState::kReady;
        panel.ConnectAndRead(linkState);
        FUZZ_CHECK(hid.NowMs() - start <= ConnectionStep::kBudgetMs);
        if (panel.Unanswered()) FUZZ_CHECK(linkState == LinkState::kNoDevice && manager.IsConnected() == 0);
    }
    return 0;
}
