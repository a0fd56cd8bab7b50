#pragma once

#include "base/Pauses.h"

// The program's fixed pauses take no time here: a run is one pass through the code.
class NoPauses final : public Pauses {
public:
    void Sleep(uint32_t /*milliseconds*/) override {}
};
