/*
 * Tests the HID transport, BrymoUsbDev with the HidRaw functions beneath it, on the simulated bus
 * and on listed interfaces. Writes are cut into 64-byte output reports with id 0x3F, each carrying
 * a length byte, a continuation flag and at most 61 data bytes. Reads gather the data of 0x3F
 * input reports until the wanted count arrives or one read time-out has passed, skip reports with
 * other ids, and flush what is left over. Counting folds the interfaces of one controller into one
 * device by serial or interface number, and an opened controller cannot be opened again elsewhere.
 */
#include "LinkStack.h"

#include "link/BrymoUsbDev.h"
#include "link/HidRaw.h"
#include "sim/StandInHidServices.h"

#include <map>

namespace {

using namespace linktest;

// The transport alone over the simulated bus.
class TransportTest : public ::testing::Test {
protected:
    // The default identity gives the controller two interfaces and no serial number, which the
    // folding test below relies on.
    explicit TransportTest(SimControllerIdentity identity = {})
        : controller(clock, SimControllerState::Factory(), identity)
    {
        bus.Attach(controller);
        transport.Init(table, 1);
    }

    void Open()
    {
        // Counts first, then opens the first present device.
        ASSERT_EQ(transport.CountPresent(), 1);
        ASSERT_EQ(transport.Open(0), 1);
    }

    // Output reports as the controller received them.
    std::vector<Bytes> Reports() const
    {
        std::vector<Bytes> reports;
        for (const SimReceivedReport& report : controller.ReceivedReports()) reports.push_back(report.bytes);
        return reports;
    }

    // Builds an input report as the transport reads it: report id, data length, then data. It is
    // zero-padded to the 64-byte report length, or made longer if the data needs it.
    Bytes Input(uint8_t id, Bytes data, size_t length = 64)
    {
        Bytes report(std::max(length, data.size() + 2), 0);
        report[0] = id;
        report[1] = static_cast<uint8_t>(data.size());
        std::copy(data.begin(), data.end(), report.begin() + 2);
        return report;
    }

    // Declared first because the controller, the bus and the transport are built from it, and
    // members are constructed in declaration order.
    SimClock clock;
    SimLightingController controller;
    SimHidBus bus{clock};
    DeviceEntry table[1] = {{0x04D9, 0x8008, 0}};
    BrymoUsbDev transport{bus};
};

// Bytes 1, 2, 3 and so on, wrapping at 256, so any misplaced or dropped byte shows.
Bytes Counting(size_t n)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    return bytes;
}

TEST_F(TransportTest, OpensTheControllerShowingItsRealReportLengths)
{
    Open();
    EXPECT_EQ(bus.OpenHandleCount(), 1u);
    // Opening leaves the handle with an input buffer count of 512.
    EXPECT_EQ(bus.InputBufferCounts(), std::vector<uint32_t>{512});
    transport.Close();
    EXPECT_EQ(transport.IsOpen(), 0);
    EXPECT_EQ(bus.OpenHandleCount(), 0u);
}

// HidInitDevice fills only the time-outs that are zero: the preset 1000 ms read time-out stays and
// the write time-out becomes 500. The device starts closed, with no handle.
TEST(TransportSetup, DefaultTimeOutsFillOnlyThoseThatAreZero)
{
    HidDevice device;
    device.readTimeout = 1000;
    HidInitDevice(device);
    EXPECT_EQ(device.readTimeout, 1000u);
    EXPECT_EQ(device.writeTimeout, 500u);
    EXPECT_FALSE(device.open);
    EXPECT_EQ(device.handle, HidServices::kNoHandle);
}

TEST_F(TransportTest, WritesATwelveByteFrameAsOneReport)
{
    Open();
    const Bytes frame = Counting(12);
    ASSERT_EQ(transport.Write(frame.data(), 12), 1);
    const std::vector<Bytes> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].size(), 64u);
    // Report id 0x3F, length 12, continuation 0, then the frame; the rest of the 64 bytes follows.
    EXPECT_EQ(Bytes(reports[0].begin(), reports[0].begin() + 15),
              (Bytes{0x3F, 0x0C, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

struct ChunkCase {
    size_t length;
    std::vector<std::pair<uint8_t, uint8_t>> headers;   // chunk length, continuation
};

class TransportChunkTest : public TransportTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(TransportChunkTest, CutsWritesIntoChunksOfAtMost61Bytes)
{
    Open();
    const Bytes bytes = Counting(GetParam().length);
    ASSERT_EQ(transport.Write(bytes.data(), static_cast<int32_t>(bytes.size())), 1);
    const std::vector<Bytes> reports = Reports();
    ASSERT_EQ(reports.size(), GetParam().headers.size());
    Bytes carried;
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i][0], 0x3F);
        EXPECT_EQ(reports[i][1], GetParam().headers[i].first);
        EXPECT_EQ(reports[i][2], GetParam().headers[i].second);
        // Each report's data, taken by its own length byte and joined in order, must rebuild
        // exactly the bytes written.
        carried.insert(carried.end(), reports[i].begin() + 3, reports[i].begin() + 3 + reports[i][1]);
    }
    EXPECT_EQ(carried, bytes);
}

