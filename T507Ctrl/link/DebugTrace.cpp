/*
 * Formats trace text and hands it to one installable sink, and does no formatting while no sink is
 * installed. DebugTrace writes the source file, then "(line) : ", then the printf-style wide
 * message. RequestTraceLine turns a request message that parses as a frame into its command, its
 * payload bytes in hex and its result, and TraceRequest passes that line through DebugTrace. The
 * sink pointer is atomic, so it can be swapped while other threads trace.
 */
#include "link/DebugTrace.h"

#include "link/Frame.h"
#include "link/Message.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

std::atomic<TraceSink*> g_sink{nullptr};

constexpr uint8_t kUntracedCommand = 0x09;
// Buffer sizes tried run 256, 512 and so on up to 1 << 20 wide characters; a message still too
// long at that size is dropped.
constexpr size_t kMaxTraceCharacters = 1 << 20;

// vswprintf cannot count ahead on every C runtime: grow the buffer until it fits.
bool FormatWide(std::wstring& out, const wchar_t* format, va_list args)
{
    for (size_t size = 256; size <= kMaxTraceCharacters; size *= 2) {
        std::vector<wchar_t> buffer(size);
        va_list copy;
        // Each attempt works on a copy, because a va_list is used up once vswprintf has walked it.
        va_copy(copy, args);
        const int written = std::vswprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        // A negative result means the text did not fit or the format failed; written must stay
        // below size to leave room for the terminator.
        if (written >= 0 && static_cast<size_t>(written) < size) {
            out.assign(buffer.data(), static_cast<size_t>(written));
            return true;
        }
    }
    return false;
}

void AppendAscii(std::wstring& out, const char* text)
{
    for (; *text != '\0'; ++text) out.push_back(static_cast<wchar_t>(*text));
}

}  // namespace

// Returns the sink that was installed before, so a caller can put it back later.
TraceSink* InstallTraceSink(TraceSink* sink)
{
    return g_sink.exchange(sink);
}

void DebugTrace(const wchar_t* format, const wchar_t* sourceFile, int line, ...)
{
    TraceSink* sink = g_sink.load();
    if (sink == nullptr || format == nullptr) return;

    // The prefix is formatted on its own, so a '%' in a file name cannot upset it.
    std::wstring text = sourceFile != nullptr ? sourceFile : L"";
    char number[24];   // room for "(-2147483648) : "
    std::snprintf(number, sizeof number, "(%d) : ", line);
    AppendAscii(text, number);

    std::wstring message;
    va_list args;
    va_start(args, line);
    const bool formatted = FormatWide(message, format, args);
    va_end(args);
    if (!formatted) return;
    text += message;
    if (text.empty()) return;
    sink->Write(text);
}

std::wstring RequestTraceLine(int32_t result, const Message& message)
{
    if (message.Data() == nullptr || message.Length() <= 0) return {};
    Frame frame;
    if (frame.Parse(message.Data(), static_cast<size_t>(message.Length())) == 0) return {};
    if (frame.Command() == kUntracedCommand) return {};

    char piece[32];
    std::wstring line;
    std::snprintf(piece, sizeof piece, "cmd: [%02X]", frame.Command());
    AppendAscii(line, piece);
    AppendAscii(line, "   data: [ ");
    for (uint16_t i = 0; i < frame.Length(); ++i) {
        std::snprintf(piece, sizeof piece, "%02X ", frame.Bytes()[i]);
        AppendAscii(line, piece);
    }
    AppendAscii(line, "]   result: [");
    AppendAscii(line, result != 0 ? "TRUE" : "FALSE");
    AppendAscii(line, "]\r\n");
    // Hex digits already come out upper case from %02X; this loop only turns the labels into
    // "CMD", "DATA" and "RESULT".
    for (wchar_t& c : line) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return line;
}

void TraceRequest(int32_t result, const Message& message, const wchar_t* sourceFile, int line)
{
    const std::wstring text = RequestTraceLine(result, message);
    // The line goes in as the argument of "%ls", not as the format, so none of its characters is
    // read as a conversion.
    if (!text.empty()) DebugTrace(L"%ls", sourceFile, line, text.c_str());
}
