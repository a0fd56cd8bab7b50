#pragma once

#include <string>
#include <string_view>

// Text at the edges of the Linux front (files, arguments, the terminal) is UTF-8; the
// core speaks wide text. Bytes that are not UTF-8 become U+FFFD, never an error.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
