/*
 * Tests the firmware update end to end against a simulated controller. FirmwareManager runs as an
 * AsyncTask on a worker and sends begin 0x82, the image as 0x83 blocks each ending in a
 * CRC-16/ARC, end 0x84 and restart 0xFF, reporting progress and outcome to a recording window. The
 * fixture base FirmwareStack provides the controller, link, queue, threads, pauses, progress
 * recorder, task and manager used here, with helpers such as EnterUpgradeMode, RunUpdate and
 * FramesWith. Parameterised suites cover file lengths, boot loader faults, late or missing end
 * acknowledgements and image loading; single tests cover cancel, failures, the upgrade-mode
 * request and the AsyncTask base.
 */
#include "FirmwareStack.h"

#include "firmware/Crc16.h"
#include "link/Frame.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>

namespace {

using namespace firmwaretest;

// --- the transfer, by file length

struct TransferCase {
    const char* name;
    size_t fileLength;
    // The controller's maxPayload; each block carries maxPayload - 2 file bytes, the other two
    // being the block's CRC.
    uint16_t maxPayload;
    // Blocks of the full size, e.g. 6200 bytes at 62 per block gives 100.
    size_t fullBlocks;
    size_t remainder;                  // file bytes of the last, shorter block; 0: none
    // Before the final 100; absent: only counted and rising.
    std::optional<std::vector<int32_t>> percentages;
};

std::ostream& operator<<(std::ostream& out, const TransferCase& c) { return out << c.name; }

// 0 to 99: with exactly 100 blocks one percentage per block, before the final 100.
std::vector<int32_t> HundredSteps()
{
    std::vector<int32_t> steps(100);
    std::iota(steps.begin(), steps.end(), 0);
    return steps;
}

// Factory state with only maxPayload changed, so each case can choose its block size.
SimControllerState WithMaxPayload(uint16_t maxPayload)
{
    SimControllerState state = SimControllerState::Factory();
    state.maxPayload = maxPayload;
    return state;
}

class TransferTest : public FirmwareStack, public ::testing::WithParamInterface<TransferCase> {
protected:
    // GetParam is usable in the constructor, so the base fixture is built with the case's block
    // size.
    TransferTest() : FirmwareStack(WithMaxPayload(GetParam().maxPayload)) {}
};

TEST_P(TransferTest, WritesTheFileInCrcCheckedBlocksAndRestartsIntoTheNewVersion)
{
    const TransferCase& c = GetParam();
    const Bytes image = Image(c.fileLength, "4.5.6");
    EnterUpgradeMode();

    RunUpdate(image);

    // Begin, the blocks, end, restart: nothing else, in this order.
    std::vector<uint8_t> expected{0x82};
    // One 0x83 per full block plus one for a shorter last block: 6201 bytes gives 101, and an
    // empty file sends none between begin and end.
    expected.insert(expected.end(), c.fullBlocks + (c.remainder != 0 ? 1 : 0), 0x83);
    expected.push_back(0x84);
    expected.push_back(0xFF);
    EXPECT_EQ(Commands(), expected);

    const std::vector<SimReceivedFrame> blocks = FramesWith(0x83);
    // Each payload is file bytes then a two-byte CRC, so a full block holds maxPayload - 2 file
    // bytes, 62 at 64.
    const size_t perBlock = c.maxPayload - 2u;
    Bytes sent;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Bytes& payload = blocks[i].payload;
        ASSERT_GE(payload.size(), 3u);
        EXPECT_EQ(payload.size() - 2, i < c.fullBlocks ? perBlock : c.remainder) << "block " << i;
        // The CRC covers the block's file bytes only and goes high byte first.
        const uint16_t crc = Crc16Arc(payload.data(), payload.size() - 2);
        EXPECT_EQ(payload[payload.size() - 2], crc >> 8) << "block " << i;
        EXPECT_EQ(payload[payload.size() - 1], crc & 0xFF) << "block " << i;
        sent.insert(sent.end(), payload.begin(), payload.end() - 2);
    }
    EXPECT_EQ(sent, image);
    // Begin, end and restart each carry the single payload byte 0x10.
    EXPECT_EQ(FramesWith(0x82)[0].payload, Bytes{0x10});
    EXPECT_EQ(FramesWith(0x84)[0].payload, Bytes{0x10});
    EXPECT_EQ(FramesWith(0xFF)[0].payload, Bytes{0x10});

