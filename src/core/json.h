#pragma once
// JSON in the forms the system reads and writes.
//  - Reading: objects become records, arrays lists, every number a real.
//  - Writing values: object members in ascending key order, no blanks, reals shortest with
//    exponent form only below 1e-6 or from 1e21, "<", ">", "&" as \u003c \u003e \u0026.
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/value.h"

namespace vorn {

Result<Value> ParseJson(std::string_view text);
// Like ParseJson but the top level must be an object.
Result<Record> ParseJsonObject(std::string_view text);

std::string ToJson(const Value& value);
std::string ToJson(const Record& record);

// Pieces for writers of fixed-layout objects (metadata serialisation).
std::string JsonString(std::string_view text);   // quoted and escaped
std::string JsonNumber(double d);                // the real as JSON writes it

}  // namespace vorn
