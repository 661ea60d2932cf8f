// The text form of stored items: values are kept as lines, each ended by CR LF, in the system's
// ANSI code page; a value the code page cannot hold is kept as UTF-8 with a byte-order mark.
#pragma once

#include <string>
#include <vector>

#include "core/text/text_codec.h"

namespace kavrin {

// Splits text into lines at CR LF, lone CR or lone LF; a NUL ends the text. A final line end
// does not start another line.
std::vector<std::string> splitLines(const std::string& text);

// The lines of a text, each followed by CR LF.
std::string joinLinesCrLf(const std::string& text);

// The bytes of an item file for a value.
std::string encodeItemFile(const std::string& value, const AnsiCodec& codec);

// The text read back from an item file's bytes: decoded by its byte-order mark (UTF-8,
// UTF-16 LE or BE) or from the code page, then each line followed by CR LF.
std::string decodeItemFile(const std::string& bytes, const AnsiCodec& codec);

}  // namespace kavrin
