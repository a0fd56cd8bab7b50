#pragma once

#include <functional>
#include <string>

// The text itself when it fits in `width`; otherwise its longest start that fits with
// an ellipsis after it (only the ellipsis when nothing does). `measure` gives a text's
// width in the same unit as `width`. A surrogate pair is never split.
std::wstring FitWithEllipsis(const std::wstring& text, float width,
                             const std::function<float(const std::wstring&)>& measure);

inline constexpr wchar_t kEllipsis[] = L"\u2026";
