/*
 * Tests how a request message travels from the link to a transport. ExecuteMessage runs one
 * message according to its direction. A request window decides whether a request runs, on which
 * thread, and how it is traced. BoHandler hands out messages, keeps a limited pool of retired
 * ones, and notifies only about messages that own their data. RecordingTransport takes the place
 * of the device transport and records every read and write, so each test checks exactly what
 * reached it.
 */
#include "LinkStack.h"

#include "link/Handler.h"

#include <thread>

namespace {

using namespace linktest;

// A transport that records what it was asked to do.
class RecordingTransport final : public CommInter {
public:
    int32_t CountPresent() override { return 0; }
    // Open and IsOpen always report 1, so every test here runs without a connection step.
    int32_t Open(int32_t) override { return 1; }
    int32_t IsOpen() override { return 1; }
    // Records the requested count and, for a non-empty buffer, puts 0x42 in the first byte. It
    // returns the full count as though every byte arrived, so tests can see read data reach the
    // caller's buffer.
    int32_t Read(uint8_t* buffer, int32_t count) override
    {
        reads.push_back(count);
        if (count > 0) buffer[0] = 0x42;
        return count;
    }
    // Logs the call separately, then delegates to Read, so a ReadArrived call appears in both
    // arrivedReads and reads.
    int32_t ReadArrived(uint8_t* buffer, int32_t count) override
    {
        arrivedReads.push_back(count);
        return Read(buffer, count);
    }
    // Keeps a copy of the written bytes and returns 1 whatever the count.
    int32_t Write(const uint8_t* buffer, int32_t count) override
    {
        writes.emplace_back(buffer, buffer + count);
        return 1;
    }
    int32_t Close() override { return 0; }

    // Counts passed to ReadArrived, in call order.
    std::vector<int32_t> arrivedReads;

