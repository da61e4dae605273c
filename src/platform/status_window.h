#pragma once
// The status window: on Windows (status_window_windows.cpp) it keeps the main thread and
// ends the process when closed or when its end button is pressed. On POSIX systems the main thread stands in its place: it prints where the
// interface is and waits for Ctrl+C (SIGINT) or SIGTERM, then ends the process with
// status 0.
#include <string>

namespace vorn {

// Call first thing in main, before any thread starts. On POSIX systems every thread then
// inherits the blocked termination signals and only RunStatusWindow receives them; on
// Windows the console is set to UTF-8 output with colour sequences.
void PrepareStatusWindow();
// Never returns.
[[noreturn]] void RunStatusWindow(const std::string& url);

}  // namespace vorn
