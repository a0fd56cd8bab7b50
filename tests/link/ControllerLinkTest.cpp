/*
 * Tests ControllerLink against a simulated controller reached through the LinkStack fixture's
 * device manager and HID bus. Most tests connect, read the device information, inject faults or
 * change the controller's state, and then check three things: the frames the controller received,
 * the link's DeviceInfo records, and the simulated clock. The device information must be read
 * first, because every get and the table sizes depend on it. Other tests cover block reads split
 * into pieces, whole-attempt retries, sizes the controller may report, an upgrade through the boot
 * loader, and DeviceInfo parsing on its own.
 */
#include "LinkStack.h"

#include "firmware/Crc16.h"

#include <string>

namespace {

using namespace linktest;

// Uses the fixture's default factory controller. Sizes such as 2 locations and 64-byte payloads
// below come from it.
class CommandTest : public LinkStack {};

TEST_F(CommandTest, ReadsTheDeviceInformationFromTheController)
{
    manager.RefreshNames();
    ASSERT_EQ(manager.Connect(0), 1);
    // Device information is a get of command 0x00 with an empty payload, exchanged as one frame.
    ASSERT_EQ(Link().ReadDeviceInfo(), 1);

    const std::vector<SimReceivedFrame> frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, 0x00);
    EXPECT_EQ(frames[0].access, Frame::kAccessGet);
    EXPECT_TRUE(frames[0].payload.empty());

    const DeviceInfo& info = Link().Info();
    EXPECT_TRUE(info.IsValid());
    EXPECT_FALSE(info.InUpgradeMode());
    EXPECT_FALSE(info.HasSecondBank());
    EXPECT_EQ(info.MaskLength(), 2);
    EXPECT_EQ(info.MaxPayload(), 64);
    EXPECT_EQ(info.EntrySize(), 5);
    EXPECT_EQ(info.EntryCount(), 11);
    EXPECT_EQ(info.ConfigRecordSize(), 13);
    EXPECT_EQ(info.LocationCount(), 2);
    EXPECT_EQ(info.VersionLength(), 8);
    EXPECT_TRUE(info.TablesSupported());
    ASSERT_NE(info.Configuration(1), nullptr);
    // Configuration returns null past LocationCount: with two locations, index 1 exists and index
    // 2 does not.
    EXPECT_EQ(info.Configuration(2), nullptr);
    EXPECT_EQ(info.Configuration(1)->elementMask.size(), 2u);
}

TEST_F(CommandTest, ReadsVersionModeStateAndTablesIntoTheRecords)
{
    SimControllerState state = SimControllerState::Factory();
    // Record layout as the test reads it back: mode 03, timing1 from bytes 2 and 3 (12C0), timing2
    // from bytes 4 and 5 (0014), on flag in byte 6 (80), then red, green, blue and brightness.
    state.locations[0][1].record = {0x03, 0x00, 0x12, 0xC0, 0x00, 0x14, 0x80, 0x11, 0x22, 0x33, 0x7F};
    state.locations[0][1].mask = {0xFF, 0x03};
    controller.SetState(state);
    ConnectAndReadInfo();

    ASSERT_EQ(Link().ReadVersion(), 1);
    EXPECT_EQ(Link().Info().VersionText(), "1.0.3");
    ASSERT_EQ(Link().ReadModeState(), 1);
    EXPECT_EQ(Link().Info().ModeState(), 1);
    ASSERT_EQ(Link().ReadTables(), 1);

    const HandleConfig& record = *Link().Info().Configuration(1);
    EXPECT_EQ(record.mode, 3);
    EXPECT_EQ(record.timing1, 0x12C0);
    EXPECT_EQ(record.timing2, 0x0014);
    EXPECT_TRUE(record.On());
    EXPECT_EQ(record.red, 0x11);
    EXPECT_EQ(record.green, 0x22);
    EXPECT_EQ(record.blue, 0x33);
    EXPECT_EQ(record.brightness, 0x7F);
    EXPECT_EQ(record.elementMask, (Bytes{0xFF, 0x03}));
    // Elements 0 to 9 belong to location 1, element 10 to none.
    EXPECT_EQ(Link().Info().Entry(0)[4], 1);
    EXPECT_EQ(Link().Info().Entry(10)[4], 0xFF);

    std::vector<uint8_t> commands;
    for (const SimReceivedFrame& frame : Frames()) commands.push_back(frame.command);
    // ReadTables asks for the entry table (0x02) before the record table (0x03), after the version
    // (0x01) and mode state (0x06).
    EXPECT_EQ(commands, (std::vector<uint8_t>{0x01, 0x06, 0x02, 0x03}));
    // Every destination started zeroed, so every block request carried 00.
    for (const SimReceivedFrame& frame : Frames()) EXPECT_EQ(frame.payload, Bytes{0x00});
}

