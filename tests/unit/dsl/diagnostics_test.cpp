// Configurations whose meaning used to change without a word: one small text per fault,
// with what is registered and what the parse says about it.
#include <gtest/gtest.h>

#include <functional>

#include "unit/dsl/parse_helpers.h"
#include "unit/dsl/rule_render.h"

namespace vorn::dsl::test {
namespace {

std::vector<std::string> FieldNames(const std::vector<FieldMetadata>& fields) {
  std::vector<std::string> names;
  for (const auto& field : fields) names.push_back(field.Name);
  return names;
}

// Looks up `object` and renders the actions of its rule number `rule` (the first by default). It
// returns the marker "<нет>" when the object is not registered or has too few rules, so a missing
// handler shows up as a mismatched string instead of an out-of-range index. For example, an object
// with one rule and `rule = 1` gives 1 <= 1, so the result is the marker.
std::string HandlerBody(const Registry& registry, const std::string& object, size_t rule = 0) {
  // `Get` yields the object and a found flag; other cases read them as `.first` and `.second`.
  auto [found, ok] = registry.Get(object);
  if (!ok || found.Rules.size() <= rule) return "<нет>";
  return RenderStatements(found.Rules[rule].Actions);
}

// One row of the table: `name` labels failures, `text` is the configuration source, `errors` and
// `warnings` are the exact messages expected in order, and `check` inspects the registry after the
// parse.
struct DiagnosticCase {
  const char* name;
  std::string text;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::function<void(const Registry&)> check;
};

// The table is a function-local static built once on first call and returned by reference for the
// rest of the run.
const std::vector<DiagnosticCase>& Cases() {
  static const std::vector<DiagnosticCase> cases = {
      {"a keyword inside a string or after a dot is never a statement",
       "КОЛЛЕКЦИЯ К\n"
       "    ПОЛЕ Статус СТРОКА\n"
       "    ЛОГИКА\n"
       "        ПРИ СОХРАНЕНИИ\n"
       "            ВЫЧИСЛИТЬ data.Статус = 'Ошибка'\n"
       "            ВЫЧИСЛИТЬ data.А = data.Возврат\n"
       "            ВЫЧИСЛИТЬ data.Б = 'Конец'\n"
       "            ВЫЧИСЛИТЬ data.В = data.Цикл\n"
       "            ВЫЧИСЛИТЬ data.Г = data.Конец\n"
       "            ВЫЧИСЛИТЬ data.Д = Возврат\n"
       "            ВЫВЕСТИ 'готово'\n"
       "        КОНЕЦ\n"
       "    КОНЕЦ\n"
       "    ПОЛЕ Итог ЧИСЛО\n"
       "КОНЕЦ\n",
       {},
       {},
       [](const Registry& r) {
         // Quoted text, names after `data.` and even a bare keyword in expression position all
         // stay operand text, so the handler keeps exactly seven statements in source order.
         EXPECT_EQ(HandlerBody(r, "К"),
                   "ВЫЧИСЛИТЬ(data.Статус;Ошибка;) ВЫЧИСЛИТЬ(data.А;data.Возврат;) ВЫЧИСЛИТЬ(data.Б;Конец;) "
                   "ВЫЧИСЛИТЬ(data.В;data.Цикл;) ВЫЧИСЛИТЬ(data.Г;data.Конец;) ВЫЧИСЛИТЬ(data.Д;Возврат;) "
                   "ВЫВЕСТИ(;;\"готово\")");
         // The field declared after the ЛОГИКА block still belongs to К, which shows that the
         // block closed at its own КОНЕЦ and did not take the rest of the collection.
         EXPECT_EQ(FieldNames(r.Get("К").first.Fields), (std::vector<std::string>{"Статус", "Итог"}));
       }},
      {"ВЫЗВАТЬ ends its procedure name at the end of its line (endpoint)",
       "API Внешнее\nAPI_ЭНДПОИНТ '/api/x'\nВЫЗВАТЬ СПопыткой\nМЕТОД POST\nКОНЕЦ\n",
       {},
       {},
       [](const Registry& r) {
         const auto api = r.Get("Внешнее").first;
         // ASSERT stops this check on a wrong count before `[0]` is indexed.
         ASSERT_EQ(api.ApiEndpoints.size(), 1u);
         EXPECT_EQ(api.ApiEndpoints[0].Method, "POST");
         ASSERT_EQ(api.ApiEndpoints[0].Logic.size(), 1u);
         // The procedure name ends with its line, so МЕТОД POST on the next line sets the
         // endpoint's method instead of being read into the call.
         EXPECT_EQ(RenderStatements(api.ApiEndpoints[0].Logic[0].Actions), "ВЫЗВАТЬ(СПопыткой;;)");
       }},
      {"an unindented schedule keeps the collection after it",
       "РАСПИСАНИЕ НочнойПересчет\nКРОН '0 30 2 * * *'\nВЫЗВАТЬ ПересчитатьОстатки()\nВЫЗВАТЬ ОчиститьЧерновики\n"
       "КОНЕЦ_РАСПИСАНИЯ\nКОЛЛЕКЦИЯ Склады\nПОЛЕ Наименование СТРОКА\nКОНЕЦ\n",
       {},
       {},
       [](const Registry& r) {
         // A call with empty parentheses and a call without parentheses render the same. Because
         // the schedule closes at КОНЕЦ_РАСПИСАНИЯ, the collection after it is registered.
         EXPECT_EQ(HandlerBody(r, "НочнойПересчет"), "ВЫЗВАТЬ(ПересчитатьОстатки;;) ВЫЗВАТЬ(ОчиститьЧерновики;;)");
         EXPECT_TRUE(r.Get("Склады").second);
       }},
      {"ВЫЗВАТЬ as the last unindented line of ПОПЫТКА",
       "ПРОЦЕДУРА П\nПОПЫТКА\nВЫЗВАТЬ Опасная\nКОНЕЦ_ПОПЫТКИ\nВЫВЕСТИ 'после'\nКОНЕЦ\nКОЛЛЕКЦИЯ Склады\nКОНЕЦ\n",
       {},
       {},
       [](const Registry& r) {
         // The call stays inside the ПОПЫТКА block, and the ВЫВЕСТИ after КОНЕЦ_ПОПЫТКИ belongs to
         // the procedure again. Склады proves that the procedure's КОНЕЦ was found.
         EXPECT_EQ(HandlerBody(r, "П"), "ПОПЫТКА(;null;{ВЫЗВАТЬ(Опасная;;)}) ВЫВЕСТИ(;;\"после\")");
         EXPECT_TRUE(r.Get("Склады").second);
       }},
      {"ВЫЗВАТЬ without a name, and arguments without their bracket",
       "ПРОЦЕДУРА П\nВЫЗВАТЬ Сумма\nВЫЗВАТЬ\nВЫЗВАТЬ Б(а, б\nВЫВЕСТИ 1\nКОНЕЦ\n",
       {},
       {"строка 2: после ВЫЗВАТЬ нет имени процедуры («Сумма» — не имя); вызов ничего не найдёт",
        "строка 3: после ВЫЗВАТЬ нет имени процедуры; вызов ничего не найдёт",
        "строка 4: у вызова Б нет закрывающей скобки: аргументами прочитан текст до строки 6"},
       [](const Registry& r) {
         EXPECT_EQ(HandlerBody(r, "П"), "ВЫЗВАТЬ(;;) ВЫЗВАТЬ(;;) ВЫЗВАТЬ(Б;;а,бВЫВЕСТИ1)");
       }},
      {"fields named like system columns are refused",
       "КОЛЛЕКЦИЯ Товары\nПОЛЕ id ЧИСЛО\nПОЛЕ Наименование СТРОКА\nКОНЕЦ\n"
       "ДОКУМЕНТ Заказ\nПОЛЕ _Posted БУЛЕВО\nТАБЛИЧНАЯЧАСТЬ Строки\nКОЛОНКА parent_id ЧИСЛО\nКОЛОНКА ID ЧИСЛО\n"
       "КОЛОНКА Товар ВЫБОР Товары\nКОНЕЦ\nКОНЕЦ\n"
       "КОЛЛЕКЦИЯ Склады\nПОЛЕ _posted СТРОКА\nКОНЕЦ\n"
       "НАСТРОЙКИ\nПОЛЕ id СТРОКА\nКОНЕЦ\n",
       {"строка 2: имя «id» занято системной колонкой таблицы, выберите другое имя",
        "строка 6: имя «_Posted» занято системной колонкой таблицы, выберите другое имя",
        "строка 8: имя «parent_id» занято системной колонкой таблицы, выберите другое имя",
        "строка 9: имя «ID» занято системной колонкой таблицы, выберите другое имя"},
       {},
       [](const Registry& r) {
         // These refusals are errors rather than warnings. The refused field is dropped while its
         // neighbour in the same collection is kept.
         EXPECT_EQ(FieldNames(r.Get("Товары").first.Fields), std::vector<std::string>{"Наименование"});
         const auto order = r.Get("Заказ").first;
         // The document's only field was refused, and both system-named columns were removed from
         // the table part, leaving just Товар.
         EXPECT_TRUE(order.Fields.empty());
         ASSERT_EQ(order.TableParts.size(), 1u);
         EXPECT_EQ(FieldNames(order.TableParts[0].Columns), std::vector<std::string>{"Товар"});
         // The layout keeps only the table part, because the refused field never entered it.
         EXPECT_EQ(RenderLayout(order.Layout), "table_Строки");
         // _posted is a system column of documents only; settings get no table at all.
         EXPECT_EQ(FieldNames(r.Get("Склады").first.Fields), std::vector<std::string>{"_posted"});
         // The settings block is registered under the name SystemSettings, and there `id` is
         // accepted.
         EXPECT_EQ(FieldNames(r.Get("SystemSettings").first.Fields), std::vector<std::string>{"id"});
       }},
      {"a column name repeated in one table keeps the first declaration",
       "ДОКУМЕНТ Заказ\nПОЛЕ Name СТРОКА\nПОЛЕ Имя СТРОКА\nПОЛЕ NAME ЧИСЛО\nПОЛЕ ИМЯ СТРОКА\n"
       "ТАБЛИЧНАЯЧАСТЬ Строки\nКОЛОНКА Сумма ЧИСЛО\nКОЛОНКА Сумма СТРОКА\nКОНЕЦ\nКОНЕЦ\n"
       "ЖУРНАЛ Остатки\nИЗМЕРЕНИЕ Склад СТРОКА\nРЕСУРС Склад ЧИСЛО\nСУБКОНТО склад\nКОНЕЦ\n"
       "ПЛАН_СЧЕТОВ План\nСЧЕТ 41 'Товары'\nСЧЕТ 41 'Ещё раз'\nКОНЕЦ\n"
       "НАСТРОЙКИ\nПОЛЕ Ставка ЧИСЛО\nПОЛЕ Ставка ЧИСЛО\nКОНЕЦ\n",
       {},
       {"строка 4: имя «NAME» уже объявлено в этой таблице выше; повторное объявление пропущено",
        "строка 8: имя «Сумма» уже объявлено в этой таблице выше; повторное объявление пропущено",
        "строка 13: имя «Склад» уже объявлено в этой таблице выше; повторное объявление пропущено",
        "строка 18: имя «41» уже объявлено в этой таблице выше; повторное объявление пропущено"},
       [](const Registry& r) {
         // SQLite folds the case of ASCII letters only: Имя and ИМЯ are two columns.
         const auto order = r.Get("Заказ").first;
         // NAME repeats Name under ASCII case folding, so it is skipped and the first
         // declaration's type СТРОКА is kept. The Cyrillic Имя and ИМЯ both stay.
         EXPECT_EQ(FieldNames(order.Fields), (std::vector<std::string>{"Name", "Имя", "ИМЯ"}));
         EXPECT_EQ(order.Fields[0].Type, "СТРОКА");
         ASSERT_EQ(order.TableParts.size(), 1u);
         EXPECT_EQ(FieldNames(order.TableParts[0].Columns), std::vector<std::string>{"Сумма"});
         EXPECT_EQ(RenderLayout(order.Layout), "field_Name field_Имя field_ИМЯ table_Строки");
         // The resource Склад repeats the dimension Склад and is skipped, while the lower-case
         // Cyrillic субконто склад counts as a separate name.
         EXPECT_EQ(FieldNames(r.Get("Остатки").first.Fields), (std::vector<std::string>{"Склад", "склад"}));
         // Each account becomes a field whose default holds the account title. Of the two entries
         // with code 41, only the first and its title remain.
         EXPECT_EQ(r.Get("План").first.Fields.at(0).Default, Value("Товары"));
         EXPECT_EQ(r.Get("План").first.Fields.size(), 1u);
         // Settings have no table: both stay, as before.
         EXPECT_EQ(r.Get("SystemSettings").first.Fields.size(), 2u);
       }},
      {"two declarations whose records share one table",
       "КОЛЛЕКЦИЯ Заказ_Строки\nКОНЕЦ\nДОКУМЕНТ Заказ\nТАБЛИЧНАЯЧАСТЬ Строки\nКОЛОНКА А ЧИСЛО\nКОНЕЦ\nКОНЕЦ\n"
       "КОЛЛЕКЦИЯ Журнал_Остатки\nКОНЕЦ\nЖУРНАЛ Остатки\nРЕСУРС Сумма ЧИСЛО\nКОНЕЦ\n"
       "КОЛЛЕКЦИЯ Items\nКОНЕЦ\nКОЛЛЕКЦИЯ ITEMS\nКОНЕЦ\nКОЛЛЕКЦИЯ Товары\nКОНЕЦ\nКОЛЛЕКЦИЯ ТОВАРЫ\nКОНЕЦ\n",
       {},
       {"строка 3: записи Заказ.Строки хранятся в таблице «Заказ_Строки» вместе с записями Заказ_Строки: "
        "переименуйте одно из них",
        "строка 10: записи Остатки хранятся в таблице «Журнал_Остатки» вместе с записями Журнал_Остатки: "
        "переименуйте одно из них",
        "строка 15: записи ITEMS хранятся в таблице «ITEMS» вместе с записями Items: переименуйте одно из них"},
       [](const Registry& r) {
         // Registered as before; Товары and ТОВАРЫ are two tables for SQLite.
         for (const char* name : {"Заказ_Строки", "Заказ", "Журнал_Остатки", "Остатки", "Items", "ITEMS", "Товары", "ТОВАРЫ"})
           EXPECT_TRUE(r.Get(name).second) << name;
       }},
      {"ЕСЛИ without ТО swallows the users after it",
       "ПРОЦЕДУРА П\nЕСЛИ а > 0\nВЫВЕСТИ 1\nКОНЕЦ\nКОНЕЦ\nПОЛЬЗОВАТЕЛЬ admin\nПАРОЛЬ 'секрет'\nКОНЕЦ_ПОЛЬЗОВАТЕЛЯ\n",
       {},
       {"строка 2: ЕСЛИ без ТО: весь текст до конца файла прочитан как условие",
        "строка 2: ЕСЛИ без КОНЕЦ: весь текст до конца файла прочитан как часть этого блока",
        "строка 1: ПРОЦЕДУРА П без КОНЕЦ: весь текст до конца файла прочитан как часть этого блока"},
       [](const Registry& r) {
         // The procedure is still registered although it is unclosed, while the user declaration
         // after it was read into the condition and never registered.
         EXPECT_TRUE(r.Get("П").second);
         EXPECT_FALSE(r.GetUser("admin").second);
       }},
      {"ТО on a later line than its ЕСЛИ",
       "ПРОЦЕДУРА П\nЕСЛИ а > 0\nВЫВЕСТИ 1\nЕСЛИ б ТО\nВЫВЕСТИ 2\nКОНЕЦ\nКОНЕЦ\n",
       {},
       {"строка 2: ЕСЛИ без ТО в своей строке: условием прочитан текст до строки 4"},
       [](const Registry& r) { EXPECT_EQ(HandlerBody(r, "П"), "ЕСЛИ(null;а > 0 ВЫВЕСТИ 1 ЕСЛИ б;{ВЫВЕСТИ(;;2)})"); }},
      {"an unterminated string runs to the end",
       "КОЛЛЕКЦИЯ К\nПОЛЕ Статус СТРОКА ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 'Новый\nКОНЕЦ\nКОЛЛЕКЦИЯ Л\nКОНЕЦ\n",
       {},
       {"строка 2: кавычка не закрыта: весь текст до конца файла прочитан как одна строка",
        "строка 1: КОЛЛЕКЦИЯ К без КОНЕЦ: весь текст до конца файла прочитан как часть этого блока"},
       [](const Registry& r) {
         // К is registered even though the open quote ran to the end. Л was read inside that
         // string, so it does not exist.
         EXPECT_TRUE(r.Get("К").second);
         EXPECT_FALSE(r.Get("Л").second);
       }},
      {"ГРУППА without КОНЕЦ makes its document swallow the next declaration",
       "ДОКУМЕНТ Заказ\nГРУППА 'Шапка'\nПОЛЕ Номер СТРОКА\nКОНЕЦ\nКОЛЛЕКЦИЯ Склады\nПОЛЕ Адрес СТРОКА\nКОНЕЦ\n"
       "КОЛЛЕКЦИЯ Товары\nКОНЕЦ\n",
       {},
       {"строка 5: объявление КОЛЛЕКЦИЯ Склады оказалось внутри блока, начатого на строке 1, и пропущено: выше не "
        "хватает КОНЕЦ?"},
       [](const Registry& r) {
         EXPECT_FALSE(r.Get("Склады").second);
         EXPECT_TRUE(r.Get("Товары").second);
         // The swallowed field became a field of the document, as specified.
         EXPECT_EQ(FieldNames(r.Get("Заказ").first.Fields), (std::vector<std::string>{"Номер", "Адрес"}));
       }},
      {"ПОПЫТКА without КОНЕЦ_ПОПЫТКИ swallows the declaration after it",
       "КОЛЛЕКЦИЯ К\nЛОГИКА\nПРИ СОХРАНЕНИИ\nПОПЫТКА\nЦИКЛ ПО data.Строки КАК С\nВЫВЕСТИ С\nКОНЕЦ\nКОНЕЦ\nКОНЕЦ\n"
       "КОЛЛЕКЦИЯ Л\nКОНЕЦ\n",
       {},
       {"строка 10: объявление КОЛЛЕКЦИЯ Л оказалось внутри блока, начатого на строке 1, и пропущено: выше не "
        "хватает КОНЕЦ?",
        "строка 4: ПОПЫТКА без КОНЕЦ_ПОПЫТКИ: весь текст до конца файла прочитан как часть этого блока",
        "строка 3: ПРИ СОХРАНЕНИИ без КОНЕЦ: весь текст до конца файла прочитан как часть этого блока",
        "строка 2: ЛОГИКА без КОНЕЦ: весь текст до конца файла прочитан как часть этого блока",
        "строка 1: КОЛЛЕКЦИЯ К без КОНЕЦ: весь текст до конца файла прочитан как часть этого блока"},
       [](const Registry& r) { EXPECT_FALSE(r.Get("Л").second); }},
      {"an unquoted password is cut at its first sign and never shown",
       "ПОЛЬЗОВАТЕЛЬ admin\nПАРОЛЬ Vorn-Admin-2025\nПОЛНОЕ_ИМЯ 'Иванов Иван'\nКОНЕЦ_ПОЛЬЗОВАТЕЛЯ\n",
       {},
       {"строка 2: значение ПАРОЛЬ пользователя 'admin' без кавычек прочитано только до первого знака, не входящего "
        "в слово; заключите его в кавычки"},
       [](const Registry& r) {
         // Without quotes the value stops at the first character that is not part of a word, so
         // only its leading word before the hyphen is stored. The quoted full name is read whole.
         EXPECT_EQ(r.GetUser("admin").first.Password, "Vorn");
         EXPECT_EQ(r.GetUser("admin").first.FullName, "Иванов Иван");
       }},
      {"ПРИ ИЗМЕНЕНИИ of a field named like a keyword, or of nothing",
       "ДОКУМЕНТ Д\nПОЛЕ Сумма ЧИСЛО\nЛОГИКА\nПРИ ИЗМЕНЕНИИ Сумма\nВЫЧИСЛИТЬ Итог = Сумма\nКОНЕЦ\n"
       "ПРИ ИЗМЕНЕНИИ\nВЫЧИСЛИТЬ Итог = 1\nКОНЕЦ\nПРИ ЗАПИСИ\nКОНЕЦ\nКОНЕЦ\nКОНЕЦ\n",
       {},
       {"строка 4: ПРИ ИЗМЕНЕНИИ Сумма: «Сумма» — ключевое слово, а не имя поля; обработчик никогда не сработает",
        "строка 7: ПРИ ИЗМЕНЕНИИ без имени поля: обработчик никогда не сработает",
        "строка 10: ПРИ ЗАПИСИ: неизвестное событие, обработчик никогда не сработает"},
       [](const Registry& r) {
         // All three handlers are kept although none can fire. The first one has an empty trigger
         // and keeps its action.
         const auto rules = r.Get("Д").first.Rules;
         ASSERT_EQ(rules.size(), 3u);
         EXPECT_EQ(rules[0].Trigger, "");
         EXPECT_EQ(RenderStatements(rules[0].Actions), "ВЫЧИСЛИТЬ(Итог;Сумма;)");
       }},
      {"АВТОНУМЕРАЦИЯ without ПОЛЕ takes the next line's field",
       "ДОКУМЕНТ Д\nАВТОНУМЕРАЦИЯ 'Д-{0000}'\nПОЛЕ Номер СТРОКА\nПОЛЕ Дата ДАТА\nКОНЕЦ\n",
       {},
       {"строка 2: АВТОНУМЕРАЦИЯ без ПОЛЕ в своей строке взяла ПОЛЕ Номер со строки 3 как поле номера; само поле "
        "Номер не объявлено"},
       [](const Registry& r) {
         // The numbering takes the next line's field name, but that field itself is not declared,
         // so only Дата remains among the fields.
         EXPECT_EQ(r.Get("Д").first.NumberingField, "Номер");
         EXPECT_EQ(FieldNames(r.Get("Д").first.Fields), std::vector<std::string>{"Дата"});
       }},
      {"a file saved as UTF-16",
       std::string("\xFF\xFE") + "К" + '\0' + "О" + '\0',
       {},
       // The two bytes of the mark and the first letter are then skipped as specified.
       {"строка 1: файл сохранён в кодировке UTF-16, а читается только UTF-8: текст не прочитан, сохраните файл в "
        "UTF-8",
        "строка 1: Пропуск неизвестного токена на верхнем уровне: '\uFFFD' (Код: 0)",
        "строка 1: Пропуск неизвестного токена на верхнем уровне: '\uFFFD' (Код: 0)",
        "строка 1: Пропуск неизвестного токена на верхнем уровне: 'К' (Код: 4)"},
       [](const Registry& r) { EXPECT_TRUE(r.GetAll().empty()); }},
      {"a NUL byte ends the text",
       std::string("КОЛЛЕКЦИЯ А\nКОНЕЦ\nКОЛЛЕКЦИЯ Б") + '\0' + "\nКОНЕЦ\n",
       {},
       {"строка 3: нулевой байт в тексте: всё после него не прочитано (файл в кодировке UTF-16 или повреждён?)",
        "строка 3: КОЛЛЕКЦИЯ Б без КОНЕЦ: весь текст до конца файла прочитан как часть этого блока"},
       [](const Registry& r) {
         // Б is registered from the text before the NUL byte. Its КОНЕЦ after the byte is never
         // read, hence the unclosed-block warning.
         EXPECT_TRUE(r.Get("А").second);
         EXPECT_TRUE(r.Get("Б").second);
       }},
      {"a name declared twice keeps the first declaration",
       "КОЛЛЕКЦИЯ Склады\nПОЛЕ Адрес СТРОКА\nКОНЕЦ\nОТЧЁТ Склады\nКОНЕЦ\nКОЛЛЕКЦИЯ Склады\nКОНЕЦ\n",
       {},
       {"строка 4: объект с именем Склады уже зарегистрирован; это объявление пропущено",
        "строка 6: объект с именем Склады уже зарегистрирован; это объявление пропущено"},
       [](const Registry& r) {
         EXPECT_EQ(r.Get("Склады").first.Type, "COLLECTION");
         EXPECT_EQ(FieldNames(r.Get("Склады").first.Fields), std::vector<std::string>{"Адрес"});
       }},
  };
  return cases;
}

// Runs every table row through the parser and compares diagnostics, printed output and the
// resulting registry.
TEST(Diagnostics, EachFaultIsRegisteredAsSpecifiedAndSaidWithItsLine) {
  for (const DiagnosticCase& c : Cases()) {
    // Every failure inside this iteration is reported with the case's name.
    SCOPED_TRACE(c.name);
    // A fresh registry per case keeps one case's registrations from affecting the next case's
    // duplicate checks.
    Registry registry;
    Parsed parsed = ParseInto(registry, c.text);
    // Whole-vector comparison, so the count, order and exact wording of the messages all matter.
    EXPECT_EQ(parsed.errors, c.errors);
    EXPECT_EQ(parsed.warnings, c.warnings);
    // Every warning is printed as it is found, in the stamped yellow form.
    EXPECT_EQ(Count(parsed.out, "PARSER WARN"), static_cast<int>(c.warnings.size())) << parsed.out;
    // (The skipped top-level token keeps its specified line, which has no line number.)
    for (const auto& warning : c.warnings) {
      // For a skipped top-level token the printed line has no "строка N: " prefix. Everything
      // through the first ": " is removed, so "строка 1: Пропуск …" becomes "Пропуск …".
      const std::string printed = warning.find("Пропуск неизвестного") == std::string::npos
                                      ? warning
                                      : warning.substr(warning.find(": ") + 2);
      // Each warning must appear as a complete line, right after the colour-reset sequence and "]
      // ".
      EXPECT_NE(parsed.out.find("PARSER WARN\x1b[0m] " + printed + "\n"), std::string::npos) << parsed.out;
    }
    // For every case, the unquoted password text from the user case must never reach the printed
    // output, not even inside a warning.
    EXPECT_EQ(parsed.out.find("Vorn-Admin"), std::string::npos);
    // The case's own registry checks run last, after the diagnostics have been compared.
    c.check(registry);
  }
}

}  // namespace
}  // namespace vorn::dsl::test
