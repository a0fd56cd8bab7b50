/*
 * Exercises the simulated lighting controller through the report-level harness. Requests are cut
 * into output reports and reassembled into frames, and the answers are read back as input reports
 * by TakeReply after a short clock advance. The tests cover reassembly, block reads that continue
 * across requests, and Set commands that edit location records, masks and entries. They also cover
 * removal, injected reply faults and snapshot round trips. Every test shares one SimClock, so time
 * moves only when a test or the harness advances it.
 */
#include "SimControllerHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace simtest;

// Members are built in declaration order: the clock before the controller that reads it, and the
// controller before the host that opens an input queue on it.
class SimControllerTest : public ::testing::Test {
protected:
    SimClock clock;
    SimLightingController controller{clock};
    Host host{controller};
};

TEST_F(SimControllerTest, ReassemblesAFrameSentInSeveralReportsAndStampsItsArrival)
{
    // Advanced before sending, so the received frame's timeMs shows the clock at its arrival,
    // 1234.
    clock.Advance(1234);
    const Bytes request = FrameBytes(0x00, {}, Frame::kAccessGet);
    SendBytes(controller, request, 4);   // 4 + 4 + 3 bytes

    ASSERT_EQ(controller.ReceivedReports().size(), 3u);
    const std::vector<SimReceivedFrame> frames = controller.ReceivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].timeMs, 1234u);
    EXPECT_EQ(frames[0].command, 0x00);
    EXPECT_EQ(frames[0].access, Frame::kAccessGet);

    Bytes info;
    // TakeReply advances the clock ten milliseconds before reading, so the reply is due by then.
    ASSERT_TRUE(TakeReply(host, info));
    EXPECT_EQ(info, (Bytes{0x00, 0x00, 0x00, 0x02, 0x00, 0x40, 0x00, 0x00, 0x00, 0x05,
                           0x00, 0x0B, 0x00, 0x0D, 0x00, 0x02, 0x00, 0x08}));
}

TEST_F(SimControllerTest, ReassemblesAFrameLongerThanOneReport)
{
    SimControllerState state = SimControllerState::Factory();
    state.maskLength = 70;
    state.Normalise();
    controller.SetState(state);
    Bytes payload{0x42, 0x01};
    payload.resize(72, 0xFF);   // a whole mask of 70 bytes: 83 frame bytes in two reports
    // SendBytes puts at most 61 data bytes in each report, so this 83-byte frame goes out as 61 +
    // 22.
    Set(controller, 0x06, payload);

    ASSERT_EQ(controller.ReceivedReports().size(), 2u);
    EXPECT_EQ(controller.Location(1).mask, Bytes(70, 0xFF));
}

TEST_F(SimControllerTest, IgnoresReportsWithAnotherIdAndNoise)
{
    Bytes foreign(64, 0);
    // 0x3F is the report ID that SendBytes uses, so this report carries a different one.
    foreign[0] = 0x01;
    controller.ReceiveOutputReport(foreign.data(), foreign.size());
    // Three bytes that form no frame: nothing is recorded and no reply is queued.
    SendBytes(controller, Bytes{0x12, 0x34, 0x56});
    EXPECT_TRUE(controller.ReceivedFrames().empty());
    EXPECT_FALSE(controller.PeekInputReport(host.Queue()).has_value());

    // Shows that the noise left no partial frame behind to swallow the next request.
    Get(controller, 0x06);   // still understands the next real frame
    Bytes mode;
    ASSERT_TRUE(TakeReply(host, mode));
    EXPECT_EQ(mode, Bytes{0x01});
}

TEST_F(SimControllerTest, AnswersEachRepetitionOfABlockReadWithTheNextPiece)
{
    SimControllerState state = SimControllerState::Factory();
    state.versionLength = 150;
    state.version = std::string(150, 'v');
    controller.SetState(state);

    std::vector<size_t> pieces;
    // Each request returns the next piece of at most 64 bytes, 150 = 64 + 64 + 22, and the request
    // after the last piece begins again at the start.
    for (int i = 0; i < 4; ++i) {
        Get(controller, 0x01, {0x00});
        Bytes piece;
        ASSERT_TRUE(TakeReply(host, piece));
        pieces.push_back(piece.size());
    }
    EXPECT_EQ(pieces, (std::vector<size_t>{64, 64, 22, 64}));   // the fourth request starts over

    // A block read abandoned for longer than the controller waits starts over too.
    clock.Advance(1000);
    Get(controller, 0x01, {0x00});
    Bytes piece;
    ASSERT_TRUE(TakeReply(host, piece));
    EXPECT_EQ(piece.size(), 64u);
}