// 61 bytes fit one report; 62 need a full report and a 1-byte one; 130 = 61 + 61 + 8. Every chunk
// but the last sets continuation 1.
INSTANTIATE_TEST_SUITE_P(Lengths, TransportChunkTest,
                         ::testing::Values(ChunkCase{61, {{61, 0}}}, ChunkCase{62, {{61, 1}, {1, 0}}},
                                           ChunkCase{130, {{61, 1}, {61, 1}, {8, 0}}}));

TEST_F(TransportTest, ReadsAcrossConsecutiveReportsAndFlushesTheSurplus)
{
    Open();
    // Each report carries 14 data bytes, so 29 bytes take two whole reports and one byte of the
    // third.
    controller.QueueInputReport(Input(0x3F, Counting(14)));
    controller.QueueInputReport(Input(0x3F, Bytes(14, 0xAB)));
    controller.QueueInputReport(Input(0x3F, Bytes(14, 0xCD)));   // one byte wanted, 13 surplus
    controller.QueueInputReport(Input(0x3F, Bytes(5, 0xEE)));    // stale: dropped by the flush

    Bytes buffer(29, 0);
    ASSERT_EQ(transport.Read(buffer.data(), 29), 29);
    Bytes expected = Counting(14);
    expected.insert(expected.end(), 14, 0xAB);
    expected.push_back(0xCD);
    EXPECT_EQ(buffer, expected);

    // The next read finds nothing, because the flush dropped the third report's 13 extra bytes and
    // the queued fourth report. It therefore waits one full 1000 ms time-out.
    const uint64_t before = clock.NowMs();
    EXPECT_EQ(transport.Read(buffer.data(), 29), 0);   // nothing left over for the next request
    EXPECT_EQ(clock.NowMs() - before, 1000u);
}

TEST_F(TransportTest, SkipsInputReportsWithAnotherId)
{
    // The report with id 0x01 is passed over, and none of its bytes reach the buffer.
    Open();
    controller.QueueInputReport(Input(0x01, Bytes(10, 0x11)));
    controller.QueueInputReport(Input(0x3F, Counting(4)));
    Bytes buffer(4, 0);
    EXPECT_EQ(transport.Read(buffer.data(), 4), 4);
    EXPECT_EQ(buffer, Counting(4));
}

TEST_F(TransportTest, ReadTimingOutDeliversNothingOrThePartThatCame)
{
    Open();
    Bytes buffer(29, 0);
    EXPECT_EQ(transport.Read(buffer.data(), 29), 0);
    EXPECT_EQ(clock.NowMs(), 1000u);   // one read time-out, on the simulated clock

    controller.QueueInputReport(Input(0x3F, Counting(10)));
    // A read that times out keeps what did arrive: 10 bytes are returned although 29 were asked
    // for, after another full time-out.
    EXPECT_EQ(transport.Read(buffer.data(), 29), 10);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 10), Counting(10));
    EXPECT_EQ(clock.NowMs(), 2000u);
}

// A device that never stops sending reports that carry nothing for the reader: each
// read gives up after a bounded number of them, and a reply among them still comes in.
class EndlessChatter : public TransportTest, public ::testing::WithParamInterface<SimChatter> {};

TEST_P(EndlessChatter, CannotHoldARead)
{
    Open();
    // The chatter is an endless stream of foreign-id or empty reports, yet the read still gives up
    // within the 1000 ms time-out.
    controller.SetChatter(GetParam());
    Bytes buffer(29, 0);
    EXPECT_EQ(transport.Read(buffer.data(), 29), 0);
    EXPECT_LE(clock.NowMs(), 1000u);

    // A real report queued 5 ms ahead among the chatter must come in within 10 ms.
    controller.QueueInputReport(Input(0x3F, Counting(4)), 5);
    const uint64_t before = clock.NowMs();
    EXPECT_EQ(transport.Read(buffer.data(), 4), 4);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), Counting(4));
    EXPECT_LE(clock.NowMs() - before, 10u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EndlessChatter,
                         ::testing::Values(SimChatter::kForeignReports, SimChatter::kEmptyReports));

TEST_F(TransportTest, ReadEndsOneTimeOutAfterItBeganHoweverSlowlyDataDrips)
{
    Open();
    // Reports arrive at 400, 800, 1200 and 1600 ms. The read ends 1000 ms after it began, not
    // after the last byte, so it gets two.
    for (uint32_t i = 1; i <= 4; ++i) controller.QueueInputReport(Input(0x3F, {static_cast<uint8_t>(i)}), 400 * i);
    Bytes buffer(4, 0);
    EXPECT_EQ(transport.Read(buffer.data(), 4), 2);   // the reports of 400 and 800 ms
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 2), (Bytes{1, 2}));
    EXPECT_EQ(clock.NowMs(), 1000u);
}

