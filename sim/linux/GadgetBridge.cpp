/*
 * Serves a simulated lighting controller on a USB HID gadget device node, in a loop that runs
 * until it is told to stop. On each pass it does several things in order. At most every 100 ms it
 * first brings the gadget's UDC binding and the controller's presence back into step. It then
 * writes the controller's due input reports, waits on the device for output reports from the host
 * and feeds them to the controller, and writes due reports again. Last, it logs received frames,
 * saves any new firmware image and rewrites the state file. The two flags unpluggedOutside_ and
 * unboundByUs_ record who unbound the gadget, and every binding decision depends on them.
 */
#include "sim/linux/GadgetBridge.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace {

// Each read takes at most this many bytes into a stack buffer.
constexpr size_t kMaxReport = 1024;
// The longest wait for the host between two looks at the controller's due replies.
constexpr int kIdlePollMs = 20;
// How often the gadget's binding, the controller's presence and its state file are looked
// at: each look reads configfs and builds the state, which costs a slow guest dearly.
constexpr uint64_t kLookAroundMs = 100;

std::string Hex(const std::vector<uint8_t>& bytes)
{
    // The high nibble comes first, then the low one: 0xA5 becomes "a5".
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

// Writes the whole text to a sibling file ending in ".new", then renames it over the target. A
// reader therefore meets either the old contents or the new, never a half-written file. On any
// failure the function returns false and the target is left untouched.
bool ReplaceFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::path temporary = file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << bytes;
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    return !error;
}

}  // namespace

GadgetBridge::GadgetBridge(SimLightingController& controller, GadgetBridgeOptions options)
    : controller_(controller), options_(std::move(options))
{
}

GadgetBridge::Binding GadgetBridge::ReadBinding() const
{
    std::ifstream in(options_.udcFile);
    // An unreadable UDC file gives kUnknown, which none of FollowBinding's cases match, so nothing
    // changes on that look.
    if (!in) return Binding::kUnknown;
    std::string name;
    std::getline(in, name);
    // Only the first line counts. An empty line means no UDC is bound.
    return name.empty() ? Binding::kUnbound : Binding::kBound;
}