    const std::vector<int32_t> reported = progress.Percentages();
    if (c.percentages) {
        std::vector<int32_t> percentages = *c.percentages;
        percentages.push_back(100);
        EXPECT_EQ(reported, percentages);
    } else {
        // Each percentage once, rising: the window hears only of changes.
        EXPECT_EQ(std::adjacent_find(reported.begin(), reported.end(), std::greater_equal<>()), reported.end());
        EXPECT_EQ(reported.back(), 100);
    }

    const std::vector<Report> reports = progress.Reports();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().code, FirmwareManager::kReady);
    EXPECT_EQ(reports.front().texts.name, L"kadu fw.bin");
    EXPECT_EQ(reports.front().texts.length, std::to_wstring(c.fileLength));
    EXPECT_EQ(reports.back().code, FirmwareManager::kSucceeded);
    EXPECT_EQ(reports.back().value, 0);
    EXPECT_EQ(progress.Count(FirmwareManager::kFailed), 0);
    EXPECT_EQ(task.GetState(), FirmwareManager::kFinished);
    EXPECT_EQ(task.GetTaskState(), AsyncTask::kTaskWaited);
    // After begin, before the blocks, the end's short grace, after the restart.
    EXPECT_EQ(pauses.Recorded(), (std::vector<uint32_t>{100, 100, 20, 10}));

    // Every request ran on the thread of the request window, none on the worker.
    for (const SimRequestWindow::Done& done : window.Completed()) EXPECT_EQ(done.thread, queue.Owner());

    EXPECT_FALSE(controller.UpgradeFailed());
    EXPECT_EQ(controller.UpgradeCount(), 1);
    EXPECT_EQ(controller.WrittenImage(), image);
    // Only files over 40 bytes are expected to change the version after the restart; shorter ones
    // leave 1.0.3.
    EXPECT_EQ(VersionAfterRestart(), c.fileLength > 40 ? "4.5.6" : "1.0.3");
}

// Empty_file still sends begin, end and restart with no blocks and reports only 100;
// Smallest_block's maxPayload 3 leaves one file byte per block, so five bytes make five blocks.
INSTANTIATE_TEST_SUITE_P(
    FirmwareFiles, TransferTest,
    ::testing::Values(TransferCase{"Hundred_full_blocks", 6200, 64, 100, 0, HundredSteps()},
                      TransferCase{"Empty_file", 0, 64, 0, 0, std::vector<int32_t>{}},
                      TransferCase{"Exact_multiple", 124, 64, 2, 0, std::vector<int32_t>{0, 31}},
                      TransferCase{"Shorter_than_a_block", 3, 64, 0, 3, std::vector<int32_t>{}},
                      TransferCase{"Full_blocks_and_a_remainder", 6201, 64, 100, 1, std::nullopt},
                      // Fewer than 100 bytes: one byte counts as one percent.
                      TransferCase{"Smallest_block", 5, 3, 5, 0, std::vector<int32_t>{0, 1, 2, 3, 4}}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.name); });

TEST_F(FirmwareStack, ThreeBytesAbcGoAsOneBlockWithTheirCrcHighByteFirst)
{
    EnterUpgradeMode();
    RunUpdate(Bytes{'a', 'b', 'c'});
    const std::vector<SimReceivedFrame> blocks = FramesWith(0x83);
    ASSERT_EQ(blocks.size(), 1u);
    // CRC-16/ARC of "abc" is 0x9738, sent as 0x97 then 0x38 after the data.
    EXPECT_EQ(blocks[0].payload, (Bytes{'a', 'b', 'c', 0x97, 0x38}));
}

TEST_F(FirmwareStack, ReportsTheFileNameWithoutItsFolder)
{
    // Backslash and slash both end a folder; a path ending in a separator gives an empty name.
    EXPECT_EQ(FileNameOf(L"C:\\firmware\\v2\\T507.bin"), L"T507.bin");
    EXPECT_EQ(FileNameOf(L"/tmp/a/b.hex"), L"b.hex");
    EXPECT_EQ(FileNameOf(L"plain.bin"), L"plain.bin");
    EXPECT_EQ(FileNameOf(L"C:\\dir\\"), L"");
}

