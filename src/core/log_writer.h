#pragma once
// How the lines of core/log.h reach standard output.
//
// Writing is off the caller's path: a logging call appends its line to a buffer and
// returns; one writer thread puts the buffer on standard output in the order the lines were
// appended, at the latest about 50 ms after a line arrived. The buffer is also written out
// by `FlushLog`, when the process exits through exit() or a return from main, and when it
// is ended by a fatal signal (SIGSEGV, SIGABRT, SIGTERM...) that has no handler of its own.
// A caller waits only while more than a few megabytes are still unwritten (a stalled
// console), so no line is ever dropped.
namespace vorn {

// Writes every line logged so far to standard output before returning (before the
// process ends without running exit handlers, or before standard output is redirected).
void FlushLog();

// true: every line is written before its call returns, as tests that capture standard
// output by redirecting it expect; false (the default): the buffered writer above.
void SetLogImmediate(bool immediate);

}  // namespace vorn
