#pragma once

#include "link/RequestWindow.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

// A request window without a window thread: each request runs at once on the thread
// that sends it, one at a time (a request sent while one runs on the same thread runs
// inside it, as a window's nested send does), and is traced under the given source.
// The command line runs its requests here; the simulator's and the fuzz targets'
// windows build on it.
class ImmediateRequestWindow : public RequestWindow {
public:
    explicit ImmediateRequestWindow(std::wstring traceSource, int32_t traceLine = 0)
        : traceSource_(std::move(traceSource)), traceLine_(traceLine)
    {
    }

    int32_t SendRequest(Message* message) override;

protected:
    // Writes the request trace.
    void OnRequestDone(int32_t result, Message* message) override;

private:
    const std::wstring traceSource_;
    const int32_t traceLine_;
    std::recursive_mutex mutex_;
};