TEST_F(CommandTest, ReadsBothBanksWhenTheControllerHasTwo)
{
    SimControllerState state = SimControllerState::Factory();
    // Normalise sizes the second bank's tables to fit the flag. Byte 7 of bank 1's record 0 is its
    // red, read back through Configuration(0, 1).
    state.flags = SimControllerState::kSecondBankFlag;
    state.Normalise();
    state.locations[1][0].record[7] = 0x44;
    controller.SetState(state);
    ConnectAndReadInfo();

    ASSERT_EQ(Link().ReadTables(), 1);
    ASSERT_NE(Link().Info().Configuration(0, 1), nullptr);
    EXPECT_EQ(Link().Info().Configuration(0, 1)->red, 0x44);
    std::vector<uint8_t> commands;
    for (const SimReceivedFrame& frame : Frames()) commands.push_back(frame.command);
    // Both entry tables (0x02, 0x04) are read before both record tables (0x03, 0x05).
    EXPECT_EQ(commands, (std::vector<uint8_t>{0x02, 0x04, 0x03, 0x05}));
}

TEST_F(CommandTest, BlockReadSendsTheRequestOncePerPiece)
{
    SimControllerState state = SimControllerState::Factory();
    state.maxPayload = 256;
    state.versionLength = 600;
    // 600 bytes in pieces of at most 256 give 256, 256 and 88, so three requests.
    state.version = std::string(600, 'v');
    controller.SetState(state);
    ConnectAndReadInfo();

    ASSERT_EQ(Link().ReadVersion(), 1);
    const std::vector<SimReceivedFrame> frames = Frames();
    ASSERT_EQ(frames.size(), 3u);
    for (const SimReceivedFrame& frame : frames) {
        EXPECT_EQ(frame.command, 0x01);
        EXPECT_EQ(frame.payload.size(), 1u);
    }
    EXPECT_EQ(Link().Info().VersionBytes(), Bytes(600, 'v'));
    // The reads asked for each piece plus the frame around it.
    std::vector<size_t> readLengths;
    for (const SimRequestWindow::Done& done : window.Completed()) {
        if (done.direction == Message::kRead) readLengths.push_back(done.bytes.size());
    }
    // Each read is the piece plus 11 bytes of frame: 256 + 11 = 267 and 88 + 11 = 99.
    EXPECT_EQ(readLengths, (std::vector<size_t>{267, 267, 99}));
}

TEST_F(CommandTest, GetIsRetriedUpToFiveWholeAttempts)
{
    ConnectAndReadInfo();
    // Four lost replies use up four attempts and the fifth succeeds. Five garbled replies fail,
    // and ModeState stays at its unread -1.
    controller.InjectReplyFault(SimReplyFault::kNoReply, 4, 0x06);
    EXPECT_EQ(Link().ReadModeState(), 1);
    EXPECT_EQ(Frames().size(), 5u);

    controller.ForgetReceived();
    controller.InjectReplyFault(SimReplyFault::kGarbage, 5, 0x06);
    EXPECT_EQ(Link().ReadModeState(), 0);
    EXPECT_EQ(Link().Info().ModeState(), -1);
    EXPECT_EQ(Frames().size(), 5u);
}

TEST_F(CommandTest, FailedPieceRestartsTheWholeBlock)
{
    SimControllerState state = SimControllerState::Factory();
    state.versionLength = 150;
    // Pieces of 64, 64 and 22 bytes. The first attempt stops after the lost second piece (2
    // frames), and the second attempt takes all three (3 frames), for 5 in all.
    state.version = std::string(64, 'a') + std::string(64, 'b') + std::string(22, 'c');
    controller.SetState(state);
    ConnectAndReadInfo();

    // The second piece of the first attempt is lost; the controller starts the block
    // over once the link has waited out its read time-out.
    controller.InjectReplyFault(SimReplyFault::kNoReply, 1, 0x01, 0, 1);
    ASSERT_EQ(Link().ReadVersion(), 1);
    EXPECT_EQ(Frames().size(), 5u);
    EXPECT_EQ(Link().Info().VersionText(), state.version);
}