// --- cancel

TEST_F(FirmwareStack, CancelDuringTheTransferStopsAfterTheBlockBeingSentWithoutAnOutcome)
{
    EnterUpgradeMode();
    // The user's Cancel arrives on the window thread while the worker is sending.
    progress.onReport = [this](const Report& report) {
        // Posts Cancel to the window queue at 40 percent, as a button press would, rather than
        // cancelling inside the report callback.
        if (report.code == FirmwareManager::kTransferring && report.value == 40) queue.Post([this] { task.Cancel(); });
    };
    RunUpdate(Image(6200, "9.9.9"));

    const std::vector<int32_t> percentages = progress.Percentages();
    ASSERT_FALSE(percentages.empty());
    EXPECT_EQ(percentages.back(), 40);
    EXPECT_EQ(progress.Count(FirmwareManager::kSucceeded), 0);
    EXPECT_EQ(progress.Count(FirmwareManager::kFailed), 0);
    // The worker may have started the next block before it saw the cancel.
    EXPECT_GE(FramesWith(0x83).size(), 41u);
    EXPECT_LE(FramesWith(0x83).size(), 42u);
    EXPECT_TRUE(FramesWith(0x84).empty());
    EXPECT_TRUE(FramesWith(0xFF).empty());
    EXPECT_EQ(task.GetState(), FirmwareManager::kFinished);
    EXPECT_TRUE(task.DownloadBegan());

    // Half written: a restart cannot bring the firmware back, only a whole update can.
    EXPECT_TRUE(controller.InUpgradeCode());
    manager.Disconnect();
    Connect();
    ASSERT_TRUE(Link().Info().InUpgradeMode());
    ASSERT_EQ(Link().Restart(), 1);
    EXPECT_EQ(VersionAfterRestart(), "<upgrade code>");

    FirmwareManager second(threads, pauses);   // as the next firmware dialog has its own
    second.Init(&progress, &manager);
    ASSERT_TRUE(second.Start(FirmwareImage{L"fw.bin", Image(6200, "9.9.9")}));
    second.WaitWithMessages();
    EXPECT_EQ(progress.Reports().back().code, FirmwareManager::kSucceeded);
    EXPECT_EQ(VersionAfterRestart(), "9.9.9");
}

TEST_F(FirmwareStack, CancelledBeforeTheWorkerStartsSendsNothingAndReportsNothing)
{
    EnterUpgradeMode();
    // Cancelled before Start: the worker neither sends anything nor reports, not even kReady.
    task.Cancel();
    RunUpdate(Image(100, "1.1.1"));
    EXPECT_TRUE(controller.ReceivedFrames().empty());
    EXPECT_TRUE(progress.Reports().empty());
    EXPECT_EQ(task.GetState(), FirmwareManager::kFinished);
}

// --- failures

// The boot loader checks each block and says at the end of the download whether the
// image came through whole; a failure there must not end in a restart or a success.
struct BootLoaderFaultCase {
    const char* name;
    void (*inject)(SimLightingController&);
};

class BootLoaderFaultTest : public FirmwareStack, public ::testing::WithParamInterface<BootLoaderFaultCase> {};

