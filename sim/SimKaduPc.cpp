/*
 * Builds the simulated machine on real time. It restores the controller's lighting from the state
 * file before the controller is attached to the bus, and saves by writing a .new file and renaming
 * it over the state file.
 */
#include "sim/SimKaduPc.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

SimKaduPc::SimKaduPc(std::filesystem::path stateFile) : stateFile_(std::move(stateFile))
{
    clock.FollowRealTime();
    std::ifstream in(stateFile_, std::ios::binary);
    // LoadSnapshot rejects malformed bytes and leaves the constructed state in place; a file that
    // cannot be opened is skipped.
    if (in) controller.LoadSnapshot({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    bus.Attach(controller);
}

bool SimKaduPc::Save() const
{
    const std::vector<uint8_t> bytes = Snapshot();
    std::filesystem::path temporary = stateFile_;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code error;
    // If the rename fails, the .new file is left behind.
    std::filesystem::rename(temporary, stateFile_, error);
    return !error;
}
