// Reserved top-level words: accepted and skipped without a message.
#include "dsl/rules/rules.h"

namespace vorn::dsl {

void ParseZhurnalRaschetov(Parser& p) { p.NextToken(); }
void ParsePravilaRaschetov(Parser& p) { p.NextToken(); }
void ParseObmen(Parser& p) { p.NextToken(); }

}  // namespace vorn::dsl
