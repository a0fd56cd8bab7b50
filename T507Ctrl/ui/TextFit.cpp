/*
 * Cuts text to fit a width with an ellipsis after it, finding by halving how many characters to
 * keep and measuring each try with the caller's function.
 */
#include "ui/TextFit.h"

namespace {

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

std::wstring Shortened(const std::wstring& text, size_t keep)
{
    std::wstring start = text.substr(0, keep);
    // A high surrogate left at the end by the cut is dropped, so no pair is split.
    if (!start.empty() && IsHighSurrogate(start.back())) start.pop_back();
    while (!start.empty() && start.back() == L' ') start.pop_back();
    return start + kEllipsis;
}

}  // namespace

std::wstring FitWithEllipsis(const std::wstring& text, float width,
                             const std::function<float(const std::wstring&)>& measure)
{
    if (!measure || measure(text) <= width) return text;
    // Widths grow with the start kept: the longest start that fits, by halving.
    size_t fits = 0;
    size_t tooLong = text.size();
    // Invariant: keeping fits characters fits, and keeping tooLong does not. Zero is taken to fit
    // even when the ellipsis alone is wider. For length 10 the first try is 5, then 7 or 2.
    while (tooLong - fits > 1) {
        const size_t middle = fits + (tooLong - fits) / 2;
        if (measure(Shortened(text, middle)) <= width) fits = middle;
        else tooLong = middle;
    }
    return Shortened(text, fits);
}