TEST_F(SimControllerTest, VersionOfLengthZeroIsAnEmptyBlock)
{
    SimControllerState state = SimControllerState::Factory();
    state.versionLength = 0;
    state.version.clear();
    SimLightingController saved(clock, state);
    // Going through SaveSnapshot and LoadSnapshot checks that a zero-length version also survives
    // the snapshot format.
    ASSERT_TRUE(controller.LoadSnapshot(saved.SaveSnapshot()));   // as the demo and lumivar load it
    Get(controller, 0x01, {0x00});
    // Pre-filled so that an empty result shows TakeReply replaced the payload rather than leaving
    // it as it was.
    Bytes version{0x55};
    ASSERT_TRUE(TakeReply(host, version));
    EXPECT_TRUE(version.empty());
}

TEST_F(SimControllerTest, ReadsTablesOfBothBanksWithTheReportedSizes)
{
    SimControllerState state = SimControllerState::Factory();
    state.flags = SimControllerState::kSecondBankFlag;
    state.Normalise();
    // A byte planted in the table, expected again at offset 7 of the records reply.
    state.locations[1][0].record[7] = 0x77;
    controller.SetState(state);

    Bytes entries;
    Get(controller, 0x02, {0x00});
    ASSERT_TRUE(TakeReply(host, entries));
    // 55 bytes is 11 elements of 5 bytes each, the layout the entries test further down indexes.
    ASSERT_EQ(entries.size(), 55u);
    EXPECT_EQ((Bytes{entries.begin() + 50, entries.end()}), (Bytes{0x00, 0x0A, 0x01, 0x00, 0xFF}));

    Bytes records;
    Get(controller, 0x05, {0x00});
    ASSERT_TRUE(TakeReply(host, records));
    ASSERT_EQ(records.size(), 26u);
    EXPECT_EQ(records[7], 0x77);
}

TEST_F(SimControllerTest, AcceptsSetRequestsWithoutAReply)
{
    Set(controller, 0x03, {0x81, 0x00, 0x01});
    // A Set queues no reply, so nothing waits in the host's queue.
    EXPECT_FALSE(controller.PeekInputReport(host.Queue()).has_value());
}

struct SetCase {
    const char* name;
    uint8_t command;
    Bytes payload;
    size_t location;
    Bytes expectedRecord;   // the eleven record bytes afterwards
    Bytes expectedMask;
};

// Factory record: static, timing 48000, on, blue, full brightness.
const Bytes kFactory{0x00, 0x00, 0xBB, 0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF};

// Takes the record by value, so kFactory itself is never changed.
Bytes With(Bytes record, size_t at, uint8_t value)
{
    record[at] = value;
    return record;
}

class SimControllerSetTest : public SimControllerTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SimControllerSetTest, AppliesThePayloadToItsRecord)
{
    const SetCase& c = GetParam();
    Set(controller, c.command, c.payload);
    const SimLocationRecord location = controller.Location(c.location);
    EXPECT_EQ(Bytes(location.record.begin(), location.record.end()), c.expectedRecord);
    EXPECT_EQ(location.mask, c.expectedMask);
    // Only locations 0 and 1 are used here, so 1 - c.location names the other one, which must keep
    // the factory record.
    const SimLocationRecord other = controller.Location(1 - c.location);
    EXPECT_EQ(Bytes(other.record.begin(), other.record.end()), kFactory);
}

