// The request trace line (RequestTraceLine, TraceRequest, DebugTrace) of a message of
// any bytes, length and result, as the main window and the firmware dialog write it
// for every executed request, with any source file name in the prefix.
#include "FuzzInput.h"

#include "link/DebugTrace.h"
#include "link/Frame.h"
#include "link/Message.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class LastLineSink final : public TraceSink {
public:
    void Write(const std::wstring& line) override
    {
        lines.push_back(line);
    }
    std::vector<std::wstring> lines;
};

LastLineSink g_sink;

void AppendHex(std::wstring& out, uint8_t byte)
{
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
}

// The line as it must read for a frame: "CMD: [cc]   DATA: [ pp pp ]   RESULT: [TRUE]\r\n".
std::wstring ExpectedLine(const Frame& frame, int32_t result)
{
    std::wstring line = L"CMD: [";
    AppendHex(line, frame.Command());
    line += L"]   DATA: [ ";
    for (size_t i = 0; i < frame.Length(); ++i) {
        AppendHex(line, frame.Bytes()[i]);
        line += L' ';
    }
    line += result != 0 ? L"]   RESULT: [TRUE]\r\n" : L"]   RESULT: [FALSE]\r\n";
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (InstallTraceSink(&g_sink), true);
    (void)installed;
    g_sink.lines.clear();

    FuzzInput in(data, size);
    const auto result = static_cast<int32_t>(in.Long());
    const uint8_t lengthChoice = in.Byte();
    const std::wstring sourceFile = in.Text();
    const int sourceLine = static_cast<int32_t>(in.Long());
    const std::vector<uint8_t> bytes = in.Rest();
    // The message's bytes in a heap block of exactly their size.
    auto exact = std::make_unique<uint8_t[]>(bytes.size() + 1);
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    // Mostly the whole buffer; sometimes a length that is shorter, 0 or negative.
    int32_t length = static_cast<int32_t>(bytes.size());
    if (lengthChoice >= 0xF0) length = 0xF0 - static_cast<int32_t>(lengthChoice);
    else if (lengthChoice >= 0xC0 && length != 0) length = static_cast<int32_t>(lengthChoice % bytes.size());

    Message message;
    message.Set(lengthChoice & 1 ? Message::kRead : Message::kWrite, exact.get(), length, nullptr, false);
    const std::wstring line = RequestTraceLine(result, message);

    Frame frame;
    const bool framed = length > 0 && frame.Parse(exact.get(), static_cast<size_t>(length)) == 1;
    if (!framed || frame.Command() == 0x09) {
        FUZZ_CHECK(line.empty());
    } else {
        FUZZ_CHECK(frame.Length() <= Frame::kMaxParsedPayload);
        FUZZ_CHECK(line == ExpectedLine(frame, result));
    }

    // Written through the sink with the "file(line) : " prefix, whatever the file name holds.
    TraceRequest(result, message, sourceFile.c_str(), sourceLine);
    if (line.empty()) {
        FUZZ_CHECK(g_sink.lines.empty());
    } else {
        FUZZ_CHECK(g_sink.lines.size() == 1);
        const std::wstring prefix = sourceFile.substr(0, sourceFile.find(L'\0')) + L"(" +
                                    std::to_wstring(sourceLine) + L") : ";
        FUZZ_CHECK(g_sink.lines[0] == prefix + line);
    }
    return 0;
}