bool GadgetBridge::WriteBinding(bool bind)
{
    const int fd = ::open(options_.udcFile.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Binding writes the UDC name with a newline; unbinding writes a lone newline, which
    // ReadBinding then reads back as unbound.
    const std::string text = bind ? options_.udcName + "\n" : std::string("\n");
    // A short write counts as a failure, just like an error.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// Keeps the gadget's binding and the controller's presence in step, whichever of the
// two changed: the controller restarting, or someone pulling the plug.
void GadgetBridge::FollowBinding()
{
    const Binding binding = ReadBinding();
    const bool present = controller_.Present();
    // An unbind that this bridge did not make, and has not already noted, is treated as an unplug.
    // The flag makes the unplug handling run once per unplug, and the controller is removed only
    // if it is still present.
    if (binding == Binding::kUnbound && !unboundByUs_ && !unpluggedOutside_) {
        unpluggedOutside_ = true;
        if (present) controller_.Remove();
        std::fprintf(stderr, "bridge: unplugged\n");
    } else if (binding == Binding::kBound && unpluggedOutside_) {
        unpluggedOutside_ = false;
        controller_.Return();
        OpenDevice();
        std::fprintf(stderr, "bridge: plugged back\n");
    } else if (binding == Binding::kBound && !present && !unpluggedOutside_) {
        unboundByUs_ = WriteBinding(false);
        std::fprintf(stderr, "bridge: controller left the bus\n");
    } else if (binding == Binding::kUnbound && unboundByUs_ && present) {
        if (WriteBinding(true)) {
            unboundByUs_ = false;
            OpenDevice();
            std::fprintf(stderr, "bridge: controller back on the bus%s\n",
                         controller_.InUpgradeCode() ? " in its upgrade code" : "");
        }
    }
}

void GadgetBridge::OpenDevice()
{
    // O_NONBLOCK makes reads and writes return EAGAIN instead of stalling the loop. Reset drops
    // any earlier descriptor, and a failed open leaves device_ empty.
    device_.Reset(::open(options_.device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!device_) std::fprintf(stderr, "bridge: cannot open %s: %s\n", options_.device.c_str(), std::strerror(errno));
}

void GadgetBridge::SendDueReports()
{
    // A new controller epoch makes the old queue stale, so it is closed and a fresh one opened. A
    // queue_ of 0 means none has been opened yet.
    if (queueEpoch_ != controller_.Epoch() || queue_ == 0) {
        if (queue_ != 0) controller_.CloseInputQueue(queue_);
        queue_ = controller_.OpenInputQueue();
        queueEpoch_ = controller_.Epoch();
    }
    while (device_) {
        const std::optional<SimInputReport> report = controller_.PeekInputReport(queue_);
        // Reports go out in queue order, and the loop stops at the first report that is not yet
        // due. Later reports wait behind it even if they are already due.
        if (!report || report->readyMs > controller_.Clock().NowMs()) return;
        const ssize_t written = ::write(device_.Get(), report->bytes.data(), report->bytes.size());
        if (written < 0 && errno == EAGAIN) return;   // the host has not fetched the last one yet
        // Every outcome other than EAGAIN pops the report, errors included, so one report that
        // cannot be written does not hold up the queue.
        controller_.PopInputReport(queue_);            // sent, or lost with the bus
    }
}

void GadgetBridge::ServeReports()
{
    // With no report waiting, the wait lasts 20 ms. With one due in 7 ms, it lasts 7 ms, so the
    // report leaves on time.
    int timeoutMs = kIdlePollMs;
    short events = POLLIN;
    // This relies on queue_, which SendDueReports opens; Run calls SendDueReports before each
    // ServeReports.
    if (const std::optional<SimInputReport> next = controller_.PeekInputReport(queue_)) {
        const uint64_t now = controller_.Clock().NowMs();
        if (next->readyMs > now) {
            timeoutMs = static_cast<int>(std::min<uint64_t>(next->readyMs - now, kIdlePollMs));
        } else {
            // Due but not taken yet: the host fetches input reports only while it has
            // the device open. Wait for room instead of trying again every millisecond.
            events |= POLLOUT;
        }
    }
    // Without a device the loop still waits the same time, so it does not spin while the node is
    // closed.
    if (!device_) {
        ::usleep(static_cast<useconds_t>(timeoutMs) * 1000);
        return;
    }
    pollfd watch{device_.Get(), events, 0};
    // POLLOUT only ends the wait early. Only POLLIN leads to reading here; the due report is
    // written by the SendDueReports that follows.
    if (::poll(&watch, 1, timeoutMs) <= 0 || (watch.revents & POLLIN) == 0) return;
    uint8_t report[kMaxReport];
    // Drains every output report the host has queued, stopping when read returns 0 or fails
    // (EAGAIN once the node is empty).
    for (;;) {
        const ssize_t n = ::read(device_.Get(), report, sizeof report);
        if (n <= 0) return;
        controller_.ReceiveOutputReport(report, static_cast<size_t>(n));
    }
}

void GadgetBridge::RecordProgress(bool lookAround)
{
    const std::vector<SimReceivedFrame> frames = controller_.ReceivedFrames();
    // With no new frames and no look around, the state is not built at all, which is the costly
    // step.
    if (frames.empty() && !lookAround) return;
    if (!frames.empty()) {
        controller_.ForgetReceived();
        std::ofstream log(options_.frameLog, std::ios::app);
        for (const SimReceivedFrame& frame : frames) {
            char head[64];
            // Each line holds the time in ms, the access in decimal, the command as two hex
            // digits, and then the payload in hex.
            std::snprintf(head, sizeof head, "%llu %u %02x ", static_cast<unsigned long long>(frame.timeMs),
                          frame.access, frame.command);
            log << head << Hex(frame.payload) << '\n';
        }
        framesLogged_ += frames.size();
    }
    // The image file is rewritten only when the upgrade count changes. Because the saved count
    // starts at 0, the first nonzero count writes the image.
    if (const int upgrades = controller_.UpgradeCount(); upgrades != upgradesSaved_) {
        upgradesSaved_ = upgrades;
        const std::vector<uint8_t> image = controller_.WrittenImage();
        std::filesystem::path imageFile = options_.stateFile;
        imageFile += ".image";
        ReplaceFile(imageFile, std::string(image.begin(), image.end()));
    }
    WriteState();
}

void GadgetBridge::WriteState()
{
    const SimLightingSnapshot lights = controller_.LightingSnapshot();
    const SimControllerState state = controller_.State();
    std::ostringstream out;
    out << "present=" << (lights.present ? 1 : 0) << '\n'
        << "upgrade_code=" << (lights.inUpgradeCode ? 1 : 0) << '\n'
        << "version=" << state.version << '\n'
        << "upgrades=" << upgradesSaved_ << '\n'
        << "upgrade_failed=" << (controller_.UpgradeFailed() ? 1 : 0) << '\n'
        << "mode_lock=" << static_cast<int>(state.modeLock) << '\n'
        << "frames=" << framesLogged_ << '\n';
    for (size_t i = 0; i < lights.locations.size(); ++i) {
        const SimLocationRecord& r = lights.locations[i];
        char line[160];
        std::snprintf(line, sizeof line, "location%zu=on:%d mode:%u timing1:%u timing2:%u brightness:%u rgb:%02x%02x%02x\n",
                      i, r.On() ? 1 : 0, r.Mode(), r.Timing1(), r.Timing2(), r.Brightness(), r.Red(), r.Green(),
                      r.Blue());
        out << line;
    }
    std::string text = out.str();
    // Identical text is not written again. lastState_ is updated only after a successful replace,
    // so a failed write is retried on a later pass.
    if (text == lastState_) return;
    if (ReplaceFile(options_.stateFile, text)) lastState_ = std::move(text);
}

bool GadgetBridge::Run(const std::atomic<bool>& stop)
{
    OpenDevice();
    if (!device_) return false;
    // The state file is written once before the first pass, so outside checks find it from the
    // start.
    WriteState();
    // Because this starts at 0, the first pass looks around as soon as the clock reads at least
    // 100 ms.
    uint64_t lookedAround = 0;
    while (!stop.load()) {
        const uint64_t now = controller_.Clock().NowMs();
        const bool lookAround = now - lookedAround >= kLookAroundMs;
        if (lookAround) {
            lookedAround = now;
            FollowBinding();
        }
        // Runs before serving so the queue is open for ServeReports and due replies leave before
        // the wait.
        SendDueReports();
        ServeReports();
        // Runs again after serving, so reports that became due during the wait go out without
        // waiting a whole pass.
        SendDueReports();
        RecordProgress(lookAround);
    }
    return true;
}
