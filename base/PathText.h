// PathText: file-system paths carried as UTF-16 text and back without loss, and shown in messages.
//
// A path is bytes. They are UTF-8 as a rule, but a folder copied from an old disk may be named in
// Shift_JIS or another code page, and such a path must still reach the file it names after it has
// travelled through the text forms of connection strings and statements (std::u16string, QString).
// Every boundary where a path becomes text, or text becomes a path, goes through these functions;
// table values never do (a lone surrogate in a value is refused by the code page as before).
//
// Invariants:
//   1. PathFromText(PathToText(p)) == p for every byte string p.
//   2. Where p is valid UTF-8, PathToText(p) == FromUtf8(p); where t has no lone surrogate,
//      PathFromText(t) == ToUtf8(t). Ordinary paths are thus the text everyone expects.
//   3. A byte that does not belong to a valid UTF-8 sequence (always 0x80-0xFF) is carried as the
//      lone surrogate U+DC00 + byte (U+DC80-U+DCFF), which no valid text contains.
#pragma once

#include <string>
#include <string_view>

namespace base {

// The text of a path: its valid UTF-8 sequences decoded, each other byte as its lone surrogate.
std::u16string PathToText(std::string_view path);

// The path a text names: lone surrogates U+DC80-U+DCFF become their bytes again, everything else
// is written as UTF-8 (another lone surrogate, which no path's text contains, as U+FFFD).
std::string PathFromText(std::u16string_view text);

// A path as messages show it, in UTF-8: each part between '/' that is valid UTF-8 as it is; a
// part that is not, as code page 932 when its bytes are valid there (テスト for the Shift_JIS bytes
// 83 65 83 58 83 67), else with each byte outside UTF-8 as \xNN.
std::string ShownPath(std::string_view path);

}  // namespace base
