#pragma once
// The status window: on Windows (status_window_windows.cpp) it keeps the main thread and
// ends the process when closed or when its end button is pressed. On POSIX systems the
// main thread stands in its place: it prints where the interface is and waits for Ctrl+C
// (SIGINT) or SIGTERM, runs the shutdown work, then ends the process with status 0.
#include <chrono>
#include <functional>
#include <string>

namespace vorn {

// Call first thing in main, before any thread starts. On POSIX systems every thread then
// inherits the blocked termination signals and only RunStatusWindow receives them.
void PrepareStatusWindow();
// Never returns.
[[noreturn]] void RunStatusWindow(const std::string& url);

// The work to do once the process is asked to end, before it ends with status 0 (stop
// serving, stop the scheduler, close the database). Should it take longer than `limit`,
// or a second request to end arrive meanwhile, the process ends at once with status 1.
void SetShutdown(std::function<void()> work, std::chrono::seconds limit);
// Runs the shutdown work (once; later calls do nothing) and ends the process: with status 0
// when it finished within its limit.
[[noreturn]] void ShutDown();

}  // namespace vorn
