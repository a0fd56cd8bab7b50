#pragma once

#include "FuzzInput.h"

#include "link/DebugTrace.h"
#include "link/Message.h"
#include "link/RequestWindow.h"

// A request window that runs each request at once on the calling thread and checks its
// result: a read gives at most the bytes asked for, a write 1 or 0. It writes the
// request trace as the program's windows do.
class CheckingRequestWindow final : public RequestWindow {
public:
    int32_t SendRequest(Message* message) override { return HandleRequest(message); }

protected:
    void OnRequestDone(int32_t result, Message* message) override
    {
        FUZZ_CHECK(message != nullptr);
        if (message->GetDirection() == Message::kRead) {
            FUZZ_CHECK(result >= 0 && result <= message->Length());
        } else {
            FUZZ_CHECK(result == 0 || result == 1);
        }
        TraceRequest(result, *message, L"CheckingRequestWindow.h", __LINE__);
    }
};
