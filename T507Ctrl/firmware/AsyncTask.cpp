/*
 * Calls OnStart on the caller's thread, then Run and OnFinish on a worker from TaskThreads. Along
 * the way taskState_ moves through Starting, Running and Finishing, and becomes Waited after a
 * wait.
 */
#include "firmware/AsyncTask.h"

AsyncTask::AsyncTask(TaskThreads& threads) : threads_(threads) {}

AsyncTask::~AsyncTask() { EndWorker(); }

bool AsyncTask::Start()
{
    // worker_ is cleared only by EndWorker, so Start refuses even after an earlier worker has
    // ended.
    if (worker_ != nullptr) return false;
    taskState_.store(kTaskStarting);
    OnStart();
    worker_ = threads_.StartAboveNormal([this] { Work(); });
    return worker_ != nullptr;
}

void AsyncTask::Work()
{
    taskState_.store(kTaskRunning);
    const int32_t result = Run();
    taskState_.store(kTaskFinishing);
    OnFinish(result);
}

void AsyncTask::WaitWithMessages()
{
    if (worker_ != nullptr) worker_->WaitDispatching();
    taskState_.store(kTaskWaited);
}

void AsyncTask::SendProgress(const FirmwareProgress& progress)
{
    if (ProgressWindow* window = progressWindow_.load(); window != nullptr) window->SendProgress(progress);
}

void AsyncTask::EndWorker() { worker_.reset(); }
