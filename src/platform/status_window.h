#pragma once
// The status window: on the desktop build it keeps the main thread and ends the process
// when closed. On POSIX systems the main thread stands in its place: it prints where the
// interface is and waits for Ctrl+C (SIGINT) or SIGTERM, then ends the process with
// status 0.
#include <string>

namespace vorn {

// Call first thing in main, before any thread starts, so that every thread inherits the
// blocked termination signals and only RunStatusWindow receives them.
void PrepareStatusWindow();
// Never returns.
[[noreturn]] void RunStatusWindow(const std::string& url);

}  // namespace vorn
