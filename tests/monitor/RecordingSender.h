/*
 * Collects SendReading calls from any thread under one mutex. Sent returns a copy of the list.
 * WaitFor blocks until a reading of the given kind is present or the timeout, ten seconds by
 * default, passes.
 */
#pragma once

#include "monitor/ReadingSender.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

struct SentReading {
    WindowHandle target;
    Reading reading;
    int32_t value;

    bool operator==(const SentReading&) const = default;
};

// Keeps every reading sent, from any thread; a test can wait for one of a kind.
class RecordingSender final : public ReadingSender {
public:
    void SendReading(WindowHandle target, Reading reading, int32_t value) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sent_.push_back({target, reading, value});
        }
        // Notifies after the lock is released, so a woken waiter can take it at once.
        changed_.notify_all();
    }

    std::vector<SentReading> Sent() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }

    bool WaitFor(Reading reading, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate rescans the whole list on every wake. A reading sent before WaitFor began
        // still counts, and a spurious wake does not end the wait early. It returns false on
        // timeout.
        return changed_.wait_for(lock, timeout, [&] {
            for (const SentReading& sent : sent_) {
                if (sent.reading == reading) return true;
            }
            return false;
        });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SentReading> sent_;
};