TEST_F(TransportTest, StepDeadlineCutsReadsShortUntilTheStepEnds)
{
    Open();
    // A 1500 ms step bounds every read inside it. The first read waits its full time-out, the
    // second only the remaining 500 ms, and once the deadline has passed reads return at once even
    // with data queued.
    transport.BeginStep(1500);
    Bytes buffer(4, 0);
    EXPECT_EQ(transport.Read(buffer.data(), 4), 0);   // a whole time-out: 1000 ms
    EXPECT_FALSE(transport.StepOverrun());
    EXPECT_EQ(transport.Read(buffer.data(), 4), 0);   // the 500 ms left
    EXPECT_EQ(clock.NowMs(), 1500u);
    EXPECT_TRUE(transport.StepOverrun());

    clock.Advance(1);
    controller.QueueInputReport(Input(0x3F, Counting(4)));
    EXPECT_EQ(transport.Read(buffer.data(), 4), 0);   // past the deadline nothing is read
    EXPECT_EQ(clock.NowMs(), 1501u);
    // EndStep clears the deadline and the overrun flag, so reads behave normally again.
    transport.EndStep();
    EXPECT_FALSE(transport.StepOverrun());
    controller.QueueInputReport(Input(0x3F, Counting(4)));
    EXPECT_EQ(transport.Read(buffer.data(), 4), 4);
}

TEST(TransportRaw, EmptyReadWithBytesPendingTouchesNoBuffer)
{
    SimClock clock;
    SimHidBus bus(clock);
    HidDevice device;
    HidInitDevice(device);
    device.pending = 5;
    size_t received = 9;
    // A zero-length read into a null buffer returns kHidOk with nothing received and leaves the
    // five pending bytes untouched.
    EXPECT_EQ(HidRead(bus, device, nullptr, 0, received), kHidOk);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(device.pending, 5u);
}

TEST_F(TransportTest, LengthByteBeyondTheReportIsCutToTheReport)
{
    Open();
    Bytes report = Input(0x3F, Counting(62));   // fills the 64-byte report
    report[1] = 0xFF;                            // but claims 255 bytes
    controller.QueueInputReport(report);
    Bytes buffer(100, 0);
    // The claimed 255 is cut to the 62 bytes a 64-byte report can hold after its id and length
    // bytes.
    EXPECT_EQ(transport.Read(buffer.data(), 100), 62);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 62), Counting(62));
}

TEST_F(TransportTest, ClosedTransportNeitherReadsNorWrites)
{
    // Without Open, no report goes out and no time-out is waited: the clock stays at 0.
    uint8_t buffer[12] = {};
    EXPECT_EQ(transport.Write(buffer, 12), 0);
    EXPECT_EQ(transport.Read(buffer, 12), 0);
    EXPECT_TRUE(controller.ReceivedReports().empty());
    EXPECT_EQ(clock.NowMs(), 0u);
}

TEST_F(TransportTest, WriteToARemovedControllerFails)
{
    Open();
    controller.Remove();
    uint8_t buffer[12] = {};
    EXPECT_EQ(transport.Write(buffer, 12), 0);
    EXPECT_EQ(transport.Read(buffer, 12), 0);
    EXPECT_EQ(transport.IsOpen(), 1);   // the handle stays until closed
    transport.Close();
    EXPECT_EQ(transport.IsOpen(), 0);
}

TEST_F(TransportTest, ControllerHeldExclusivelyElsewhereIsNotOpen)
{
    controller.SetHeldExclusively(true);
    EXPECT_EQ(transport.CountPresent(), 0);   // its serial cannot be read without a handle
    EXPECT_EQ(transport.Open(0), 0);
    EXPECT_EQ(transport.IsOpen(), 0);
    uint8_t buffer[12] = {};
    EXPECT_EQ(transport.Write(buffer, 12), 0);
}

TEST_F(TransportTest, OpeningTwiceKeepsTheOneHandle)
{
    Open();
    // A second Open on an open transport returns 1 without taking another handle.
    EXPECT_EQ(transport.Open(0), 1);
    EXPECT_EQ(bus.OpenHandleCount(), 1u);
}

// --- counting and matching

TEST_F(TransportTest, TwoInterfacesWithoutSerialCountAsOneDevice)
{
    // The added foreign device makes three paths. The controller's two interfaces have no serial,
    // so they still count as one device, and its serial slot stays empty.
    bus.AddOtherDevice(0x046D, 0xC31C);
    EXPECT_EQ(bus.PresentPaths().size(), 3u);
    EXPECT_EQ(transport.CountPresent(), 1);
    EXPECT_EQ(table[0].present, 1);
    EXPECT_EQ(transport.Serials()[0].serial[0], '\0');
}

