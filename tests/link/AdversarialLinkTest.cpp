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

struct PieceFaultCase {
    const char* name;
    SimReplyFault fault;
    uint32_t delayMs;
};

class BlockPieceFaultTest : public LinkStack, public ::testing::WithParamInterface<PieceFaultCase> {
protected:
    BlockPieceFaultTest() : LinkStack(ThreePieceVersion()) {}
};

// Piece 2 of 3 goes wrong once. The controller may already have moved on to piece 3,
// so the link starts over from piece 1 once the controller's block session is over.
TEST_P(BlockPieceFaultTest, FailedPieceRestartsTheBlockInOrder)
{
    ConnectAndReadInfo();
    controller.InjectReplyFault(GetParam().fault, 1, 0x01, GetParam().delayMs, 1);

    ASSERT_EQ(Link().ReadVersion(), 1);
    EXPECT_EQ(Link().Info().VersionText(), "0123456789abcdefghijklmnopqrstuvABCDEFGH");
    EXPECT_EQ(pauses.Recorded(), (std::vector<uint32_t>{ControllerLink::kBlockSessionExpiryMs}));
    EXPECT_EQ(Frames().size(), 2u + 3u);   // pieces 1 and 2, then all three again
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BlockPieceFaultTest,
    ::testing::Values(PieceFaultCase{"Garbage", SimReplyFault::kGarbage, 0},
                      PieceFaultCase{"Truncated", SimReplyFault::kTruncated, 0},
                      PieceFaultCase{"NoReply", SimReplyFault::kNoReply, 0},
                      PieceFaultCase{"LateBeyondTheReadTimeOut", SimReplyFault::kLate, 1500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkStack, BlockThatKeepsFailingIsAFailureNotRotatedData)
{
    ConnectAndReadInfo();
    SimControllerState state = ThreePieceVersion();
    controller.SetState(state);
    Link().Info().Reset();
    ASSERT_EQ(Link().ReadDeviceInfo(), 1);
    controller.InjectReplyFault(SimReplyFault::kGarbage, 100, 0x01, 0, 1);   // every piece after the first
    EXPECT_EQ(Link().ReadVersion(), 0);
    EXPECT_EQ(pauses.Recorded().size(), static_cast<size_t>(ControllerLink::kAttempts - 1));
}

TEST(BlockWithoutPauses, FailedPieceIsNotRetriedWhenTheLinkCannotWait)
{
    SimClock clock;
    SimLightingController controller(clock, ThreePieceVersion());
    SimHidBus bus(clock);
    bus.Attach(controller);
    DirectRequestWindow window;
    BrymoUsbDev transport(bus);
    DeviceEntry table[1] = {{0x04D9, 0x8008, 0}};
    transport.Init(nullptr, table, 1);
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
    manager.Setup(&window, nullptr, table, 1);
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
    uint32_t error = 0;
    const HidServices::Handle other = bus.Open(bus.PresentPaths()[controller.Identity().ReportInterface()], false, error);
    ASSERT_NE(other, HidServices::kNoHandle);
    ASSERT_EQ(Link().ReadModeState(), 1);   // its reply also went into the other queue

    uint8_t report[64] = {};
    size_t received = 0;
    ASSERT_EQ(bus.ReadReport(other, report, sizeof report, 10, received), HidServices::Io::kDone);
    EXPECT_EQ(report[0], 0x3F);
    ASSERT_TRUE(bus.FlushInput(other, error));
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