TEST_F(CommandTest, DeviceInformationIsRetriedAndKeptUntilReset)
{
    manager.RefreshNames();
    ASSERT_EQ(manager.Connect(0), 1);
    controller.InjectReplyFault(SimReplyFault::kTruncated, 2, 0x00);
    // Two truncated replies and one arriving after the read time-out fail three attempts, so the
    // fourth frame succeeds.
    controller.InjectReplyFault(SimReplyFault::kLate, 1, 0x00, 1500);
    ASSERT_EQ(Link().ReadDeviceInfo(), 1);
    EXPECT_EQ(Frames().size(), 4u);

    // A second read without a reset exchanges frames but keeps the first information.
    SimControllerState state = SimControllerState::Factory();
    state.maxPayload = 32;
    controller.SetState(state);
    controller.ForgetReceived();
    ASSERT_EQ(Link().ReadDeviceInfo(), 1);
    EXPECT_EQ(Frames().size(), 1u);
    // Without Reset, the first MaxPayload of 64 is kept although the controller now reports 32.
    // After Reset the new value is taken.
    EXPECT_EQ(Link().Info().MaxPayload(), 64);
    Link().Info().Reset();
    ASSERT_EQ(Link().ReadDeviceInfo(), 1);
    EXPECT_EQ(Link().Info().MaxPayload(), 32);
}

TEST_F(CommandTest, DeviceInformationFailsAfterFiveAttemptsAndWithoutTransport)
{
    // The link has no transport yet, so the read fails before any frame is written.
    EXPECT_EQ(Link().ReadDeviceInfo(), 0);   // not connected: nothing sent
    EXPECT_TRUE(Frames().empty());

    manager.RefreshNames();
    ASSERT_EQ(manager.Connect(0), 1);
    controller.InjectReplyFault(SimReplyFault::kNoReply, 5, 0x00);
    EXPECT_EQ(Link().ReadDeviceInfo(), 0);
    EXPECT_EQ(Frames().size(), 5u);
    EXPECT_FALSE(Link().Info().IsValid());
    EXPECT_EQ(clock.NowMs(), 5u * (1000 + 1));   // five read time-outs, each after one report out
}

TEST_F(CommandTest, GetsOnInvalidDeviceInformationExchangeNothing)
{
    manager.RefreshNames();
    ASSERT_EQ(manager.Connect(0), 1);
    EXPECT_EQ(Link().ReadVersion(), 0);
    EXPECT_EQ(Link().ReadModeState(), 0);
    EXPECT_EQ(Link().ReadTables(), 0);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(CommandTest, ReplyToAnotherCommandIsStillTakenWhenWellFormed)
{
    ConnectAndReadInfo();
    // The reply carries another command, but it is well formed, so the first attempt is taken and
    // no retry is sent.
    controller.InjectReplyFault(SimReplyFault::kOtherCommand, 1, 0x06);
    EXPECT_EQ(Link().ReadModeState(), 1);
    EXPECT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Link().Info().ModeState(), 1);
}