// The lambda turns each case's name into the test name, for example
// Commands/SimControllerSetTest.AppliesThePayloadToItsRecord/OffLocation1.
INSTANTIATE_TEST_SUITE_P(
    Commands, SimControllerSetTest,
    ::testing::Values(
        SetCase{"OffLocation1", 0x03, {0x80, 0x00, 0x01}, 1, With(kFactory, 6, 0x00), {0, 0}},
        SetCase{"ColourLocation0", 0x04, {0x80, 0x12, 0x34, 0x56, 0x00, 0x00}, 0,
                {0x00, 0x00, 0xBB, 0x80, 0x00, 0x00, 0x80, 0x12, 0x34, 0x56, 0xFF}, {0, 0}},
        SetCase{"WholeMask", 0x06, {0x42, 0x00, 0x00, 0x04}, 0, kFactory, {0x00, 0x04}},
        SetCase{"OneMaskBit", 0x06, {0x02, 0x01, 0x00, 0x09}, 1, kFactory, {0x00, 0x02}},
        SetCase{"MaskBitBeyondTheMask", 0x06, {0x02, 0x01, 0x00, 0x10}, 1, kFactory, {0, 0}},
        SetCase{"FullEffect", 0x08, {0x01, 0x3F, 0x04, 0x12, 0x34, 0x56, 0x78, 0x09, 0x7F, 0x01, 0x01}, 1,
                {0x04, 0x09, 0x12, 0x34, 0x56, 0x78, 0xE0, 0x00, 0x00, 0xFF, 0x7F}, {0, 0}},
        SetCase{"BrightnessOnly", 0x08, {0x00, 0x08, 0x1F}, 0, With(kFactory, 10, 0x1F), {0, 0}},
        SetCase{"ShortEffectChangesNothing", 0x08, {0x00, 0x03, 0x01, 0x12}, 0, kFactory, {0, 0}},
        SetCase{"ShortColourChangesNothing", 0x04, {0x80, 0x12, 0x34}, 0, kFactory, {0, 0}},
        SetCase{"LocationBeyondTheRecords", 0x03, {0x80, 0x01, 0x00}, 0, kFactory, {0, 0}}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

TEST_F(SimControllerTest, EntriesNameTheLocationOwningEachElement)
{
    EXPECT_EQ(controller.State().entries[0][4], 0xFF);   // factory-fresh: nothing assigned
    // Location 0 takes the whole mask first. Location 1's mask then takes elements 0 to 9, leaving
    // element 10 with location 0, as the loop expects.
    Set(controller, 0x06, {0x42, 0x00, 0x00, 0x04});
    Set(controller, 0x06, {0x42, 0x01, 0xFF, 0x03});
    const SimControllerState state = controller.State();
    for (size_t element = 0; element < 11; ++element) {
        // The fifth byte of each 5-byte entry holds the owning location.
        EXPECT_EQ(state.entries[0][element * 5 + 4], element == 10 ? 0 : 1) << element;
    }
    Set(controller, 0x06, {0x40, 0x01, 0x01, 0x00});   // clear element 0 from location 1
    EXPECT_EQ(controller.State().entries[0][4], 0xFF);
}

TEST_F(SimControllerTest, ModeLockSetsTheReportedModeState)
{
    // After the mode lock is set, the mode reply reads 0x00 instead of the 0x01 a fresh controller
    // gives.
    Set(controller, 0x0B, {0x01, 0x00});
    Get(controller, 0x06, {0x00});
    Bytes mode;
    ASSERT_TRUE(TakeReply(host, mode));
    EXPECT_EQ(mode, Bytes{0x00});
    EXPECT_EQ(controller.State().modeLock, 1);
}

TEST_F(SimControllerTest, RemovedControllerHearsNothingUntilItReturns)
{
    const uint64_t epoch = controller.Epoch();
    controller.Remove();
    EXPECT_FALSE(controller.Present());
    // Removal must change the epoch as well as clearing Present.
    EXPECT_NE(controller.Epoch(), epoch);
    Get(controller, 0x00);
    // A request sent while the controller is removed is not recorded at all.
    EXPECT_TRUE(controller.ReceivedFrames().empty());
    controller.Return();
    EXPECT_TRUE(controller.Present());
    Get(controller, 0x00);
    Bytes info;
    EXPECT_TRUE(TakeReply(host, info));
}

// --- faults

struct FaultCase {
    const char* name;
    SimReplyFault fault;
    // Whether TakeReply still finds a frame in the spoiled reply.
    bool parses;
    // The command that frame carries; checked only when parses is true.
    uint8_t replyCommand;
};

class SimControllerFaultTest : public SimControllerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimControllerFaultTest, SpoilsTheNextReplyOnly)
{
    const FaultCase& c = GetParam();
    // Spoils one reply to command 0x00; the second request below must then get the normal 18-byte
    // reply.
    controller.InjectReplyFault(c.fault, 1, 0x00);
    Get(controller, 0x00);
    Bytes payload;
    uint8_t command = 0;
    EXPECT_EQ(TakeReply(host, payload, &command), c.parses);
    if (c.parses) {
        EXPECT_EQ(command, c.replyCommand);
    }

    Get(controller, 0x00);
    ASSERT_TRUE(TakeReply(host, payload, &command));
    EXPECT_EQ(command, 0x00);
    EXPECT_EQ(payload.size(), 18u);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SimControllerFaultTest,
    ::testing::Values(FaultCase{"NoReply", SimReplyFault::kNoReply, false, 0},
                      FaultCase{"Garbage", SimReplyFault::kGarbage, false, 0},
                      FaultCase{"Truncated", SimReplyFault::kTruncated, false, 0},
                      FaultCase{"OtherCommand", SimReplyFault::kOtherCommand, true, 0x01}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(SimControllerTest, LateReplyArrivesAfterItsDelay)
{
    // kAnyCommand applies the fault to whatever request comes next, and the reply is held back
    // 1500 ms.
    controller.InjectReplyFault(SimReplyFault::kLate, 1, SimLightingController::kAnyCommand, 1500);
    Get(controller, 0x00);
    Bytes payload;
    EXPECT_FALSE(TakeReply(host, payload));
    controller.DropArrivedInput(host.Queue());   // a flush now does not catch it: it is still on its way
    // TakeReply already moved the clock 10 ms; with these 1500 and another 10 in the next
    // TakeReply, 1520 ms have passed, beyond the 1500 ms delay.
    clock.Advance(1500);
    EXPECT_TRUE(TakeReply(host, payload));
}

TEST_F(SimControllerTest, FaultForOneCommandLeavesOthersAlone)
{
    // Two replies to command 0x01 are dropped; 0x00 keeps its replies, and the third 0x01 request
    // is answered again.
    controller.InjectReplyFault(SimReplyFault::kNoReply, 2, 0x01);
    Bytes payload;
    Get(controller, 0x00);
    EXPECT_TRUE(TakeReply(host, payload));
    for (int i = 0; i < 2; ++i) {
        Get(controller, 0x01, {0x00});
        EXPECT_FALSE(TakeReply(host, payload));
    }
    Get(controller, 0x01, {0x00});
    EXPECT_TRUE(TakeReply(host, payload));
}

// --- snapshot

TEST_F(SimControllerTest, SnapshotKeepsTheLightingAcrossControllers)
{
    Set(controller, 0x04, {0x80, 0x01, 0x02, 0x03, 0x00, 0x01});
    Set(controller, 0x06, {0x42, 0x00, 0x00, 0x04});
    Set(controller, 0x0B, {0x01, 0x00});
    // Taken after a colour, a mask and the mode lock have been set, so the comparison covers
    // records, masks and the lock.
    const Bytes snapshot = controller.SaveSnapshot();

    SimLightingController restored(clock);
    ASSERT_TRUE(restored.LoadSnapshot(snapshot));
    // State() values compare as whole states, so a field that the snapshot does not carry shows up
    // here.
    EXPECT_EQ(restored.State(), controller.State());
}

TEST_F(SimControllerTest, MalformedSnapshotIsRefusedAndChangesNothing)
{
    Set(controller, 0x04, {0x80, 0x01, 0x02, 0x03, 0x00, 0x01});
    const SimControllerState before = controller.State();
    const Bytes good = controller.SaveSnapshot();

    // Each copy breaks the snapshot in one way: one byte short, one byte extra, a changed first
    // byte, and counts raised to 0xFF.
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes wrongMagic = good;
    wrongMagic[0] = 'X';
    Bytes hugeCounts = good;
    hugeCounts[5 + 2] = 0xFF;    // maskLength
    hugeCounts[5 + 14] = 0xFF;   // locationCount
    for (const Bytes& bad : {Bytes{}, truncated, trailing, wrongMagic, hugeCounts}) {
        EXPECT_FALSE(controller.LoadSnapshot(bad));
        // The state is compared after each refusal, so a partly applied snapshot would show up
        // here.
        EXPECT_EQ(controller.State(), before);
    }
}

}  // namespace
