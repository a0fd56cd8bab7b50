// The link against a controller that forgives nothing: replies at any moment a real bus
// allows, pieces lost or garbled in the middle of a block, an interface of the same
// device listed first that is not the controller's, a serial number that cannot be read.
#include "LinkStack.h"

#include "link/BrymoUsbDev.h"
#include "link/HidRaw.h"

#include <string>

namespace {

using namespace linktest;

SimControllerTimings Latency(uint32_t low, uint32_t high, uint32_t seed = 1)
{
    SimControllerTimings timings;
    timings.replyLatencyMinMs = low;
    timings.replyLatencyMaxMs = high;
    timings.seed = seed;
    return timings;
}

// A controller whose version text needs three pieces of maxPayload bytes.
SimControllerState ThreePieceVersion()
{
    SimControllerState state = SimControllerState::Factory();
    state.maxPayload = 16;
    state.versionLength = 40;
    state.version = "0123456789abcdef" "ghijklmnopqrstuv" "ABCDEFGH";
    return state;
}

struct LatencyCase {
    const char* name;
    uint32_t low;
    uint32_t high;
    uint32_t seed;
};

class ReplyTimingTest : public LinkStack, public ::testing::WithParamInterface<LatencyCase> {
protected:
    ReplyTimingTest()
        : LinkStack(ThreePieceVersion(), {}, Latency(GetParam().low, GetParam().high, GetParam().seed)) {}
};

// A reply can be in the input queue before the host has even finished writing; it
// must still be the one the host reads.
TEST_P(ReplyTimingTest, ConnectionSequenceReadsEverythingAtTheFirstTry)
{
    manager.RefreshNames();
    ASSERT_EQ(manager.Connect(0), 1);
    ASSERT_EQ(Link().ReadDeviceInfo(), 1);
    ASSERT_EQ(Link().ReadVersion(), 1);
    ASSERT_EQ(Link().ReadModeState(), 1);
    ASSERT_EQ(Link().ReadTables(), 1);

    EXPECT_EQ(Link().Info().VersionText(), "0123456789abcdefghijklmnopqrstuvABCDEFGH");
    EXPECT_EQ(Link().Info().ModeState(), 1);
    // info, 3 version pieces, mode state, entries (55 bytes: 4 pieces), records (26: 2)
    EXPECT_EQ(Frames().size(), 1u + 3 + 1 + 4 + 2);
    EXPECT_TRUE(pauses.Recorded().empty());
    EXPECT_LT(clock.NowMs(), 200u);   // no read waited out its time-out
}

INSTANTIATE_TEST_SUITE_P(Latencies, ReplyTimingTest,
                         ::testing::Values(LatencyCase{"AtOnce", 0, 0, 1}, LatencyCase{"OneMs", 1, 1, 1},
                                           LatencyCase{"ThreeMs", 3, 3, 1}, LatencyCase{"SpreadA", 0, 3, 7},
                                           LatencyCase{"SpreadB", 0, 3, 1234567}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- block reads against both kinds of controller: one starts a block over after a
// pause, the other keeps no clock and only counts pieces

SimControllerTimings BlockKind(bool countsPieces, SimControllerTimings timings = {})
{
    timings.blockCountsPieces = countsPieces;
    return timings;
}

const char* KindName(bool countsPieces) { return countsPieces ? "CountsPieces" : "ForgetsAfterAPause"; }

// A controller whose version text needs three pieces: 16, 16 and 8 bytes.
const std::string kThreePieces = "0123456789abcdef" "ghijklmnopqrstuv" "ABCDEFGH";

struct PieceFaultCase {
    const char* name;
    SimReplyFault fault;
    int piece;          // 0: the first
    uint32_t delayMs;
};

class BlockPieceFaultTest : public LinkStack,
                            public ::testing::WithParamInterface<std::tuple<bool, PieceFaultCase>> {
protected:
    BlockPieceFaultTest() : LinkStack(ThreePieceVersion(), {}, BlockKind(std::get<0>(GetParam()))) {}
};

// A piece goes wrong once. Whichever piece the controller sends next, the link takes
// only the piece it asked for and ends with the whole text.
TEST_P(BlockPieceFaultTest, EndsWithTheWholeBlockInOrder)
{
    const PieceFaultCase& c = std::get<1>(GetParam());
    ConnectAndReadInfo();
    controller.InjectReplyFault(c.fault, 1, 0x01, c.delayMs, c.piece);

    ASSERT_EQ(Link().ReadVersion(), 1);
    EXPECT_EQ(Link().Info().VersionText(), kThreePieces);
    EXPECT_EQ(pauses.Recorded(), (std::vector<uint32_t>{ControllerLink::kBlockRetryPauseMs}));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BlockPieceFaultTest,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(PieceFaultCase{"FirstLost", SimReplyFault::kNoReply, 0, 0},
                                         PieceFaultCase{"FirstLate", SimReplyFault::kLate, 0, 1500},
                                         PieceFaultCase{"SecondGarbage", SimReplyFault::kGarbage, 1, 0},
                                         PieceFaultCase{"SecondTruncated", SimReplyFault::kTruncated, 1, 0},
                                         PieceFaultCase{"SecondLost", SimReplyFault::kNoReply, 1, 0},
                                         PieceFaultCase{"SecondLate", SimReplyFault::kLate, 1, 1500},
                                         PieceFaultCase{"LastLost", SimReplyFault::kNoReply, 2, 0},
                                         PieceFaultCase{"LastLate", SimReplyFault::kLate, 2, 1500})),
    [](const auto& info) {
        return std::string(KindName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

class BlockKindTest : public LinkStack, public ::testing::WithParamInterface<bool> {
protected:
    BlockKindTest() : LinkStack(ThreePieceVersion(), {}, BlockKind(GetParam())) {}

    // The version read again from scratch after the controller's state changed.
    void UseVersion(uint16_t maxPayload, uint16_t length, const std::string& text)
    {
        SimControllerState state = ThreePieceVersion();
        state.maxPayload = maxPayload;
        state.versionLength = length;
        state.version = text;
        controller.SetState(state);
        Link().Info().Reset();
        ASSERT_EQ(Link().ReadDeviceInfo(), 1);
        controller.ForgetReceived();
        pauses.Forget();
    }
};

TEST_P(BlockKindTest, BlockThatKeepsFailingIsAFailureAndLeavesNothingBehind)
{
    ConnectAndReadInfo();
    controller.InjectReplyFault(SimReplyFault::kGarbage, 100, 0x01, 0, 1);   // every piece after the first
    EXPECT_EQ(Link().ReadVersion(), 0);
    EXPECT_EQ(Link().Info().VersionText(), "");   // not the first piece alone
    EXPECT_EQ(pauses.Recorded().size(), static_cast<size_t>(ControllerLink::kAttempts - 1));
}

// Pieces of one length cannot tell the link where a counting controller stands once
// one of them went wrong, and the link cannot tell which kind it talks to: it fails
// rather than guess.
TEST_P(BlockKindTest, PiecesOfOneLengthFailAfterAFaultRatherThanGuess)
{
    ConnectAndReadInfo();
    UseVersion(16, 32, "0123456789abcdefghijklmnopqrstuv");
    controller.InjectReplyFault(SimReplyFault::kNoReply, 1, 0x01);
    EXPECT_EQ(Link().ReadVersion(), 0);
    EXPECT_EQ(Link().Info().VersionText(), "");
    EXPECT_EQ(Frames().size(), 1u);   // only the lost piece: nothing after it could be placed
}

// As an independently written controller showed it: 32 and 8 bytes, the first piece lost.
// The reply to the retry is the 8-byte piece; it is never taken as the first one.
TEST_P(BlockKindTest, ShortPieceIsNeverTakenForALongOne)
{
    ConnectAndReadInfo();
    UseVersion(32, 40, "Kadu T507 lighting controller (4471) ok");
    controller.InjectReplyFault(SimReplyFault::kNoReply, 1, 0x01);
    ASSERT_EQ(Link().ReadVersion(), 1);
    EXPECT_EQ(Link().Info().VersionText(), "Kadu T507 lighting controller (4471) ok");
}

INSTANTIATE_TEST_SUITE_P(Kinds, BlockKindTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// Entry tables of several pieces under random reply times, some beyond the read
// time-out (a loaded machine): each read ends with the controller's tables or fails,
// never with pieces out of place.
struct LoadCase {
    const char* name;
    uint32_t highMs;
    // Every read must succeed: replies within the read time-out, and for the controller
    // that starts a block over, within its pause too.
    bool mustSucceedForgetting;
    bool mustSucceedCounting;
};

class LoadedBlockTest : public LinkStack,
                        public ::testing::WithParamInterface<std::tuple<bool, LoadCase, uint32_t>> {
protected:
    static SimControllerState SmallPieces()
    {
        SimControllerState state = SimControllerState::Configured();
        state.maxPayload = 16;   // entries 55 bytes: 16, 16, 16, 7; records 26: 16, 10
        return state;
    }
    LoadedBlockTest()
        : LinkStack(SmallPieces(), {},
                    BlockKind(std::get<0>(GetParam()), Latency(0, std::get<1>(GetParam()).highMs,
                                                               std::get<2>(GetParam()))))
    {
    }
};

TEST_P(LoadedBlockTest, TablesAreWholeOrNotTaken)
{
    const SimControllerState state = controller.State();
    ConnectAndReadInfo();
    int succeeded = 0;
    for (int read = 0; read < 10; ++read) {
        std::fill(Link().Info().Entries(0).begin(), Link().Info().Entries(0).end(), 0);
        if (Link().ReadTables() == 0) continue;
        ++succeeded;
        EXPECT_EQ(Link().Info().Entries(0), state.entries[0]) << "read " << read;
        for (size_t i = 0; i < state.locations[0].size(); ++i) {
            const HandleConfig* record = Link().Info().Configuration(i);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->red, state.locations[0][i].Red()) << "read " << read;
            EXPECT_EQ(record->elementMask, state.locations[0][i].mask) << "read " << read;
        }
    }
    const LoadCase& load = std::get<1>(GetParam());
    if (std::get<0>(GetParam()) ? load.mustSucceedCounting : load.mustSucceedForgetting) {
        EXPECT_EQ(succeeded, 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Timings, LoadedBlockTest,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(LoadCase{"Moderate", 400, true, true},
                                         LoadCase{"UpToTheTimeOut", 900, false, true},
                                         LoadCase{"FewBeyondIt", 1100, false, false},
                                         LoadCase{"SomeBeyondIt", 1500, false, false}),
                       ::testing::Values(1u, 77u, 4242u, 9u, 31337u)),
    [](const auto& info) {
        return std::string(KindName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name + "_" +
               std::to_string(std::get<2>(info.param));
    });

TEST(BlockWithoutPauses, FailedPieceIsNotRetriedWhenTheLinkCannotWait)
{
    SimClock clock;
    SimLightingController controller(clock, ThreePieceVersion());
    SimHidBus bus(clock);
    bus.Attach(controller);
    DirectRequestWindow window;
    BrymoUsbDev transport(bus);
    DeviceEntry table[1] = {{0x04D9, 0x8008, 0}};
    transport.Init(table, 1);
    ASSERT_EQ(transport.CountPresent(), 1);
    ASSERT_EQ(transport.Open(0), 1);
    ControllerLink link;
    link.Attach(&transport, &window);
    ASSERT_EQ(link.ReadDeviceInfo(), 1);
    controller.InjectReplyFault(SimReplyFault::kGarbage, 1, 0x01, 0, 1);
    EXPECT_EQ(link.ReadVersion(), 0);
    EXPECT_EQ(controller.ReceivedFrames().size(), 1u + 2u);
}

// --- which interface, which device

TEST_F(LinkStack, OpensTheInterfaceThatCarriesTheReportsNotTheFirstListed)
{
    // The default controller lists a consumer-control interface (mi_00) first.
    ASSERT_EQ(controller.Identity().ReportInterface(), 1);
    manager.RefreshNames();
    EXPECT_EQ(manager.PresentCount(), 1);
    ASSERT_EQ(manager.Connect(0), 1);
    ASSERT_EQ(Link().ReadDeviceInfo(), 1);
    EXPECT_EQ(Frames().size(), 1u);
}

TEST(LinkIdentity, ControllerWhoseSerialCannotBeReadIsFoundAndOpened)
{
    SimClock clock;
    SimLightingController controller(clock);
    controller.SetSerialReadFails(true);
    SimHidBus bus(clock);
    bus.Attach(controller);
    RecordingPauses pauses(&clock);
    DirectRequestWindow window;
    DeviceEntry table[1] = {{0x04D9, 0x8008, 0}};
    DeviceManager manager(bus, pauses);
    manager.Setup(&window, table, 1);
    manager.RefreshNames();
    EXPECT_EQ(manager.PresentCount(), 1);
    ASSERT_EQ(manager.Connect(0), 1);
    EXPECT_EQ(manager.Controller()->ReadDeviceInfo(), 1);
}

// A device without a serial number shows one path per interface; they are one device
// however many there are, which needs the whole interface number after "mi_".
TEST(LinkIdentity, InterfacesOfOneDeviceFoldTogetherPastInterfaceTen)
{
    SimClock clock;
    SimControllerIdentity identity;
    identity.interfaceCount = 20;
    identity.reportInterface = 3;
    SimLightingController controller(clock, SimControllerState::Factory(), identity);
    SimHidBus bus(clock);
    bus.Attach(controller);
    DeviceSerial slots[6];
    EXPECT_EQ(HidCountDevices(bus, 0x04D9, 0x8008, slots, 6), 1);
}

TEST_F(LinkStack, WriteTimingOutIsAFailedSetThatChangesNothing)
{
    ConnectAndReadInfo();
    ASSERT_EQ(Link().ReadTables(), 1);
    controller.ForgetReceived();
    controller.InjectWriteTimeouts(1);
    EXPECT_EQ(Link().SetColor(0, 1, 2, 3, true), 0);
    EXPECT_EQ(Link().Info().Configuration(0)->red, 0);
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(Link().SetColor(0, 1, 2, 3, true), 1);   // the next one goes through
    EXPECT_EQ(controller.Location(0).Red(), 1);
}

TEST_F(LinkStack, ReconnectsAfterTheControllerComesBackUnderANewPath)
{
    ConnectAndReadInfo();
    const std::vector<std::wstring> before = bus.PresentPaths();
    controller.Remove();
    EXPECT_EQ(Link().SetOnOff(0, false), 0);
    controller.Return();
    const std::vector<std::wstring> after = bus.PresentPaths();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);

    manager.Disconnect();
    manager.RefreshNames();
    ASSERT_EQ(manager.Connect(0), 1);
    EXPECT_EQ(Link().SetOnOff(0, false), 1);
    EXPECT_FALSE(controller.Location(0).On());
}

// Windows keeps an input queue per handle: another program reading the same interface
// does not take the program's replies, and its flush does not drop them.
TEST_F(LinkStack, AnotherHandleOnTheInterfaceNeitherStealsNorDropsReplies)
{
    ConnectAndReadInfo();
    HidResult result = HidResult::kOk;
    const HidServices::Handle other = bus.Open(bus.PresentPaths()[controller.Identity().ReportInterface()], false, result);
    ASSERT_NE(other, HidServices::kNoHandle);
    ASSERT_EQ(Link().ReadModeState(), 1);   // its reply also went into the other queue

    uint8_t report[64] = {};
    size_t received = 0;
    ASSERT_EQ(bus.ReadReport(other, report, sizeof report, 10, received), HidResult::kOk);
    EXPECT_EQ(report[0], 0x3F);
    ASSERT_EQ(bus.FlushInput(other), HidResult::kOk);
    EXPECT_EQ(Link().ReadModeState(), 1);
    bus.Close(other);
}

// --- every command, byte for byte on the wire

struct WireCase {
    const char* name;
    int32_t (*send)(ControllerLink&);
    Bytes wire;
};

class CommandWireTest : public LinkStack, public ::testing::WithParamInterface<WireCase> {};

TEST_P(CommandWireTest, GoesOutAsExactlyTheseBytes)
{
    ConnectAndReadInfo();
    GetParam().send(Link());
    const std::vector<SimReceivedFrame> frames = Frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].wire, GetParam().wire);
}

const uint8_t kDefaultMask[] = {0x00, 0x04};

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandWireTest,
    ::testing::Values(
        WireCase{"DeviceInfo", [](ControllerLink& l) { l.Info().Reset(); return l.ReadDeviceInfo(); },
                 {0xFF, 0xAA, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x55}},
        WireCase{"Version", [](ControllerLink& l) { return l.ReadVersion(); },
                 {0xFF, 0xAA, 0x00, 0x02, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0xFF, 0x55}},
        WireCase{"Entries", [](ControllerLink& l) { return l.ReadTables(); },
                 {0xFF, 0xAA, 0x00, 0x02, 0x00, 0x01, 0x02, 0x00, 0x01, 0x00, 0xFF, 0x55}},
        WireCase{"ModeState", [](ControllerLink& l) { return l.ReadModeState(); },
                 {0xFF, 0xAA, 0x00, 0x02, 0x00, 0x01, 0x06, 0x00, 0x01, 0x00, 0xFF, 0x55}},
        WireCase{"OnOff", [](ControllerLink& l) { return l.SetOnOff(1, true); },
                 {0xFF, 0xAA, 0x00, 0x02, 0x00, 0x00, 0x03, 0x00, 0x03, 0x81, 0x00, 0x01, 0xFF, 0x55}},
        WireCase{"Colour", [](ControllerLink& l) { return l.SetColor(0, 0, 0, 255, true); },
                 {0xFF, 0xAA, 0x00, 0x02, 0x00, 0x00, 0x04, 0x00, 0x06, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF,
                  0x55}},
        WireCase{"ElementMask", [](ControllerLink& l) { return l.SetElementMask(0, kDefaultMask, 2, true, true); },
                 {0xFF, 0xAA, 0x00, 0x02, 0x00, 0x00, 0x06, 0x00, 0x04, 0x42, 0x00, 0x00, 0x04, 0xFF, 0x55}},
        WireCase{"Effect", [](ControllerLink& l) { return l.SetEffect(0, 0x3F, 0, 48000, 0, 0, 255, false, false); },
                 {0xFF, 0xAA, 0x00, 0x02, 0x00, 0x00, 0x08, 0x00, 0x0B, 0x00, 0x3F, 0x00, 0xBB, 0x80, 0x00, 0x00,
                  0x00, 0xFF, 0x00, 0x00, 0xFF, 0x55}},
        WireCase{"ModeLock", [](ControllerLink& l) { return l.SetModeLock(1, 0); },
                 {0xFF, 0xAA, 0x00, 0x02, 0x00, 0x00, 0x0B, 0x00, 0x02, 0x01, 0x00, 0xFF, 0x55}},
        WireCase{"Restart", [](ControllerLink& l) { return l.Restart(); },
                 {0xFF, 0xAA, 0x00, 0x02, 0x00, 0x00, 0xFF, 0x00, 0x01, 0x10, 0xFF, 0x55}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