TEST_F(CommandTest, TransferCopiesTheReplyAndNothingBeyondIt)
{
    ConnectAndReadInfo();
    const uint8_t zero = 0;
    Frame modeState;
    modeState.Build(0x06, &zero, 1, Frame::kAccessGet);
    Bytes destination(8, 0xEE);
    // The mode-state reply is one byte, so only destination[0] changes, although 4 bytes were
    // allowed.
    EXPECT_EQ(Link().Transfer(modeState, destination.data(), 4), 1);
    EXPECT_EQ(destination, (Bytes{0x01, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));

    // An 18-byte reply cannot arrive in a read sized for 4: no frame, nothing copied.
    Frame info;
    info.Build(0x00, nullptr, 0, Frame::kAccessGet);
    Bytes untouched(8, 0xEE);
    // The device-information reply needs 18 bytes, more than the 4 allowed, so Transfer fails and
    // the destination is left as it was.
    EXPECT_EQ(Link().Transfer(info, untouched.data(), 4), 0);
    EXPECT_EQ(untouched, Bytes(8, 0xEE));
}

TEST_F(CommandTest, ReadRawSucceedsEvenWhenNothingArrives)
{
    ConnectAndReadInfo();
    const uint64_t before = clock.NowMs();
    uint8_t byte = 0;
    // ReadRaw still returns 1 after waiting out the whole 1000 ms with nothing received.
    EXPECT_EQ(Link().ReadRaw(&byte, 1), 1);
    EXPECT_EQ(clock.NowMs() - before, 1000u);
}

// --- set commands, checked on the frames the controller received

TEST_F(CommandTest, SetCommandsSendTheExampleFramesAndUpdateBothSides)
{
    // The first SetOnOff(1, false) is frames[0] and is not checked. frames[1] is the switch back
    // on, 81 00 01.
    ConnectAndReadInfo();
    const uint8_t defaultMask[] = {0x00, 0x04};
    ASSERT_EQ(Link().SetOnOff(1, false), 1);
    ASSERT_EQ(Link().SetOnOff(1, true), 1);
    ASSERT_EQ(Link().SetColor(0, 0, 0, 255, true), 1);
    ASSERT_EQ(Link().SetElementMask(0, defaultMask, 2, true, true), 1);
    ASSERT_EQ(Link().SetEffect(0, 0x3F, 0, 48000, 0, 0, 255, false, false), 1);

    const std::vector<SimReceivedFrame> frames = Frames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[1].command, 0x03);
    EXPECT_EQ(frames[1].payload, (Bytes{0x81, 0x00, 0x01}));
    EXPECT_EQ(frames[2].command, 0x04);
    EXPECT_EQ(frames[2].payload, (Bytes{0x80, 0x00, 0x00, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(frames[3].command, 0x06);
    EXPECT_EQ(frames[3].payload, (Bytes{0x42, 0x00, 0x00, 0x04}));
    for (const SimReceivedFrame& frame : frames) EXPECT_EQ(frame.access, Frame::kAccessSet);

    // The effect went out as exactly this frame, in one report.
    const std::vector<SimReceivedReport> reports = controller.ReceivedReports();
    const Bytes effect{0xFF, 0xAA, 0x00, 0x02, 0x00, 0x00, 0x08, 0x00, 0x0B, 0x00, 0x3F,
                       0x00, 0xBB, 0x80, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x55};
    ASSERT_EQ(reports.size(), 5u);
    // The 22-byte effect frame sits at bytes 3 to 24 of the fifth report.
    EXPECT_EQ(Bytes(reports[4].bytes.begin() + 3, reports[4].bytes.begin() + 25), effect);

    const HandleConfig& zero = *Link().Info().Configuration(0);
    EXPECT_EQ(zero.blue, 255);
    EXPECT_EQ(zero.elementMask, (Bytes{0x00, 0x04}));
    EXPECT_EQ(zero.timing1, 48000);
    EXPECT_EQ(zero.brightness, 255);
    EXPECT_TRUE(Link().Info().Configuration(1)->On());

    // The same values must be in the simulated controller's location, not just in the link's copy.
    EXPECT_EQ(controller.Location(0).Blue(), 255);
    EXPECT_EQ(controller.Location(0).mask, (Bytes{0x00, 0x04}));
    EXPECT_EQ(controller.Location(0).Timing1(), 48000);
    EXPECT_TRUE(controller.Location(1).On());
}

TEST_F(CommandTest, EffectSendsOnlyTheSelectedFields)
{
    ConnectAndReadInfo();
    // The second argument decides which fields follow in the payload. With 0x08 only brightness
    // 0x40 goes out and is stored, and mode 9 is neither sent nor stored.
    ASSERT_EQ(Link().SetEffect(1, 0x08, 9, 1, 2, 3, 0x40, true, true), 1);
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0].payload, (Bytes{0x01, 0x08, 0x40}));
    const HandleConfig& record = *Link().Info().Configuration(1);
    EXPECT_EQ(record.brightness, 0x40);
    EXPECT_EQ(record.mode, 0);
    EXPECT_EQ(record.flags & 0x60, 0);

    ASSERT_EQ(Link().SetEffect(1, 0x31, 2, 0, 0, 0, 0, true, true), 1);
    // With 0x31, mode 2 and both flags go out, and the record gets mode 2 and bits 0x60 set.
    EXPECT_EQ(Frames()[1].payload, (Bytes{0x01, 0x31, 0x02, 0x01, 0x01}));
    EXPECT_EQ(record.mode, 2);
    EXPECT_EQ(record.flags & 0x60, 0x60);
}

TEST_F(CommandTest, ColourWithoutUpdateLeavesTheStoredColour)
{
    ConnectAndReadInfo();
    // With update false the frame is sent and the controller changes, but the link's stored red
    // stays 0.
    ASSERT_EQ(Link().SetColor(0, 10, 20, 30, false), 1);
    EXPECT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Link().Info().Configuration(0)->red, 0);
    EXPECT_EQ(controller.Location(0).Red(), 10);
}

