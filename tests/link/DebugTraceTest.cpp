/*
 * Checks the trace output path: DebugTrace formats printf-style wide text, puts a "file(line) : "
 * prefix in front of it and passes it to the installed sink. DEBUG_TRACE fills in the calling
 * source file. RequestTraceLine renders one request as a CMD/DATA/RESULT line. A SimTraceSink
 * declared in a test collects the lines written during that test, and the stack fixture's own sink
 * shows which requests the link traces while they run.
 */
#include "LinkStack.h"

#include "link/DebugTrace.h"

#include <limits>

namespace {

using namespace linktest;

TEST(DebugTrace, PrefixesFileAndLineToTheFormattedText)
{
    SimTraceSink trace;
    // Arguments are the format, then the file name, then the line number, then the values the
    // format consumes.
    DebugTrace(L"dpi:%d\r\n", L"T507CtrlDlg.cpp", 412, 144);
    DebugTrace(L"ReadMaxRGBSettings,location:%u,r:%u,g:%u,B:%u\r\n", L"T507CtrlDlg.cpp", 7, 1u, 0u, 255u, 0u);
    // The file name is not used as a format, so the '%' in "100%(odd).cpp" appears unchanged in
    // the prefix.
    DebugTrace(L"name:%ls\r\n", L"100%(odd).cpp", 1, L"wide");
    DebugTrace(L"H:%f\r\n", L"x.cpp", 2, 0.5);
    // The widest line number keeps the whole " : " separator.
    DebugTrace(L"n\r\n", L"x.cpp", std::numeric_limits<int>::min());
    // Each call yields exactly one line, in call order. %u, %ls and %f keep their printf meanings,
    // so 0.5 prints as 0.500000.
    EXPECT_EQ(trace.Lines(), (std::vector<std::wstring>{
                                 L"T507CtrlDlg.cpp(412) : dpi:144\r\n",
                                 L"T507CtrlDlg.cpp(7) : ReadMaxRGBSettings,location:1,r:0,g:255,B:0\r\n",
                                 L"100%(odd).cpp(1) : name:wide\r\n",
                                 L"x.cpp(2) : H:0.500000\r\n",
                                 L"x.cpp(-2147483648) : n\r\n",
                             }));
}

TEST(DebugTrace, MacroNamesThisSourceFile)
{
    SimTraceSink trace;
    DEBUG_TRACE(L"Failed to lock to 2D mode\r\n");
    ASSERT_EQ(trace.Lines().size(), 1u);
    const std::wstring line = trace.Lines()[0];
    // The macro passes the compiling file's name, which may include a directory, so only the name
    // and the opening parenthesis are searched for and the line number between them is not
    // checked.
    EXPECT_NE(line.find(L"DebugTraceTest.cpp("), std::wstring::npos);
    const std::wstring ending = L") : Failed to lock to 2D mode\r\n";
    ASSERT_GT(line.size(), ending.size());
    EXPECT_EQ(line.substr(line.size() - ending.size()), ending);
}

TEST(DebugTrace, LongLinesAreWrittenWhole)
{
    SimTraceSink trace;
    // With 5000 characters the expected line is the prefix plus the whole text, so no fixed-size
    // formatting buffer may truncate it.
    const std::wstring text(5000, L'x');
    DebugTrace(L"%ls", L"f", 1, text.c_str());
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_EQ(trace.Lines()[0], L"f(1) : " + text);
}

TEST(DebugTrace, WithoutSinkNothingIsWritten)
{
    // Installing null returns the sink that was in place, and that sink is put back so tracing in
    // later tests is not lost.
    TraceSink* previous = InstallTraceSink(nullptr);
    DebugTrace(L"nothing\r\n", L"f", 1);   // must simply not crash
    InstallTraceSink(previous);
}

// Copies the bytes out because Build returns a pointer into the local Frame, which is gone once
// this returns.
Bytes WireBytes(uint8_t command, const Bytes& payload, uint16_t access)
{
    Frame frame;
    const uint8_t* wire = frame.Build(command, payload.data(), static_cast<uint16_t>(payload.size()), access);
    return Bytes(wire, wire + frame.Length());
}

// Wraps raw wire bytes in a Message with the given direction and returns the trace line produced
// for it.
std::wstring LineFor(int32_t result, int32_t direction, Bytes bytes)
{
    Message message;
    message.Set(direction, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, false);
    return RequestTraceLine(result, message);
}

TEST(RequestTraceLine, ExactTextInUpperCase)
{
    // Bytes print as upper-case two-digit hex. Any nonzero result prints TRUE (even 29), and zero
    // prints FALSE. An empty payload still keeps the space inside the brackets.
    EXPECT_EQ(LineFor(1, Message::kWrite, WireBytes(0xFF, {0x10}, Frame::kAccessSet)),
              L"CMD: [FF]   DATA: [ 10 ]   RESULT: [TRUE]\r\n");
    EXPECT_EQ(LineFor(0, Message::kWrite, WireBytes(0x04, {0x80, 0x00, 0x00, 0xFF, 0x00, 0x00}, Frame::kAccessSet)),
              L"CMD: [04]   DATA: [ 80 00 00 FF 00 00 ]   RESULT: [FALSE]\r\n");
    EXPECT_EQ(LineFor(1, Message::kWrite, WireBytes(0x00, {}, Frame::kAccessGet)),
              L"CMD: [00]   DATA: [ ]   RESULT: [TRUE]\r\n");
    EXPECT_EQ(LineFor(29, Message::kRead, WireBytes(0xab, {0xcd}, Frame::kAccessGet)),
              L"CMD: [AB]   DATA: [ CD ]   RESULT: [TRUE]\r\n");
}

TEST(RequestTraceLine, NothingForCommand09OrWithoutAFrame)
{
    // No line is produced for command 0x09, or for a buffer without a complete frame: a frame
    // missing its last end byte, twelve zero bytes with no start, or a message never set.
    EXPECT_EQ(LineFor(1, Message::kWrite, WireBytes(0x09, {0x01}, Frame::kAccessSet)), L"");
    Bytes truncated = WireBytes(0x06, {0x01}, Frame::kAccessGet);
    truncated.pop_back();
    EXPECT_EQ(LineFor(11, Message::kRead, truncated), L"");
    EXPECT_EQ(LineFor(0, Message::kRead, Bytes(12, 0)), L"");
    Message empty;
    EXPECT_EQ(RequestTraceLine(0, empty), L"");
}

// Through the whole stack: a get is traced twice, request and reply; a read that timed
// out is not traced; a failed write is traced with FALSE.
TEST_F(LinkStack, RequestsAreTracedAsTheyRun)
{
    ConnectAndReadInfo();
    ASSERT_EQ(Link().ReadModeState(), 1);
    controller.InjectReplyFault(SimReplyFault::kNoReply, 5, 0x06);
    ASSERT_EQ(Link().ReadModeState(), 0);
    controller.Remove();
    ASSERT_EQ(Link().SetOnOff(1, true), 0);

    std::vector<std::wstring> lines = trace.Lines();
    // Strips the "file(line) : " prefix so the comparison does not depend on where in the link
    // each line was traced.
    for (std::wstring& line : lines) line = line.substr(line.find(L" : ") + 3);
    std::vector<std::wstring> expected{
        L"CMD: [06]   DATA: [ 00 ]   RESULT: [TRUE]\r\n",
        L"CMD: [06]   DATA: [ 01 ]   RESULT: [TRUE]\r\n",
    };
    // Five request lines with no replies between them: each unanswered request under the injected
    // fault is traced as it is written, and the timed-out reads are not traced.
    for (int i = 0; i < 5; ++i) expected.push_back(L"CMD: [06]   DATA: [ 00 ]   RESULT: [TRUE]\r\n");
    // After removal the SetOnOff(1, true) write fails, and it is expected as payload 81 00 01 with
    // FALSE.
    expected.push_back(L"CMD: [03]   DATA: [ 81 00 01 ]   RESULT: [FALSE]\r\n");
    EXPECT_EQ(lines, expected);
}

}  // namespace
