#pragma once
// Rules reached only from another rule of this folder, never from a dispatch table.
#include "dsl/parser.h"
#include "metadata/metadata.h"

namespace vorn::dsl {

void ParsePri(Parser& p, ObjectMetadata& owner);        // ПРИ event ... КОНЕЦ, inside ЛОГИКА
void ParseUIElement(Parser& p, ObjectMetadata& form);   // an element line of a ФОРМА
void ParseApiEndpoint(Parser& p, ObjectMetadata& api);  // API_ЭНДПОИНТ, inside API

}  // namespace vorn::dsl