    std::vector<int32_t> reads;
    std::vector<Bytes> writes;
};

// A write returns the transport's 1, and a read of 3 returns 3 and sets data[0] to 0x42. Direction
// 7, a null transport and a null message each return 0 without touching the transport. That is why
// exactly one write and one read of 3 are recorded.
TEST(ExecuteMessage, RunsTheMessageByItsDirection)
{
    RecordingTransport transport;
    uint8_t data[3] = {1, 2, 3};
    Message message;
    message.Set(Message::kWrite, data, 3, &transport, false);
    EXPECT_EQ(ExecuteMessage(&message), 1);
    message.Set(Message::kRead, data, 3, &transport, false);
    EXPECT_EQ(ExecuteMessage(&message), 3);
    EXPECT_EQ(data[0], 0x42);
    message.Set(7, data, 3, &transport, false);
    EXPECT_EQ(ExecuteMessage(&message), 0);
    message.Set(Message::kWrite, data, 3, nullptr, false);
    EXPECT_EQ(ExecuteMessage(&message), 0);
    EXPECT_EQ(ExecuteMessage(nullptr), 0);
    EXPECT_EQ(transport.writes.size(), 1u);
    EXPECT_EQ(transport.reads, std::vector<int32_t>{3});
}

TEST(RequestWindowDispatch, WindowWithoutExecutorRunsAndTracesNothing)
{
    SimTraceSink trace;
    RecordingTransport transport;
    DirectRequestWindow window;
    ControllerLink link;
    link.Attach(&transport, &window);
    // With no executor, Restart returns 0, and nothing is written, completed or traced.
    window.SetRequestExecutor(nullptr);
    EXPECT_EQ(link.Restart(), 0);
    EXPECT_TRUE(transport.writes.empty());
    EXPECT_TRUE(window.Completed().empty());
    EXPECT_TRUE(trace.Lines().empty());
}

TEST(RequestWindowDispatch, LinkWithoutWindowSendsNothing)
{
    RecordingTransport transport;
    ControllerLink link;
    link.Attach(&transport, nullptr);
    EXPECT_EQ(link.Restart(), 0);
    EXPECT_TRUE(transport.writes.empty());
}

// Each window completes the requests made while it is set: main 1, firmware 1, then main again for
// 2. The main window keeps ExecuteMessage across the switch, so switching back works. The trace
// line names the window and shows the command, data and result.
TEST(RequestWindowDispatch, AfterSetWindowRequestsRunAndAreTracedInTheNewWindow)
{
    SimTraceSink trace;
    RecordingTransport transport;
    DirectRequestWindow mainWindow;
    DirectRequestWindow firmwareWindow;
    ControllerLink link;
    link.Attach(&transport, &mainWindow);
    ASSERT_EQ(link.Restart(), 1);
    link.SetWindow(&firmwareWindow);
    ASSERT_EQ(link.Restart(), 1);
    EXPECT_EQ(mainWindow.GetRequestExecutor(), &ExecuteMessage);   // keeps its executor
    EXPECT_EQ(mainWindow.Completed().size(), 1u);
    EXPECT_EQ(firmwareWindow.Completed().size(), 1u);
    ASSERT_EQ(trace.Lines().size(), 2u);
    EXPECT_EQ(trace.Lines()[1], L"DirectRequestWindow(0) : CMD: [FF]   DATA: [ 10 ]   RESULT: [TRUE]\r\n");
    link.SetWindow(&mainWindow);
    ASSERT_EQ(link.Restart(), 1);
    EXPECT_EQ(mainWindow.Completed().size(), 2u);
}

// Ten SetOnOff calls and one ReadRaw come from a worker thread, and one Restart comes from the
// window thread. That makes 12 completed requests, all on the window thread. There are 11 writes
// (10 SetOnOff plus Restart), because ReadRaw only reads.
TEST(RequestWindowDispatch, RequestsFromAWorkerRunOnTheWindowThread)
{
    RecordingTransport transport;
    ThreadRequestWindow window;
    ControllerLink link;
    link.Attach(&transport, &window);

    // Each call blocks until the window thread has run it, so the result and the read byte are
    // checked on the worker.
    std::thread worker([&] {
        for (int i = 0; i < 10; ++i) EXPECT_EQ(link.SetOnOff(1, true), 1);
        uint8_t byte = 0;
        EXPECT_EQ(link.ReadRaw(&byte, 1), 1);
        EXPECT_EQ(byte, 0x42);
    });
    worker.join();
    // A request from the window thread itself runs at once.
    window.Invoke([&] { EXPECT_EQ(link.Restart(), 1); });

    const std::vector<SimRequestWindow::Done> done = window.Completed();
    ASSERT_EQ(done.size(), 12u);
    for (const SimRequestWindow::Done& each : done) EXPECT_EQ(each.thread, window.WindowThreadId());
    EXPECT_EQ(transport.writes.size(), 11u);
}

// Each of the 25 messages has a null transport of its own, so the handler's transport writes it,
// giving 25 writes. Only kPoolLimit retired messages stay pooled.
TEST(BoHandlerPool, KeepsAtMostTwentyRetiredMessages)
{
    RecordingTransport transport;
    BoHandler handler;
    handler.SetTransport(&transport);
    std::vector<Message*> messages;
    for (int i = 0; i < 25; ++i) messages.push_back(handler.NewMessage());
    uint8_t data[2] = {0xAB, 0xCD};
    for (Message* message : messages) {
        message->Set(Message::kWrite, data, 2, nullptr, true);
        EXPECT_EQ(handler.Process(message), 1);   // the handler's transport executes it
    }
    EXPECT_EQ(handler.PooledCount(), BoHandler::kPoolLimit);
    EXPECT_EQ(transport.writes.size(), 25u);

    // Taking one from the pool lowers the pooled count by one and returns the message reset to
    // kNotSet with no data.
    Message* reused = handler.NewMessage();   // comes back cleared
    EXPECT_EQ(reused->GetDirection(), Message::kNotSet);
    EXPECT_EQ(reused->Data(), nullptr);
    EXPECT_EQ(handler.PooledCount(), BoHandler::kPoolLimit - 1);
    handler.Process(reused);
}

// Only the message whose last Set argument is true produces a notice. The owned read returns 2,
// and its data shows 0x42 from the read followed by the untouched 0x02.
TEST(BoHandlerPool, NotifiesOnlyAboutMessagesThatOwnTheirData)
{
    RecordingTransport transport;
    BoHandler handler;
    handler.SetTransport(&transport);
    std::vector<std::pair<int32_t, Bytes>> notices;
    handler.SetNotification([&](int32_t result, Message* message) {
        notices.emplace_back(result, Bytes(message->Data(), message->Data() + message->Length()));
    });
    uint8_t data[2] = {0x01, 0x02};
    Message* borrowed = handler.NewMessage();
    borrowed->Set(Message::kWrite, data, 2, nullptr, false);
    handler.Process(borrowed);
    Message* owned = handler.NewMessage();
    owned->Set(Message::kRead, data, 2, nullptr, true);
    handler.Process(owned);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, 2);
    EXPECT_EQ(notices[0].second, (Bytes{0x42, 0x02}));
}

}  // namespace
