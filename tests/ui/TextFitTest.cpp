#include "ui/TextFit.h"

#include <gtest/gtest.h>

namespace {

// Ten units a character, the ellipsis five.
float Width(const std::wstring& text)
{
    float width = 0;
    for (wchar_t c : text) width += c == kEllipsis[0] ? 5.0f : 10.0f;
    return width;
}

TEST(FitWithEllipsis, KeepsTheStartThatFitsWithAnEllipsis)
{
    const struct {
        const wchar_t* text;
        float width;
        const wchar_t* expected;
    } cases[] = {
        {L"V 1.0.3", 70, L"V 1.0.3"},                       // fits exactly
        {L"V 1.0.3", 69, L"V 1.0.\u2026"},
        {L"V T507-LC 1.3.0", 60, L"V T50\u2026"},
        {L"V T507-LC 1.3.0", 24, L"V\u2026"},               // no blank before the ellipsis
        {L"LUMIVAR", 4, L"\u2026"},                         // nothing fits
        {L"", 0, L""},
        {L"AB\xD83D\xDCA1", 29, L"AB\u2026"},               // a surrogate pair is not split
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitWithEllipsis(c.text, c.width, Width), c.expected) << c.width;
    }
}

}  // namespace
