/*
 * Exercises DeviceManager over the simulated bus: connecting by index into its device table,
 * rescanning names, noticing that an open controller's handle has died, and answering IsConnected
 * from another thread. Most tests use the LinkStack fixture, where setup has already happened. The
 * others build clock, bus, pauses, window and table by hand to control what is present and to show
 * a manager that was never set up.
 */
#include "LinkStack.h"

#include <thread>

namespace {

using namespace linktest;

class DeviceManagerTest : public LinkStack {};

TEST_F(DeviceManagerTest, ConnectsRightAfterSetupBeforeAnyRescan)
{
    // Connecting to index 0 works right after setup, even though RefreshNames has not run yet.
    EXPECT_EQ(manager.Connect(0), 1);
    EXPECT_EQ(manager.IsConnected(), 1);
    EXPECT_EQ(manager.SelectedIndex(), 0);
    manager.Disconnect();
    EXPECT_EQ(manager.IsConnected(), 0);
    // Disconnect releases the bus handle, not just the connected state.
    EXPECT_EQ(bus.OpenHandleCount(), 0u);
}

TEST_F(DeviceManagerTest, IndexRulesAfterARescan)
{
    manager.RefreshNames();
    ASSERT_EQ(manager.PresentCount(), 1);
    EXPECT_EQ(manager.Names(), std::vector<std::wstring>{L"0x04D9_8008"});

    EXPECT_EQ(manager.Connect(2), 0);           // beyond the count: refused before the transport
    EXPECT_EQ(manager.SelectedIndex(), -1);
    EXPECT_EQ(bus.OpenHandleCount(), 0u);

    EXPECT_EQ(manager.Connect(1), 0);           // equal to the count: the transport has no row 1
    // An index the manager lets through is kept as the selection even though the open then fails.
    // The refused index 2 above left the selection at -1.
    EXPECT_EQ(manager.SelectedIndex(), 1);
    EXPECT_EQ(manager.IsConnected(), 0);

    // A failed attempt does not block a later good one.
    EXPECT_EQ(manager.Connect(0), 1);
}

TEST_F(DeviceManagerTest, AbsentControllerLeavesNoNames)
{
    // With the controller removed, the rescan finds nothing, so index 0 is now out of range as
    // well.
    controller.Remove();
    manager.RefreshNames();
    EXPECT_TRUE(manager.Names().empty());
    EXPECT_EQ(manager.PresentCount(), 0);
    EXPECT_EQ(manager.Connect(0), 0);
    EXPECT_EQ(manager.IsConnected(), 0);
}

TEST_F(DeviceManagerTest, ControllerHeldByAnotherProgramIsNotConnected)
{
    manager.RefreshNames();
    // Exclusive hold by another program makes the open fail. With no connection, ReadDeviceInfo
    // also returns 0.
    controller.SetHeldExclusively(true);
    EXPECT_EQ(manager.Connect(0), 0);
    EXPECT_EQ(manager.IsConnected(), 0);
    EXPECT_EQ(Link().ReadDeviceInfo(), 0);
}

TEST_F(DeviceManagerTest, ReconnectsAfterTheControllerReturns)
{
    ConnectAndReadInfo();
    ASSERT_EQ(Link().Restart(), 1);
    manager.Disconnect();
    // Right after the restart the controller is not on the bus; the test expects it back after 300
    // ms on the simulated clock.
    manager.RefreshNames();
    EXPECT_EQ(manager.PresentCount(), 0);
    clock.Advance(300);
    manager.RefreshNames();
    EXPECT_EQ(manager.PresentCount(), 1);
    // SelectedIndex still holds the earlier choice, so it serves as the index to reconnect to.
    EXPECT_EQ(manager.Connect(manager.SelectedIndex()), 1);
    // Reset clears the info read before the restart, so the 1 from ReadDeviceInfo comes from the
    // new connection.
    Link().Info().Reset();
    EXPECT_EQ(Link().ReadDeviceInfo(), 1);
}

TEST_F(DeviceManagerTest, ARequestOnAHandleWhoseControllerLeftReportsItGone)
{
    ConnectAndReadInfo();
    EXPECT_FALSE(manager.ControllerGone());
    EXPECT_EQ(Link().ReadVersion(), 1);
    EXPECT_FALSE(manager.ControllerGone());   // a request that works says nothing

    controller.Remove();
    controller.Return();                      // back at once, under a new path
    EXPECT_EQ(Link().ReadVersion(), 0);
    EXPECT_TRUE(manager.ControllerGone());    // the old handle is dead although a controller is there

    // Disconnecting clears the gone flag, and a fresh rescan and connect give a working handle
    // again.
    manager.Disconnect();
    EXPECT_FALSE(manager.ControllerGone());
    manager.RefreshNames();
    ASSERT_EQ(manager.Connect(0), 1);
    EXPECT_FALSE(manager.ControllerGone());
    EXPECT_EQ(Link().ReadVersion(), 1);
}

TEST_F(DeviceManagerTest, ATimedOutRequestIsNotAGoneController)
{
    ConnectAndReadInfo();
    // The controller stays attached but its replies go unsent, so the failure is a time-out, which
    // must not set the gone flag.
    controller.InjectReplyFault(SimReplyFault::kNoReply, 100);
    EXPECT_EQ(Link().ReadVersion(), 0);
    EXPECT_FALSE(manager.ControllerGone());
}

TEST_F(DeviceManagerTest, TableDevicesAreKnownByTheirIdentifiers)
{
    // Only the exact vendor and product pair from the table matches; the same vendor with another
    // product does not.
    EXPECT_TRUE(manager.IsTableDevice(0x04D9, 0x8008));
    EXPECT_FALSE(manager.IsTableDevice(0x046D, 0xC52B));
    EXPECT_FALSE(manager.IsTableDevice(0x04D9, 0x8009));
    EXPECT_FALSE(manager.IsTableDevice(0, 0));
}

// A manager that was never set up has no controller link. Each call either does nothing or returns
// 0, -1 or an empty list.
TEST(DeviceManagerBeforeSetup, DoesNothingAndReportsZero)
{
    SimClock clock;
    SimHidBus bus(clock);
    RecordingPauses pauses(&clock);
    DeviceManager manager(bus, pauses);
    EXPECT_EQ(manager.Controller(), nullptr);
    EXPECT_EQ(manager.Connect(0), 0);
    EXPECT_EQ(manager.IsConnected(), 0);
    manager.Disconnect();
    manager.RefreshNames();
    EXPECT_TRUE(manager.Names().empty());
    EXPECT_EQ(manager.SelectedIndex(), -1);
}

TEST(DeviceManagerNames, OneNamePerPresentRowInTableOrder)
{
    SimClock clock;
    SimLightingController controller(clock);
    SimHidBus bus(clock);
    bus.AddOtherDevice(0x1234, 0x5678, L"X1");
    bus.Attach(controller);
    // The middle row is not on the bus. Its present field stays 0 and it gets no name, so names
    // follow table order over present rows only.
    DeviceEntry table[3] = {{0x04D9, 0x8008, 0}, {0x0001, 0x0002, 0}, {0x1234, 0x5678, 0}};
    DirectRequestWindow window;
    RecordingPauses pauses(&clock);
    DeviceManager manager(bus, pauses);
    manager.Setup(&window, table, 3);
    manager.RefreshNames();
    EXPECT_EQ(manager.PresentCount(), 2);
    EXPECT_EQ(table[1].present, 0);
    EXPECT_EQ(manager.Names(), (std::vector<std::wstring>{L"0x04D9_8008", L"0x1234_5678"}));
    // Display names are "0x" followed by four upper-case hex digits for the vendor and four for
    // the product, joined by an underscore.
    EXPECT_EQ(DeviceDisplayName({0xABCD, 0x00EF, 0}), L"0xABCD_00EF");
}

// The firmware worker asks for the connection while the window thread runs requests.
TEST(DeviceManagerThreads, WorkerAsksIsConnectedWhileRequestsRun)
{
    SimClock clock;
    SimLightingController controller(clock);
    SimHidBus bus(clock);
    bus.Attach(controller);
    ThreadRequestWindow window;
    DeviceEntry table[1] = {{0x04D9, 0x8008, 0}};
    RecordingPauses pauses(&clock);
    DeviceManager manager(bus, pauses);
    manager.Setup(&window, table, 1);
    // Connect runs on the window thread, as it would from the program's own window.
    window.Invoke([&] { ASSERT_EQ(manager.Connect(0), 1); });

    int connectedSeen = 0;
    std::thread asker([&] {
        // Polls the connection 200 times while the worker sends requests; every poll must see it
        // connected.
        for (int i = 0; i < 200; ++i) connectedSeen += manager.IsConnected();
    });
    std::thread worker([&] {
        // The worker calls the link directly from its own thread.
        ControllerLink& link = *manager.Controller();
        for (int i = 0; i < 20; ++i) EXPECT_EQ(link.SetOnOff(0, i % 2 == 0), 1);
        EXPECT_EQ(link.ReadDeviceInfo(), 1);
    });
    worker.join();
    asker.join();
    EXPECT_EQ(connectedSeen, 200);
    // Every completed request must have run on the window thread, even those the worker started.
    for (const SimRequestWindow::Done& done : window.Completed()) EXPECT_EQ(done.thread, window.WindowThreadId());
    // Disconnect is also run on the window thread.
    window.Invoke([&] { manager.Disconnect(); });
}

}  // namespace
