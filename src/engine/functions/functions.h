#pragma once
// The built-in functions of configured logic, one file per function, and the function
// table that maps each Russian name to its function. Every function receives its arguments
// already evaluated; several use their text form.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/value.h"
#include "engine/context.h"
#include "metadata/registry.h"

namespace vorn::functions {

using Args = std::vector<Value>;

Result<Value> Create(Context& context, const Args& args);    // СОЗДАТЬ
Result<Value> CurrentUser(Context& context, const Args& args);  // ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ
Result<Value> Find(Context& context, const Args& args);      // НАЙТИ
Result<Value> FindAll(Context& context, const Args& args);   // НАЙТИ_ВСЕ
Result<Value> Get(Context& context, const Args& args);       // ПОЛУЧИТЬ
Result<Value> HttpRequest(Context& context, const Args& args);  // HTTP_ЗАПРОС
Result<Value> IsEmpty(Context& context, const Args& args);   // ПУСТО
Result<Value> Query(Context& context, const Args& args);     // ЗАПРОС
Result<Value> Random(Context& context, const Args& args);    // СЛУЧАЙНОЕ
Result<Value> Read(Context& context, const Args& args);      // ПРОЧИТАТЬ
Result<Value> Save(Context& context, const Args& args);      // ЗАПИСАТЬ
Result<Value> Sum(Context& context, const Args& args);       // СУММА

// The records of `object` matching `search` (first two arguments), at most `size`, each with
// "_type" set to the object name. `usage` is the error for missing arguments, `failure` the
// fmt format (with the object name) of the search error.
Result<std::vector<Record>> searchRecords(const Args& args, int64_t size, const char* usage, const char* failure);

// A function that only logs "Вызов функции <name>" and returns null: names a configuration
// may use without their work being done.
FunctionFunc Placeholder(std::string name);

// An outgoing HTTP request with its limits (HTTP_ЗАПРОС uses the limits of engine/limits.h).
struct HttpLimits {
  std::chrono::milliseconds connect;
  std::chrono::milliseconds total;
  std::size_t max_answer_bytes;
};
Result<Value> PerformHttpRequest(Context& context, const Args& args, const HttpLimits& limits);

// Registers the 49 rows of the function table.
void RegisterFunctions(Registry& registry);

}  // namespace vorn::functions