TEST_P(BootLoaderFaultTest, EndsInFailureWithoutRestartAndLeavesTheUpgradeCode)
{
    EnterUpgradeMode();
    // Arms the case's boot loader fault on the controller before the transfer begins.
    GetParam().inject(controller);
    RunUpdate(Image(6200, "5.5.5"));
    EXPECT_EQ(FramesWith(0x84).size(), 1u);
    EXPECT_TRUE(FramesWith(0xFF).empty());
    EXPECT_EQ(progress.Reports().back().code, FirmwareManager::kFailed);
    EXPECT_EQ(progress.Count(FirmwareManager::kSucceeded), 0);
    EXPECT_TRUE(controller.InUpgradeCode());
    EXPECT_EQ(controller.UpgradeCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BootLoaderFaultTest,
    ::testing::Values(BootLoaderFaultCase{"CorruptedBlock", [](SimLightingController& c) { c.CorruptNextBlock(); }},
                      BootLoaderFaultCase{"EndRefused", [](SimLightingController& c) { c.RefuseEndOfDownload(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The end of a download need not be acknowledged. Without an acknowledgement, or with
// one that comes late, the restart follows at once, and a refusal that comes late is
// never taken for anything else: the controller comes back in its upgrade code.
struct EndAcknowledgementCase {
    const char* name;
    SimReplyFault fault;
    bool refused;
    bool written;
};

class EndAcknowledgementTest : public FirmwareStack, public ::testing::WithParamInterface<EndAcknowledgementCase> {};

TEST_P(EndAcknowledgementTest, NothingWaitsForIt)
{
    const EndAcknowledgementCase& c = GetParam();
    EnterUpgradeMode();
    // Faults the controller's reply to the end command 0x84 in the case's way.
    controller.InjectReplyFault(c.fault, 1, 0x84, 1500);
    if (c.refused) controller.RefuseEndOfDownload();
    RunUpdate(Image(6200, "7.7.7"));

    const std::vector<SimReceivedFrame> ends = FramesWith(0x84);
    const std::vector<SimReceivedFrame> restarts = FramesWith(0xFF);
    ASSERT_EQ(ends.size(), 1u);
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_LT(restarts[0].timeMs - ends[0].timeMs, 100u);   // no read time-out between them
    EXPECT_EQ(progress.Reports().back().code, FirmwareManager::kSucceeded);   // written and restarted
    // A late refusal still ends in success, yet the controller restarts into its upgrade code, not
    // the image.
    EXPECT_EQ(VersionAfterRestart(), c.written ? "7.7.7" : "<upgrade code>");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, EndAcknowledgementTest,
    ::testing::Values(EndAcknowledgementCase{"None", SimReplyFault::kNoReply, false, true},
                      EndAcknowledgementCase{"Late", SimReplyFault::kLate, false, true},
                      EndAcknowledgementCase{"LateRefusal", SimReplyFault::kLate, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirmwareStack, WrittenImageCountsOnlyWhenTheControllerComesBackRunningIt)
{
    EnterUpgradeMode();
    // Keeps the upgrade code across the restart: the update reports success, but the written image
    // is not running.
    controller.KeepUpgradeCode(true);
    RunUpdate(Image(6200, "6.6.6"));
    EXPECT_EQ(progress.Reports().back().code, FirmwareManager::kSucceeded);   // written and restarted
    manager.Disconnect();
    // kNotBack covers a controller still in its upgrade code and one that is absent; kNoAnswer is
    // one present that never answers, and that leaves the manager disconnected.
    EXPECT_EQ(CheckRestartedController(manager), RestartedController::kNotBack);   // still restarting
    EXPECT_EQ(VersionAfterRestart(), "<upgrade code>");

    manager.Disconnect();
    controller.Remove();
    EXPECT_EQ(CheckRestartedController(manager), RestartedController::kNotBack);
    controller.Return();
    // No reply to command 0x00 for ControllerLink::kAttempts tries, as many as the link makes.
    controller.InjectReplyFault(SimReplyFault::kNoReply, ControllerLink::kAttempts, 0x00);
    EXPECT_EQ(CheckRestartedController(manager), RestartedController::kNoAnswer);
    EXPECT_EQ(manager.IsConnected(), 0);
}

TEST_F(FirmwareStack, ProgressGoesToTheWindowOnlyWhenThePercentageChanges)
{
    EnterUpgradeMode();
    // 62 × 250 bytes makes 250 blocks at the factory size of 62, more blocks than percentages, yet
    // each of 0 to 100 is reported exactly once.
    RunUpdate(Image(62 * 250, "8.8.8"));   // 250 blocks
    const std::vector<int32_t> percentages = progress.Percentages();
    ASSERT_EQ(percentages.size(), 101u);
    for (size_t i = 0; i < percentages.size(); ++i) EXPECT_EQ(percentages[i], static_cast<int32_t>(i));
}

// --- the image, read whole before anything is sent

// A firmware file whose behaviour a test sets.
class FakeFirmwareFile final : public FirmwareFile {
public:
    bool opens = true;
    bool tellsLength = true;
    uint64_t length = 0;
    Bytes content;

    bool Open(const std::wstring&) override { return opens; }
    bool Length(uint64_t& out) override
    {
        out = length;
        return tellsLength;
    }
    size_t Read(uint8_t* buffer, size_t count) override
    {
        // Returns at most the bytes left from at_; at the end it returns 0.
        const size_t n = std::min(count, content.size() - at_);
        std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer);
        at_ += n;
        return n;
    }
    // Rewinds, so a second load reads the content from the start.
    void Close() override { at_ = 0; }

private:
    size_t at_ = 0;
};

struct ImageCase {
    const char* name;
    bool opens;
    bool tellsLength;
    uint64_t length;
    size_t contentBytes;
    FirmwareImageError expected;
};

class FirmwareImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(FirmwareImageTest, IsTakenWholeOrRefused)
{
    const ImageCase& c = GetParam();
    FakeFirmwareFile file;
    file.opens = c.opens;
    file.tellsLength = c.tellsLength;
    file.length = c.length;
    file.content = Image(c.contentBytes, "1.2.3");
    FirmwareImage image;
    // The name kept is the file name without its folder.
    EXPECT_EQ(LoadFirmwareImage(file, L"C:\\fw\\kadu.bin", image), c.expected);
    if (c.expected == FirmwareImageError::kNone) {
        EXPECT_EQ(image.bytes, file.content);
        EXPECT_EQ(image.name, L"kadu.bin");
    } else {
        // A refused file leaves image.bytes empty.
        EXPECT_TRUE(image.bytes.empty());
    }
}

// The largest size taken; one byte more is refused as kTooLarge.
constexpr uint64_t kMiB = FirmwareImage::kMaxBytes;

// Content shorter or longer than the stated length is kUnreadable, as are a file that will not
// open and an unknown length; length 0 is kEmpty.
INSTANTIATE_TEST_SUITE_P(
    Files, FirmwareImageTest,
    ::testing::Values(ImageCase{"Whole", true, true, 6200, 6200, FirmwareImageError::kNone},
                      ImageCase{"LargestTaken", true, true, kMiB, kMiB, FirmwareImageError::kNone},
                      ImageCase{"Missing", false, true, 0, 0, FirmwareImageError::kUnreadable},
                      ImageCase{"LengthUnknown", true, false, 100, 100, FirmwareImageError::kUnreadable},
                      ImageCase{"Empty", true, true, 0, 0, FirmwareImageError::kEmpty},
                      ImageCase{"TooLarge", true, true, kMiB + 1, kMiB + 1, FirmwareImageError::kTooLarge},
                      ImageCase{"ShorterThanItsLength", true, true, 6200, 6000, FirmwareImageError::kUnreadable},
                      ImageCase{"GrewWhileRead", true, true, 6200, 6300, FirmwareImageError::kUnreadable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirmwareImageFromDisk, ReadsARealFileAndRefusesAMissingOne)
{
    TemporaryFile imageFile("kadu fw.bin");
    imageFile.Write(Bytes{1, 2, 3});
    StreamFirmwareFile file;
    FirmwareImage image;
    ASSERT_EQ(LoadFirmwareImage(file, imageFile.Path(), image), FirmwareImageError::kNone);
    EXPECT_EQ(image.bytes, (Bytes{1, 2, 3}));
    EXPECT_EQ(image.name, L"kadu fw.bin");
    // With the file deleted the same path fails to open, giving kUnreadable.
    std::filesystem::remove(imageFile.FsPath());
    EXPECT_EQ(LoadFirmwareImage(file, imageFile.Path(), image), FirmwareImageError::kUnreadable);
}

TEST_F(FirmwareStack, BlockThatCannotBeSentFailsWithoutEndOrRestart)
{
    EnterUpgradeMode();
    progress.onReport = [this](const Report& report) {
        // Pulls the controller out when 5 percent is reported; six block frames are counted before
        // the update fails, with neither end nor restart.
        if (report.code == FirmwareManager::kTransferring && report.value == 5) controller.Remove();
    };
    RunUpdate(Image(6200, "3.3.3"));
    EXPECT_EQ(FramesWith(0x83).size(), 6u);
    EXPECT_TRUE(FramesWith(0x84).empty());
    EXPECT_TRUE(FramesWith(0xFF).empty());
    EXPECT_EQ(progress.Reports().back().code, FirmwareManager::kFailed);
    EXPECT_EQ(progress.Percentages().back(), 5);
}

TEST_F(FirmwareStack, NotConnectedWhenTheWorkerStartsFailsWithoutAnExchange)
{
    EnterUpgradeMode();
    // Disconnected after entering upgrade mode: the worker fails at once with a single kFailed
    // report and no frames.
    manager.Disconnect();
    RunUpdate(Image(100, "1.1.1"));
    EXPECT_TRUE(controller.ReceivedFrames().empty());
    ASSERT_EQ(progress.Reports().size(), 1u);
    EXPECT_EQ(progress.Reports()[0].code, FirmwareManager::kFailed);
}

TEST_F(FirmwareStack, WorkerThatCannotStartRunsNothing)
{
    // The next thread start fails, so Start returns false, no worker exists and waiting returns
    // with nothing reported.
    threads.FailNextStart();
    EXPECT_FALSE(task.Start(FirmwareImage{L"any.bin", Bytes(10, 1)}));
    EXPECT_FALSE(task.HasWorker());
    task.WaitWithMessages();
    EXPECT_TRUE(progress.Reports().empty());
}

class TinyBlockTest : public FirmwareStack {
protected:
    // maxPayload 2 leaves 2 - 2 = 0 file bytes per block.
    TinyBlockTest() : FirmwareStack(WithMaxPayload(2)) {}
};

TEST_F(TinyBlockTest, UpgradeCodeWithoutRoomForDataIsRefusedAndNeverGetsAnEmptyBlock)
{
    EnterUpgradeMode();
    // CanWriteBlocks refuses this controller, so the update fails before any block or restart.
    EXPECT_FALSE(FirmwareManager::CanWriteBlocks(Link().Info()));
    RunUpdate(Image(100, "1.1.1"));
    EXPECT_TRUE(FramesWith(0x83).empty());
    EXPECT_TRUE(FramesWith(0xFF).empty());
    EXPECT_EQ(progress.Reports().back().code, FirmwareManager::kFailed);
}

class FrameSizedBlockTest : public FirmwareStack {
protected:
    FrameSizedBlockTest() : FirmwareStack(WithMaxPayload(0xFFFF)) {}
};

// A maxPayload beyond what one frame carries: the blocks are the largest a frame holds,
// not blocks that can never be built (which failed every file larger than one block).
TEST_F(FrameSizedBlockTest, BlocksAreCutToTheLargestFrameWhenTheControllerTakesMore)
{
    const Bytes image = Image(70000, "4.5.6");
    EnterUpgradeMode();
    RunUpdate(image);
    EXPECT_EQ(progress.Reports().back().code, FirmwareManager::kSucceeded);

    // The block frames as they left the program, put together from its output reports.
    std::vector<size_t> blockPayloads;
    Bytes sent;
    Bytes frame;
    for (const SimReceivedReport& report : controller.ReceivedReports()) {
        // Byte 1 of each output report gives how many frame bytes follow from byte 3; while byte 2
        // is non-zero the frame continues in the next report.
        frame.insert(frame.end(), report.bytes.begin() + 3, report.bytes.begin() + 3 + report.bytes[1]);
        if (report.bytes[2] != 0) continue;
        // Frame byte 6 holds the command; the payload is all but 11 bytes, 9 before it and FF 55
        // after, and the file bytes also drop the block's two CRC bytes, hence end - 4.
        if (frame.size() > 11 && frame[6] == 0x83) {
            blockPayloads.push_back(frame.size() - 11);
            sent.insert(sent.end(), frame.begin() + 9, frame.end() - 4);   // without CRC and FF 55
        }
        frame.clear();
    }
    const size_t perBlock = Frame::kMaxBuildPayload - 2;
    // 70000 bytes make two blocks: the first fills the largest frame payload and the second
    // carries the remaining 70000 - perBlock file bytes plus 2 CRC bytes.
    EXPECT_EQ(blockPayloads, (std::vector<size_t>{Frame::kMaxBuildPayload, 70000 - perBlock + 2}));
    EXPECT_EQ(sent, image);
}

TEST_F(FirmwareStack, OnlyAControllerInItsUpgradeCodeWithRoomForDataTakesBlocks)
{
    Connect();
    // Normal firmware and an unread DeviceInfo are both refused; only the upgrade code with room
    // for data is taken below.
    EXPECT_FALSE(FirmwareManager::CanWriteBlocks(Link().Info()));   // normal firmware
    EXPECT_FALSE(FirmwareManager::CanWriteBlocks(DeviceInfo{}));     // nothing read
    manager.Disconnect();
    EnterUpgradeMode();
    EXPECT_TRUE(FirmwareManager::CanWriteBlocks(Link().Info()));
}

// --- the restart request

TEST_F(FirmwareStack, UpgradeModeRequestRestartsTheControllerAndDropsTheConnection)
{
    Connect();
    controller.ForgetReceived();
    task.RequestUpgradeMode();
    ASSERT_EQ(controller.ReceivedFrames().size(), 1u);
    EXPECT_EQ(controller.ReceivedFrames()[0].command, 0x02);
    // Command 0x02 with payload 00 10 restarts into the upgrade code; the connection drops and the
    // controller disappears while it restarts.
    EXPECT_EQ(controller.ReceivedFrames()[0].payload, (Bytes{0x00, 0x10}));
    EXPECT_EQ(manager.IsConnected(), 0);
    EXPECT_FALSE(controller.Present());
}

TEST_F(FirmwareStack, UpgradeModeRequestNeedsAConnectionAndAnUncancelledTask)
{
    task.RequestUpgradeMode();   // not connected
    EXPECT_TRUE(controller.ReceivedFrames().empty());
    Connect();
    controller.ForgetReceived();
    task.Cancel();
    // A cancelled task sends no request and keeps the connection.
    task.RequestUpgradeMode();
    EXPECT_TRUE(controller.ReceivedFrames().empty());
    EXPECT_EQ(manager.IsConnected(), 1);
}

// --- the task base

class ProbeTask final : public AsyncTask {
public:
    using AsyncTask::AsyncTask;
    // Ends the worker here, while this object's members that Run and OnFinish write are still
    // alive.
    ~ProbeTask() override { EndWorker(); }

    // Filled in by the hooks so the test can check which thread and task state each hook ran
    // under.
    std::thread::id startThread, runThread, finishThread;
    int32_t stateInRun = -1, stateInFinish = -1, finishedWith = -1;

protected:
    void OnStart() override { startThread = std::this_thread::get_id(); }
    int32_t Run() override
    {
        runThread = std::this_thread::get_id();
        stateInRun = GetTaskState();
        FirmwareProgress progress;
        progress.kind = FirmwareProgress::Kind::kPercent;
        progress.percent = 8;
        // One percent report from the worker; the window receives it as kTransferring with value
        // 8.
        SendProgress(progress);
        return 42;
    }
    void OnFinish(int32_t result) override
    {
        finishThread = std::this_thread::get_id();
        stateInFinish = GetTaskState();
        finishedWith = result;
    }
};

TEST(AsyncTask, RunsOnAnAboveNormalWorkerAndEndsInTheWaitedState)
{
    SimUiQueue queue;
    SimTaskThreads threads(queue);
    RecordingProgress progress(queue);
    ProbeTask task(threads);
    // No progress window is set yet, so this report is dropped; only the one from Run is recorded.
    task.SendProgress({});   // no progress window yet: nothing
    task.SetProgressWindow(&progress);
    ASSERT_TRUE(task.Start());
    EXPECT_FALSE(task.Start());   // one worker at a time
    task.WaitWithMessages();

    EXPECT_EQ(threads.Started(), 1);
    EXPECT_EQ(task.startThread, std::this_thread::get_id());
    EXPECT_NE(task.runThread, std::this_thread::get_id());
    // OnFinish runs on the worker after Run, in kTaskFinishing, while OnStart ran on the calling
    // thread.
    EXPECT_EQ(task.finishThread, task.runThread);
    EXPECT_EQ(task.stateInRun, AsyncTask::kTaskRunning);
    EXPECT_EQ(task.stateInFinish, AsyncTask::kTaskFinishing);
    EXPECT_EQ(task.finishedWith, 42);
    EXPECT_EQ(task.GetTaskState(), AsyncTask::kTaskWaited);
    ASSERT_EQ(progress.Reports().size(), 1u);
    EXPECT_EQ(progress.Reports()[0].code, FirmwareManager::kTransferring);
    EXPECT_EQ(progress.Reports()[0].value, 8);
}

}  // namespace
