#pragma once

#include "FuzzInput.h"

#include "link/ImmediateRequestWindow.h"
#include "link/Message.h"

// A request window that runs each request at once on the calling thread and checks its
// result: a read gives at most the bytes asked for, a write 1 or 0. It writes the
// request trace as the program's windows do.
class CheckingRequestWindow final : public ImmediateRequestWindow {
public:
    CheckingRequestWindow() : ImmediateRequestWindow(L"CheckingRequestWindow.h", __LINE__) {}

protected:
    void OnRequestDone(int32_t result, Message* message) override
    {
        FUZZ_CHECK(message != nullptr);
        if (message->GetDirection() == Message::kRead) {
            FUZZ_CHECK(result >= 0 && result <= message->Length());
        } else {
            FUZZ_CHECK(result == 0 || result == 1);
        }
        ImmediateRequestWindow::OnRequestDone(result, message);
    }
};
