/*
 * Records each finished request's result, calling thread, direction and bytes for tests to read,
 * and runs ThreadRequestWindow's requests on a worker thread of its own. Invoke hands work to that
 * thread's loop and blocks until it has run, so SendRequest returns the handler's result as if
 * called directly.
 */
#include "sim/SimRequestWindows.h"

#include "link/Message.h"

#include <future>

std::vector<SimRequestWindow::Done> SimRequestWindow::Completed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return completed_;
}

void SimRequestWindow::ForgetCompleted()
{
    std::lock_guard<std::mutex> lock(mutex_);
    completed_.clear();
}

void SimRequestWindow::OnRequestDone(int32_t result, Message* message)
{
    Done done;
    done.result = result;
    done.thread = std::this_thread::get_id();
    if (message != nullptr) {
        done.direction = message->GetDirection();
        if (message->Data() != nullptr && message->Length() > 0) {
            // The bytes are copied before the base handler runs, so the record keeps the message
            // as it arrived.
            done.bytes.assign(message->Data(), message->Data() + message->Length());
        }
    }
    ImmediateRequestWindow::OnRequestDone(result, message);
    std::lock_guard<std::mutex> lock(mutex_);
    completed_.push_back(std::move(done));
}

ThreadRequestWindow::ThreadRequestWindow() : SimRequestWindow(L"ThreadRequestWindow"), thread_([this] { Loop(); }) {}

ThreadRequestWindow::~ThreadRequestWindow()
{
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ThreadRequestWindow::Loop()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(queueMutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // The loop ends only once the queue is empty, so work queued before stopping still
            // runs.
            if (queue_.empty()) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}

void ThreadRequestWindow::Invoke(const std::function<void()>& work)
{
    // On the worker thread itself, queuing and then waiting would deadlock, so the work runs at
    // once.
    if (std::this_thread::get_id() == thread_.get_id()) {
        work();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Once stopping, the work is dropped unrun; SendRequest then returns 0.
        if (stopping_) return;
        // Capturing by reference holds because Invoke waits on finished below.
        queue_.push_back([&work, &done] {
            work();
            done.set_value();
        });
    }
    wake_.notify_one();
    finished.wait();
}

int32_t ThreadRequestWindow::SendRequest(Message* message)
{
    int32_t result = 0;
    Invoke([this, message, &result] { result = HandleRequest(message); });
    return result;
}
