// lumivar's command line, any arguments (NUL-separated in the input): a line that is
// accepted never carries a value out of range, and every command has its help.
#include "FuzzInput.h"

#include "linux/CommandLine.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size && arguments.size() < 24; ++i) {
        if (data[i] == 0) arguments.emplace_back();
        else arguments.back().push_back(static_cast<char>(data[i]));
    }
    const ParseResult parsed = ParseCommandLine(arguments);
    const CommandLine& line = parsed.line;
    FUZZ_CHECK(!HelpText(line.command).empty());
    if (!parsed.error.empty() || line.help || line.version) return 0;

    FUZZ_CHECK(line.command != Command::kNone);
    const SetRequest& set = line.set;
    FUZZ_CHECK(set.location >= -1 && set.location <= 1);
    if (set.mode) FUZZ_CHECK(*set.mode >= 0 && *set.mode <= 6);
    if (set.level) FUZZ_CHECK(*set.level >= 1 && *set.level <= 8);
    if (line.command == Command::kSet) FUZZ_CHECK(set.on || set.mode || set.level || set.color);
    if (line.command == Command::kFirmware) FUZZ_CHECK(!line.firmwareFile.empty());
    FUZZ_CHECK(!CommandName(line.command).empty());
    return 0;
}