TEST_F(CommandTest, MaskBitBeyondTheMaskIsSentButChangesNothingHere)
{
    ConnectAndReadInfo();
    const uint8_t bit16[] = {0x00, 0x10};
    // The frame goes out as given, but the stored two-byte mask stays zero.
    ASSERT_EQ(Link().SetElementMask(0, bit16, 2, true, false), 1);
    EXPECT_EQ(Frames()[0].payload, (Bytes{0x02, 0x00, 0x00, 0x10}));
    EXPECT_EQ(Link().Info().Configuration(0)->elementMask, (Bytes{0x00, 0x00}));

    const uint8_t bit9[] = {0x00, 0x09};
    // bit9 sets one bit in the stored mask, and the call with false clears it again.
    ASSERT_EQ(Link().SetElementMask(0, bit9, 2, true, false), 1);
    EXPECT_EQ(Link().Info().Configuration(0)->elementMask, (Bytes{0x00, 0x02}));
    ASSERT_EQ(Link().SetElementMask(0, bit9, 2, false, false), 1);
    EXPECT_EQ(Link().Info().Configuration(0)->elementMask, (Bytes{0x00, 0x00}));
}

TEST_F(CommandTest, LocationBeyondTheRecordsIsSentButUpdatesNothing)
{
    ConnectAndReadInfo();
    const std::vector<HandleConfig> before = Link().Info().Configurations(0);
    // Location 0x0100 goes out as 01 00 after the 80. Neither it nor location 5 has a record among
    // the two, so nothing is stored.
    ASSERT_EQ(Link().SetOnOff(0x0100, false), 1);
    ASSERT_EQ(Link().SetColor(5, 1, 2, 3, true), 1);
    EXPECT_EQ(Frames()[0].payload, (Bytes{0x80, 0x01, 0x00}));
    EXPECT_EQ(Link().Info().Configurations(0), before);
}

TEST_F(CommandTest, FailedSetLeavesTheRecordsAndReportsFailure)
{
    ConnectAndReadInfo();
    ASSERT_EQ(Link().ReadTables(), 1);
    // After removal every set fails, and the local records keep what ReadTables gave: location 0
    // on, red 0 and ModeState -1.
    controller.Remove();
    EXPECT_EQ(Link().SetOnOff(0, false), 0);
    EXPECT_EQ(Link().SetColor(0, 1, 2, 3, true), 0);
    EXPECT_EQ(Link().SetModeLock(1, 0), 0);
    EXPECT_TRUE(Link().Info().Configuration(0)->On());
    EXPECT_EQ(Link().Info().Configuration(0)->red, 0);
    EXPECT_EQ(Link().Info().ModeState(), -1);
}

TEST_F(CommandTest, ModeLockAndRestart)
{
    ConnectAndReadInfo();
    // After a successful lock the link stores mode state 0, and the controller holds a lock of 1.
    ASSERT_EQ(Link().SetModeLock(1, 0), 1);
    EXPECT_EQ(Link().Info().ModeState(), 0);
    EXPECT_EQ(controller.State().modeLock, 1);

    // Restart is command 0xFF with payload 10, and the controller then leaves the bus.
    ASSERT_EQ(Link().Restart(), 1);
    EXPECT_EQ(Frames().back().command, 0xFF);
    EXPECT_EQ(Frames().back().payload, Bytes{0x10});
    EXPECT_FALSE(controller.Present());
}

// --- what a controller may report, and what the link must not trust

class ReportedInfoTest : public LinkStack {
protected:
    // Gives each fixture below a controller reporting its own sizes.
    explicit ReportedInfoTest(SimControllerState state) : LinkStack(std::move(state)) {}
};

