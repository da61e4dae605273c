// Linked into every test program: log lines reach standard output before the logging call
// returns, so that tests capturing standard output (by redirecting the descriptor) see
// them. The tests of the buffered writer switch it back on for themselves.
#include "core/log_writer.h"

namespace {
const bool immediate_log = (vorn::SetLogImmediate(true), true);
}  // namespace