TEST(TransportCounting, ControllersWithDistinctSerialsAreCountedApart)
{
    SimClock clock;
    // Two single-interface controllers with different serials count as two devices, and each slot
    // holds that serial as a narrow string.
    SimLightingController first(clock, SimControllerState::Factory(), {.serial = L"KADU-0001", .interfaceCount = 1});
    SimLightingController second(clock, SimControllerState::Factory(), {.serial = L"KADU-0002", .interfaceCount = 1});
    SimHidBus bus(clock);
    bus.Attach(first);
    bus.Attach(second);
    DeviceSerial slots[2];
    EXPECT_EQ(HidCountDevices(bus, 0x04D9, 0x8008, slots, 2), 2);
    EXPECT_STREQ(slots[0].serial.data(), "KADU-0001");
    EXPECT_STREQ(slots[1].serial.data(), "KADU-0002");
}

TEST(TransportCounting, OnlyInterfaceOfTheControllerIsOpenedExclusively)
{
    SimClock clock;
    SimControllerIdentity identity;
    identity.serial = L"KADU-0001";
    identity.interfaceCount = 1;
    SimLightingController controller(clock, SimControllerState::Factory(), identity);
    SimHidBus bus(clock);
    bus.Attach(controller);
    DeviceEntry table[1] = {{0x04D9, 0x8008, 0}};
    BrymoUsbDev transport(bus);
    transport.Init(table, 1);
    ASSERT_EQ(transport.CountPresent(), 1);
    EXPECT_STREQ(transport.Serials()[0].serial.data(), "KADU-0001");
    ASSERT_EQ(transport.Open(0), 1);
    HidResult result = HidResult::kOk;
    // While the transport holds the controller, opening the same path again through the bus gives
    // no handle and kBusy.
    EXPECT_EQ(bus.Open(bus.PresentPaths()[0], false, result), HidServices::kNoHandle);
    EXPECT_EQ(result, HidResult::kBusy);
}

// The interfaces of one device without a serial number fold together by their numbers;
// an interface whose number is not known counts as number 0.
TEST(TransportCounting, InterfacesWithoutSerialFoldByTheirNumbers)
{
    // Each case fits the interface count divided by the largest number plus one: 3/1, 4/2, 2/2 and
    // 1/1.
    const struct {
        std::vector<int> numbers;
        int devices;
    } cases[] = {
        {{-1, 0, -1}, 3},       // 3 interfaces, largest number 0
        {{0, 1, 0, 1}, 2},      // 4 interfaces, 2 per device
        {{0, 1}, 1},
        {{-1}, 1},
    };
    for (const auto& c : cases) {
        ListedHidServices hid;
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            HidInterfaceInfo info;
            info.path = L"if" + std::to_wstring(i);
            info.vendor = 0x04D9;
            info.product = 0x8008;
            info.interfaceNumber = c.numbers[i];
            hid.interfaces.push_back(info);
        }
        // A single serial slot is enough even when three devices are counted, so the count is not
        // limited to the slots given.
        DeviceSerial slots[1];
        EXPECT_EQ(HidCountDevices(hid, 0x04D9, 0x8008, slots, 1), c.devices) << c.numbers.size();
    }
}

// An interface whose device changed between the list and the open is not taken.
TEST(TransportCounting, InterfaceThatIsAnotherDeviceWhenOpenedIsNotTaken)
{
    // Describe reports a different vendor once the path is opened, as if another device now sat at
    // the path.
    class Replaced final : public ListedHidServices {
    public:
        bool Describe(Handle handle, HidInterfaceInfo& info) override
        {
            if (!ListedHidServices::Describe(handle, info)) return false;
            info.vendor = 0x046D;   // a keyboard took its place
            return true;
        }
    } hid;
    HidInterfaceInfo info;
    info.path = L"if0";
    info.vendor = 0x04D9;
    info.product = 0x8008;
    info.inputReportLength = info.outputReportLength = 64;
    hid.interfaces.push_back(info);
    HidResult result = HidResult::kOk;
    HidInterfaceInfo opened;
    // The opened interface is checked against the wanted vendor and product, and on a mismatch no
    // handle is returned. Counting interfaces and counting devices then both find nothing.
    EXPECT_EQ(HidOpenPath(hid, L"if0", 0x04D9, 0x8008, result, false, opened), HidServices::kNoHandle);
    EXPECT_EQ(HidCountInterfaces(hid, 0x04D9, 0x8008, 1), 0);
    DeviceSerial slots[1];
    EXPECT_EQ(HidCountDevices(hid, 0x04D9, 0x8008, slots, 1), 0);
}

}  // namespace