SimControllerState Reporting(uint16_t entrySize, uint16_t configRecordSize, uint16_t maxPayload = 64)
{
    SimControllerState state = SimControllerState::Factory();
    state.entrySize = entrySize;
    state.configRecordSize = configRecordSize;
    state.maxPayload = maxPayload;
    return state;
}

class LargeEntryTest : public ReportedInfoTest {
protected:
    // An entry size of 6, against the factory 5, turns tables off while the device information
    // stays valid.
    LargeEntryTest() : ReportedInfoTest(Reporting(6, 13)) {}
};

TEST_F(LargeEntryTest, TablesAreRefusedRatherThanOverrun)
{
    ConnectAndReadInfo();
    EXPECT_TRUE(Link().Info().IsValid());
    EXPECT_FALSE(Link().Info().TablesSupported());
    EXPECT_EQ(Link().ReadTables(), 0);
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(Link().ReadVersion(), 1);   // the rest of the link still works
}

class ShortRecordTest : public ReportedInfoTest {
protected:
    // A record size of 12, against the factory 13, turns tables off in the same way.
    ShortRecordTest() : ReportedInfoTest(Reporting(5, 12)) {}
};

TEST_F(ShortRecordTest, TablesAreRefusedRatherThanOverrun)
{
    ConnectAndReadInfo();
    EXPECT_FALSE(Link().Info().TablesSupported());
    EXPECT_EQ(Link().ReadTables(), 0);
    EXPECT_TRUE(Frames().empty());
}

class ZeroPayloadTest : public ReportedInfoTest {
protected:
    // A maximum payload of 0 would give pieces of no bytes, so every block read must fail before
    // sending.
    ZeroPayloadTest() : ReportedInfoTest(Reporting(5, 13, 0)) {}
};

