#pragma once

// The firmware benchmark's stack: the simulated controller behind a model of a
// full-speed USB interrupt endpoint, and one update written through the whole stack.

#include "firmware/FirmwareManager.h"
#include "link/ControllerProtocol.h"
#include "link/DeviceManager.h"
#include "sim/RecordingPauses.h"
#include "sim/SimHidBus.h"
#include "sim/SimLightingController.h"
#include "sim/StandInHidServices.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace firmwarebench {

using Clock = std::chrono::steady_clock;

// The HID services of a bus behind a full-speed interrupt endpoint: each report
// occupies its direction of the endpoint for one millisecond. Nothing waits: the model
// keeps its own time, which moves on by the program's own time between two calls (as
// measured) and by one millisecond per report, a report starting when it is issued or,
// when the direction is still busy, when the previous report there is through.
class FullSpeedEndpoint final : public ForwardingHidServices {
public:
    explicit FullSpeedEndpoint(HidServices& bus) : ForwardingHidServices(bus), lastReal_(Clock::now()) {}

    uint64_t OutReports() const { return outReports_; }
    uint64_t InReports() const { return inReports_; }
    // The model's time now, in milliseconds.
    double ModelNowMs()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        AddProgramTime();
        return modelMs_;
    }

    // The download as the endpoint saw it: from the write of the begin-download request
    // to the reply of the end-download request, in model time and in reports.
    struct Download {
        double startMs = -1;
        double endMs = -1;
        uint64_t outStart = 0, inStart = 0, outEnd = 0, inEnd = 0;
        bool Seen() const { return startMs >= 0 && endMs >= startMs; }
        double AchievedSeconds() const { return (endMs - startMs) / 1000.0; }
        double WireSeconds() const { return static_cast<double>(outEnd - outStart + inEnd - inStart) / 1000.0; }
    };
    Download LastDownload()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return download_;
    }

    HidResult ReadReport(Handle handle, uint8_t* report, size_t length, uint32_t timeoutMs, size_t& received) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        AddProgramTime();
        const HidResult io = ForwardingHidServices::ReadReport(handle, report, length, timeoutMs, received);
        if (io == HidResult::kOk) {
            Occupy(inFreeMs_);
            ++inReports_;
            if (awaitingEndReply_) {
                awaitingEndReply_ = false;
                download_.endMs = modelMs_;
                download_.outEnd = outReports_;
                download_.inEnd = inReports_;
            }
        }
        lastReal_ = Clock::now();   // the simulated hardware's own time is not the program's
        return io;
    }
    HidResult WriteReport(Handle handle, const uint8_t* report, size_t length, uint32_t timeoutMs) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        AddProgramTime();
        const int command = FrameCommand(report, length);
        if (command == kBeginDownload) {
            download_ = {};
            download_.startMs = modelMs_;
            download_.outStart = outReports_;
            download_.inStart = inReports_;
        }
        const HidResult io = ForwardingHidServices::WriteReport(handle, report, length, timeoutMs);
        Occupy(outFreeMs_);
        ++outReports_;
        if (command == kEndDownload) awaitingEndReply_ = true;
        lastReal_ = Clock::now();
        return io;
    }

private:
    static constexpr int kBeginDownload = 0x82;
    static constexpr int kEndDownload = 0x84;

    // The command of the frame an output report begins (report ID, chunk length,
    // continuation flag, then FF AA, marker, access, command), or -1.
    int FrameCommand(const uint8_t* report, size_t length)
    {
        const bool starts = !continuing_;
        continuing_ = length > 2 && report[2] != 0;
        if (!starts || length < 10 || report[3] != 0xFF || report[4] != 0xAA) return -1;
        return report[9];
    }

    void AddProgramTime()
    {
        const Clock::time_point now = Clock::now();
        modelMs_ += std::chrono::duration<double, std::milli>(now - lastReal_).count();
        lastReal_ = now;
    }
    void Occupy(double& freeMs)
    {
        const double start = std::max(modelMs_, freeMs);
        freeMs = start + 1.0;
        modelMs_ = freeMs;
    }

    std::mutex mutex_;
    Clock::time_point lastReal_;
    double modelMs_ = 0;
    double outFreeMs_ = 0;
    double inFreeMs_ = 0;
    uint64_t outReports_ = 0;
    uint64_t inReports_ = 0;
    bool continuing_ = false;
    bool awaitingEndReply_ = false;
    Download download_;
};

struct Run {
    double seconds = 0;        // real time
    double modelSeconds = 0;   // time in the endpoint model
    size_t blocks = 0;
    bool succeeded = false;
    uint64_t outReports = 0;
    uint64_t inReports = 0;
};

