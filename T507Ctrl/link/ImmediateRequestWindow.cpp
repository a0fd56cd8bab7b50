/*
 * Runs each request at once on the sending thread under a recursive lock, so a nested send on that
 * thread proceeds, and traces each executed non-null message.
 */
#include "link/ImmediateRequestWindow.h"

#include "link/DebugTrace.h"
#include "link/Message.h"

int32_t ImmediateRequestWindow::SendRequest(Message* message)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return HandleRequest(message);
}

void ImmediateRequestWindow::OnRequestDone(int32_t result, Message* message)
{
    if (message != nullptr) TraceRequest(result, *message, traceSource_.c_str(), traceLine_);
}