TEST_F(ZeroPayloadTest, BlockReadFailsInsteadOfLoopingForever)
{
    ConnectAndReadInfo();
    EXPECT_EQ(Link().ReadVersion(), 0);
    EXPECT_EQ(Link().ReadTables(), 0);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(CommandTest, UpgradeModeInformationTakesNoTableSizes)
{
    manager.RefreshNames();
    ASSERT_EQ(manager.Connect(0), 1);
    ASSERT_EQ(Link().ReadDeviceInfo(), 1);
    // This raw set leaves the controller in its upgrade mode, which the reconnect below checks
    // after moving the clock on.
    ASSERT_EQ(Link().Send(0x02, Bytes{0x00, 0x10}.data(), 2), 1);
    manager.Disconnect();
    clock.Advance(2000);
    manager.RefreshNames();
    ASSERT_EQ(manager.Connect(0), 1);
    Link().Info().Reset();
    ASSERT_EQ(Link().ReadDeviceInfo(), 1);

    const DeviceInfo& info = Link().Info();
    EXPECT_TRUE(info.InUpgradeMode());
    // In upgrade mode only the flags and MaxPayload are taken, and every table size reads as 0.
    EXPECT_EQ(info.Flags(), 0x8000);
    EXPECT_EQ(info.MaskLength(), 0);
    EXPECT_EQ(info.EntrySize(), 0);
    EXPECT_EQ(info.EntryCount(), 0);
    EXPECT_EQ(info.ConfigRecordSize(), 0);
    EXPECT_EQ(info.LocationCount(), 0);
    EXPECT_EQ(info.MaxPayload(), 64);
    EXPECT_TRUE(info.Entries(0).empty());
    EXPECT_EQ(info.Configuration(0), nullptr);
    EXPECT_EQ(info.VersionBytes().size(), 8u);   // the version buffer is still there
}

TEST_F(CommandTest, FirmwareImageGoesThroughInCrcCheckedBlocks)
{
    ConnectAndReadInfo();
    ASSERT_EQ(Link().Send(0x02, Bytes{0x00, 0x10}.data(), 2), 1);
    manager.Disconnect();
    clock.Advance(2000);
    manager.RefreshNames();
    ASSERT_EQ(manager.Connect(0), 1);
    Link().Info().Reset();
    ASSERT_EQ(Link().ReadDeviceInfo(), 1);
    ASSERT_TRUE(Link().Info().InUpgradeMode());

    const std::string text = std::string(150, '#') + SimLightingController::kImageVersionTag + "1.1.0\n";
    const Bytes image(text.begin(), text.end());
    // Each block carries MaxPayload - 2 = 62 image bytes, so that the two CRC bytes appended high
    // byte first make 64.
    const size_t perBlock = Link().Info().MaxPayload() - 2u;
    // The order is 0x82 with its one-byte reply read raw, then the 0x83 blocks, then 0x84, then
    // Restart. After that the written image must equal the one sent.
    ASSERT_EQ(Link().Send(0x82, Bytes{0x10}.data(), 1), 1);
    uint8_t ack = 0;
    EXPECT_EQ(Link().ReadRaw(&ack, 1), 1);
    for (size_t at = 0; at < image.size(); at += perBlock) {
        Bytes block(image.begin() + static_cast<std::ptrdiff_t>(at),
                    image.begin() + static_cast<std::ptrdiff_t>(std::min(at + perBlock, image.size())));
        const uint16_t crc = Crc16Arc(block.data(), block.size());
        block.push_back(static_cast<uint8_t>(crc >> 8));
        block.push_back(static_cast<uint8_t>(crc & 0xFF));
        ASSERT_EQ(Link().Send(0x83, block.data(), static_cast<uint16_t>(block.size())), 1);
    }
    ASSERT_EQ(Link().Send(0x84, Bytes{0x10}.data(), 1), 1);
    ASSERT_EQ(Link().Restart(), 1);
    EXPECT_FALSE(controller.UpgradeFailed());
    EXPECT_EQ(controller.WrittenImage(), image);

    manager.Disconnect();
    clock.Advance(300);
    manager.RefreshNames();
    ASSERT_EQ(manager.Connect(0), 1);
    Link().Info().Reset();
    ASSERT_EQ(Link().ReadDeviceInfo(), 1);
    ASSERT_EQ(Link().ReadVersion(), 1);
    // After the restart the version read back is the one after the image's version tag.
    EXPECT_EQ(Link().Info().VersionText(), "1.1.0");
}

// --- DeviceInfo alone

TEST(DeviceInfoParse, ShortRecordIsRefused)
{
    DeviceInfo info;
    // One byte short of the 18-byte record, so it is refused, as is a null pointer with a full
    // length.
    const uint8_t bytes[17] = {0x00, 0x00, 0x00, 0x02, 0x00, 0x40};
    info.ParseInfo(bytes, sizeof bytes);
    EXPECT_FALSE(info.IsValid());
    info.ParseInfo(nullptr, 18);
    EXPECT_FALSE(info.IsValid());
}

TEST(DeviceInfoParse, AbsurdSizesAllocateNothing)
{
    DeviceInfo info;
    // Several 16-bit sizes are FFFF. The record still parses as valid, but the tables are refused,
    // so no entries or records are allocated.
    const uint8_t bytes[18] = {0x00, 0x02, 0xFF, 0xFF, 0x00, 0x40, 0x00, 0x00, 0x00, 0x05,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x08};
    info.ParseInfo(bytes, sizeof bytes);
    EXPECT_TRUE(info.IsValid());
    EXPECT_FALSE(info.TablesSupported());
    EXPECT_TRUE(info.Entries(0).empty());
    EXPECT_EQ(info.Configuration(0), nullptr);
}

TEST(DeviceInfoParse, ModeTablesAndVersionText)
{
    DeviceInfo info;
    // Modes has 13 entries, coded 0 to 12. Modes2 has 4 entries, which share names with the first
    // ones in Modes.
    ASSERT_EQ(info.Modes().size(), 13u);
    ASSERT_EQ(info.Modes2().size(), 4u);
    EXPECT_EQ(info.Modes()[12].code, 12);
    EXPECT_EQ(info.Modes2()[3].name, info.Modes()[3].name);

    const uint8_t bytes[18] = {0, 0, 0, 2, 0, 64, 0, 0, 0, 5, 0, 1, 0, 13, 0, 1, 0, 4};
    info.ParseInfo(bytes, sizeof bytes);
    // VersionText stops at the version length when no NUL falls within it, and at the first NUL
    // when one does: "9.87", then "9.".
    const char full[] = "9.87";   // no NUL within the length
    std::copy(full, full + 4, info.Version());
    EXPECT_EQ(info.VersionText(), "9.87");
    info.Version()[2] = 0;
    EXPECT_EQ(info.VersionText(), "9.");
}

}  // namespace