// One update of the image at file through the whole stack, with the given request
// window, worker threads and progress window.
inline Run WriteImage(const std::filesystem::path& file, size_t imageBytes, bool paced, RequestWindow& window,
                      TaskThreads& threads, ProgressWindow& progress, FirmwareFile& reader)
{
    SimClock clock;
    SimLightingController controller(clock);
    SimHidBus bus(clock);
    bus.Attach(controller);
    FullSpeedEndpoint endpoint(bus);
    HidServices& services = paced ? static_cast<HidServices&>(endpoint) : static_cast<HidServices&>(bus);
    DeviceEntry table[1] = {{kControllerVendorId, kControllerProductId, 0}};
    RecordingPauses pauses(&clock);
    DeviceManager manager(services, pauses);
    manager.Setup(&window, table, 1);
    FirmwareManager task(threads, pauses);
    task.Init(&progress, &manager);

    // As the program does: the whole file first, before the controller is touched.
    Run run;
    FirmwareImage image;
    if (LoadFirmwareImage(reader, file.wstring(), image) != FirmwareImageError::kNone) return run;
    manager.RefreshNames();
    if (manager.Connect(0) != 1) return run;
    task.RequestUpgradeMode();
    clock.Advance(2000);
    if (manager.Connect(manager.SelectedIndex()) != 1) return run;
    ControllerLink& link = *manager.Controller();
    link.Info().Reset();
    if (link.ReadDeviceInfo() != 1 || !FirmwareManager::CanWriteBlocks(link.Info())) return run;
    controller.ForgetReceived();
    const uint64_t outBefore = endpoint.OutReports();
    const uint64_t inBefore = endpoint.InReports();

    const double modelStart = endpoint.ModelNowMs();
    const auto start = Clock::now();
    if (!task.Start(std::move(image))) return run;
    task.WaitWithMessages();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.modelSeconds = (endpoint.ModelNowMs() - modelStart) / 1000.0;

    for (const SimReceivedFrame& frame : controller.ReceivedFrames()) run.blocks += frame.command == 0x83 ? 1 : 0;
    run.succeeded = task.GetState() == FirmwareManager::kFinished && controller.WrittenImage().size() == imageBytes &&
                    !controller.UpgradeFailed();
    run.outReports = endpoint.OutReports() - outBefore;
    run.inReports = endpoint.InReports() - inBefore;
    return run;
}


// Writes the image file, runs the update over the endpoint model and over a bus that
// answers at once, and prints the figures. Non-zero when an update failed.
inline int RunBenchmark(int argc, char** argv, RequestWindow& window, TaskThreads& threads, ProgressWindow& progress,
                        FirmwareFile& reader)
{
    const size_t kib = argc > 1 ? static_cast<size_t>(std::strtoul(argv[1], nullptr, 10)) : 256;
    const size_t imageBytes = std::max<size_t>(kib, 1) * 1024;
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "lumivar-firmware-bench.bin";
    {
        std::vector<char> image(imageBytes);
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        std::ofstream(file, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    }
    std::printf("firmware image: %zu bytes\n", imageBytes);
    const Run paced = WriteImage(file, imageBytes, true, window, threads, progress, reader);
    const double wireSeconds = static_cast<double>(paced.outReports + paced.inReports) / 1000.0;
    std::printf("full-speed endpoint model: %s, %zu blocks, %llu reports out, %llu in\n",
                paced.succeeded ? "written" : "FAILED", paced.blocks,
                static_cast<unsigned long long>(paced.outReports), static_cast<unsigned long long>(paced.inReports));
    std::printf("  achieved %.3f s, wire time %.3f s, ratio %.3f (program's own time %.1f %% of the wire time)\n",
                paced.modelSeconds, wireSeconds, paced.modelSeconds / wireSeconds,
                100.0 * (paced.modelSeconds - wireSeconds) / wireSeconds);

    const Run immediate = WriteImage(file, imageBytes, false, window, threads, progress, reader);
    std::printf("controller answering at once: %s, %zu blocks in %.3f s, %.1f us per block\n",
                immediate.succeeded ? "written" : "FAILED", immediate.blocks, immediate.seconds,
                immediate.blocks != 0 ? 1e6 * immediate.seconds / static_cast<double>(immediate.blocks) : 0.0);
    std::printf("(fixed pauses of the task, not included above: 210 ms)\n");

    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return paced.succeeded && immediate.succeeded ? 0 : 1;
}

}  // namespace firmwarebench
