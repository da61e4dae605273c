#pragma once
// Console log lines. Two forms, both on standard output, one whole line per call (calls
// from different threads never interleave within a line):
//  - stamped: "[" cyan(time) "] [" colour(tag) "] " message, the time with milliseconds for
//    the tags SYS and DEBUG;
//  - plain: "[tag] message".
// Never pass a password or a session identifier to either.
#include <initializer_list>
#include <string>
#include <string_view>

namespace vorn {

void LogStamped(std::string_view tag, std::string_view message);
// The message made of `pieces`, put together in the log's buffer.
void LogStamped(std::string_view tag, std::initializer_list<std::string_view> pieces);
void LogPlain(std::string_view tag, std::string_view message);
// One raw line on standard output (a line feed is appended).
void PrintLine(std::string_view line);
// The stamped line as it would be printed, without the line feed (for tests).
std::string StampedLine(std::string_view tag, std::string_view message);

}  // namespace vorn
