// Lexing and parsing a generated configuration of about 2 MB into a registry: hundreds of
// collections and documents with fields, table parts, logic, posting rules and buttons; and
// a long ИНАЧЕЕСЛИ chain, parsed and copied out of the registry.
#include <benchmark/benchmark.h>
#include <string>

#include "dsl/dsl_parser_wrapper.h"
#include "dsl/lexer.h"
#include "engine/context.h"
#include "engine/functions/functions.h"
#include "engine/operators/operators.h"
#include "engine/statements.h"
#include "metadata/metadata_json.h"
#include "quiet_stdout.h"

namespace vorn {
namespace {

// Builds the text of collection i. Its Родитель field chooses from that same collection, so every
// collection is a hierarchy of its own.
std::string Collection(int i) {
  std::string n = std::to_string(i);
  return "КОЛЛЕКЦИЯ Справочник" + n +
         "\n"
         "    АВТОНУМЕРАЦИЯ 'СП-{00000}' ПОЛЕ Код\n"
         "    ПОЛЕ Наименование СТРОКА ОБЯЗАТЕЛЬНОЕ\n"
         "    ПОЛЕ Код СТРОКА\n"
         "    ПОЛЕ Родитель ВЫБОР Справочник" + n + "\n"
         "    ПОЛЕ Цена ЧИСЛО ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 0\n"
         "    ПОЛЕ Активен БУЛЕВО ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 1\n"
         "    ТЕКСТОВОЕ_ПОЛЕ Описание СТРОКА\n"
         "    ПОЛЕ Создан ДАТАВРЕМЯ ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ ТЕКУЩАЯ_ДАТА_ВРЕМЯ\n"
         "    КНОПКА 'Записать' ЗАПИСАТЬ\n"
         "КОНЕЦ\n\n";
}

// Builds document i, which names collection i for Контрагент and for both table parts' choice
// columns. It also carries a # line above it, two table parts, a change handler and a save
// handler, and movements into the two journals declared at the head of the configuration.
std::string Document(int i) {
  std::string n = std::to_string(i);
  return "# Документ номер " + n +
         " с табличными частями, логикой и движениями.\n"
         "ДОКУМЕНТ Документ" + n +
         "\n"
         "    АВТОНУМЕРАЦИЯ 'ДОК-{YYYY}-{0000}' ПОЛЕ Номер\n"
         "    ПОЛЕ Номер СТРОКА\n"
         "    ПОЛЕ Дата ДАТАВРЕМЯ ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ ТЕКУЩАЯ_ДАТА_ВРЕМЯ\n"
         "    ПОЛЕ Организация ВЫБОР Организации ОБЯЗАТЕЛЬНОЕ\n"
         "    ПОЛЕ Склад ВЫБОР Склады ОБЯЗАТЕЛЬНОЕ\n"
         "    ПОЛЕ Контрагент ВЫБОР Справочник" + n + " ОБЯЗАТЕЛЬНОЕ\n"
         "    ПОЛЕ СуммаИтого ЧИСЛО\n"
         "    ПОЛЕ Статус СТРОКА ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 'Новый'\n"
         "    ТЕКСТОВОЕ_ПОЛЕ Комментарий СТРОКА\n"
         "    ТАБЛИЧНАЯЧАСТЬ Товары\n"
         "        КОЛОНКА Товар ВЫБОР Справочник" + n + " ОБЯЗАТЕЛЬНОЕ\n"
         "        КОЛОНКА Количество ЧИСЛО ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 1\n"
         "        КОЛОНКА Цена ЧИСЛО\n"
         "        КОЛОНКА Сумма ЧИСЛО\n"
         "        ТЕКСТОВАЯ_КОЛОНКА Примечание СТРОКА\n"
         "    КОНЕЦ\n"
         "    ТАБЛИЧНАЯЧАСТЬ Услуги\n"
         "        КОЛОНКА Услуга ВЫБОР Справочник" + n + "\n"
         "        КОЛОНКА Количество ЧИСЛО\n"
         "        КОЛОНКА Цена ЧИСЛО\n"
         "        КОЛОНКА Сумма ЧИСЛО\n"
         "    КОНЕЦ\n"
         "    ЛОГИКА\n"
         "        ПРИ ИЗМЕНЕНИИ Товары.Количество\n"
         "            ВЫЧИСЛИТЬ Товары.Сумма = Товары.Цена * Товары.Количество\n"
         "        КОНЕЦ\n"
         "        ПРИ СОХРАНЕНИИ\n"
         "            ВЫЧИСЛИТЬ data.СуммаИтого = СУММА(data.Товары, 'Сумма') + СУММА(data.Услуги, 'Сумма')\n"
         "            ЕСЛИ data.СуммаИтого < 0 ТО\n"
         "                ОШИБКА 'Сумма документа не может быть отрицательной'\n"
         "            КОНЕЦ\n"
         "        КОНЕЦ\n"
         "    КОНЕЦ\n"
         "    ДВИЖЕНИЕ ОстаткиТоваров ПРИХОД ПОЛЯ Организация=Организация, Склад=Склад, "
         "Товар=Товары.Товар, Количество=Товары.Количество, Сумма=Товары.Сумма\n"
         "    ДВИЖЕНИЕ Проводки ДЕБЕТ 41 КРЕДИТ 60 ПОЛЯ Сумма=Товары.Сумма, СубконтоДт1=Товары.Товар\n"
         "    КНОПКА 'Записать' ЗАПИСАТЬ\n"
         "    КНОПКА 'Провести и закрыть' ПРОВЕСТИ\n"
         "КОНЕЦ\n\n";
}

// The two journals come first, ahead of every document whose ДВИЖЕНИЕ lines name them.
// Collection/document pairs then follow until the text reaches the target. The target is measured
// in bytes, not characters, and Cyrillic letters take more than one byte each.
std::string GenerateConfiguration(size_t target_bytes) {
  std::string text =
      "ЖУРНАЛ ОстаткиТоваров\n    КОНТРОЛЬ_ОСТАТКОВ ДА\n    ИЗМЕРЕНИЕ Склад ВЫБОР Склады\n"
      "    ИЗМЕРЕНИЕ Товар СТРОКА\n    РЕСУРС Количество ЧИСЛО\n    РЕСУРС Сумма ЧИСЛО\nКОНЕЦ\n\n"
      "ЖУРНАЛ Проводки ПО_ПЛАНУ Основной\n    ИЗМЕРЕНИЕ debit_acc СТРОКА\n    ИЗМЕРЕНИЕ credit_acc СТРОКА\n"
      "    РЕСУРС Сумма ЧИСЛО\n    СУБКОНТО СубконтоДт1\nКОНЕЦ\n\n";
  // The size is checked before each pair, so the result overshoots the target by less than one
  // pair. A target of 0 gives the two journals alone.
  for (int i = 0; text.size() < target_bytes; ++i) text += Collection(i) + Document(i);
  return text;
}

// The parse prints a console line per document, posting rule and button; QuietStdout keeps
// them off the benchmark's own output (they still cost a write each, as in production).
using bench::QuietStdout;

void BM_ParseConfiguration(benchmark::State& state) {
  // The target is 2 × 1024 × 1024 = 2,097,152 bytes, the same as BM_LexConfiguration uses, so both
  // report rates over comparable text.
  const std::string text = GenerateConfiguration(2 * 1024 * 1024);
  // This registry receives one untimed parse after the loop, and the object count is read from it.
  Registry last;
  size_t errors = 0;
  {
    QuietStdout quiet;
    for (auto _ : state) {
      // Each iteration gets a fresh registry, so every timed parse starts from an empty one rather
      // than one already holding the previous parse's objects.
      Registry registry;
      dsl::DslParserWrapper parser(registry);
      (void)parser.Parse(text);
      // Only the last iteration's error count survives. It is checked once, after the loop.
      errors = parser.Errors().size();
    }
    // Still inside the quiet scope, so this extra parse's console lines stay off the output too.
    dsl::DslParserWrapper parser(last);
    (void)parser.Parse(text);
  }
  const size_t objects = last.GetAll().size();
  if (errors != 0) state.SkipWithError("the generated configuration has syntax errors");
  // The bytes processed figure is iterations × text size. For example, 10 iterations over 2.1 MB
  // report 21 MB, which the library turns into a per-second rate.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseConfiguration)->Unit(benchmark::kMillisecond);

// Lexing alone, over the same text: tokens are pulled until kEOF, which itself is not counted.
void BM_LexConfiguration(benchmark::State& state) {
  const std::string text = GenerateConfiguration(2 * 1024 * 1024);
  size_t tokens = 0;
  for (auto _ : state) {
    dsl::Lexer lexer(text);
    // The counter is reset on every pass, so the reported figure is one pass's token count, not a
    // running total.
    tokens = 0;
    while (lexer.NextToken().Type != dsl::tok::kEOF) ++tokens;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_LexConfiguration)->Unit(benchmark::kMillisecond);

// A save handler with an ИНАЧЕЕСЛИ chain of state.range(0) sections: the parse, and the
// copy of the object that every page and save takes from the registry. Stored flat, both
// grow in step with the number of sections.
std::string ElseIfChain(int sections) {
  // Makes `sections` tested branches plus a final ИНАЧЕ. With sections = 3: Код 0 gives 'Ноль', 1
  // gives 'Код 1', 2 gives 'Код 2', and anything else gives 'Другой'.
  std::string text = "ДОКУМЕНТ Заявка\n    ПОЛЕ Код ЧИСЛО\n    ПОЛЕ Статус СТРОКА\n    ЛОГИКА\n        ПРИ СОХРАНЕНИИ\n"
                     "            ЕСЛИ data.Код == 0 ТО\n                ВЫЧИСЛИТЬ data.Статус = 'Ноль'\n";
  // The count starts at 1 because code 0 is taken by the opening ЕСЛИ.
  for (int i = 1; i < sections; ++i)
    text += "            ИНАЧЕЕСЛИ data.Код == " + std::to_string(i) + " ТО\n                ВЫЧИСЛИТЬ data.Статус = 'Код " +
            std::to_string(i) + "'\n";
  return text + "            ИНАЧЕ\n                ВЫЧИСЛИТЬ data.Статус = 'Другой'\n            КОНЕЦ\n"
                "        КОНЕЦ\n    КОНЕЦ\nКОНЕЦ\n";
}

void BM_ParseElseIfChain(benchmark::State& state) {
  const std::string text = ElseIfChain(static_cast<int>(state.range(0)));
  Registry last;
  {
    QuietStdout quiet;
    for (auto _ : state) {
      Registry registry;
      dsl::DslParserWrapper parser(registry);
      (void)parser.Parse(text);
      // Syntax errors are checked on every iteration, so a broken chain is reported even when only
      // one iteration runs.
      if (!parser.Errors().empty()) state.SkipWithError("the chain has syntax errors");
    }
    dsl::DslParserWrapper parser(last);
    (void)parser.Parse(text);
  }
  // The first rule is taken as the save handler, since the chain's document declares only ПРИ
  // СОХРАНЕНИИ.
  const auto rules = last.Get("Заявка").first.Rules;
  state.counters["source_bytes"] = static_cast<double>(text.size());
  // Stored size is the JSON of the handler's actions. When the parse produced no rule, it reports
  // 0 instead of indexing an empty list.
  state.counters["stored_bytes"] = rules.empty() ? 0.0 : static_cast<double>(ActionsToJson(rules[0].Actions).size());
}
BENCHMARK(BM_ParseElseIfChain)->Arg(15)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_GetObjectWithElseIfChain(benchmark::State& state) {
  Registry registry;
  {
    QuietStdout quiet;
    // The parse happens once, outside the timing, so only Get is measured below.
    dsl::DslParserWrapper parser(registry);
    (void)parser.Parse(ElseIfChain(static_cast<int>(state.range(0))));
  }
  // DoNotOptimize keeps the returned object from being discarded as unused.
  for (auto _ : state) benchmark::DoNotOptimize(registry.Get("Заявка"));
}
BENCHMARK(BM_GetObjectWithElseIfChain)->Arg(15)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The save handler run for a record that reaches the last section of the chain: every
// condition is evaluated once, so the time grows in step with the number of sections.
void BM_RunElseIfChain(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  Registry registry;
  // Operators and functions are registered into the same registry the Context is given, because
  // the conditions and assignments are evaluated through it.
  RegisterOperators(registry);
  functions::RegisterFunctions(registry);
  {
    QuietStdout quiet;
    dsl::DslParserWrapper parser(registry);
    (void)parser.Parse(ElseIfChain(sections));
  }
  // The actions are copied out once, so the timed loop runs statements without any registry
  // lookup.
  const std::vector<LogicAction> actions = registry.Get("Заявка").first.Rules.at(0).Actions;
  Context context(std::nullopt, "bench", "admin", registry);
  // Код is sections − 1 (199 for 200 sections), which is the last ИНАЧЕЕСЛИ's value, so every
  // earlier condition fails first.
  Value data(Record{{"Код", Value(static_cast<double>(sections - 1))}});
  context.SetVar("data", data);
  QuietStdout quiet;
  for (auto _ : state)
    if (!RunStatements(context, actions, ProcedureRunnerRules())) state.SkipWithError("the handler failed");
  // Checked once after the loop: for 200 sections, Статус must read 'Код 199'.
  if (Get(data.AsRecord(), "Статус") != Value("Код " + std::to_string(sections - 1)))
    state.SkipWithError("the handler did not reach the last section");
}
BENCHMARK(BM_RunElseIfChain)->Arg(15)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorn

// Supplies main, which runs every benchmark registered in this file, filtered by command-line
// flags such as --benchmark_filter.
BENCHMARK_MAIN();
