// Data object declarations: settings, constants, collections, documents, registers,
// charts of accounts and data schemas.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/value.h"
#include "parse_helpers.h"

namespace vorn::dsl {
namespace {

using test::Count;
using test::ParseInto;

// "Name:Type" with ->RefTo, ! (required), ='default', and +dim +res +sub +area flags.
std::string FieldText(const FieldMetadata& f) {
  // Flags are appended in a fixed order, so expected texts read like
  // "Поставщик:ВЫБОР->Поставщики!".
  std::string out = f.Name + ":" + f.Type;
  if (!f.RefTo.empty()) out += "->" + f.RefTo;
  if (f.Required) out += "!";
  // The default is an optional Value whose text form goes between quotes, so a default declared as
  // 1 shows as '1' and an empty default as ''.
  if (f.Default) out += "='" + ToText(*f.Default) + "'";
  if (f.IsDimension) out += "+dim";
  if (f.IsResource) out += "+res";
  if (f.IsSubconto) out += "+sub";
  if (f.IsTextarea) out += "+area";
  return out;
}

std::string FieldsText(const std::vector<FieldMetadata>& fields) {
  std::string out;
  // Space-joined; the emptiness check avoids a leading space, and no fields gives the empty
  // string.
  for (const auto& f : fields) out += (out.empty() ? "" : " ") + FieldText(f);
  return out;
}

// "Name(Type)" of every registered object, sorted.
std::string Objects(const Registry& registry) {
  std::vector<std::string> names;
  for (const auto& o : registry.GetAll()) names.push_back(o.Name + "(" + o.Type + ")");
  // Sorting makes the result independent of the order GetAll returns objects in; std::string
  // compares bytes, so Latin names come before Cyrillic ones.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

// On a missing name this records a non-fatal failure listing what is registered and still returns
// whatever Get produced, so the rest of the test keeps running.
ObjectMetadata MustGet(const Registry& registry, const std::string& name) {
  auto [object, found] = registry.Get(name);
  EXPECT_TRUE(found) << name << " not registered; have: " << Objects(registry);
  return object;
}

// --- Fields and type words, read inside a collection ---

struct MemberCase {
  const char* name;
  std::string members;  // lines between "КОЛЛЕКЦИЯ Т" and "КОНЕЦ"
  // Expected FieldsText of the collection Т.
  std::string fields;
  // Expected parser errors, in order.
  std::vector<std::string> errors;
  std::string numbering = "|";  // template "|" field
  // Expected warnings; the printed output must also hold exactly this many "PARSER WARN" lines.
  std::vector<std::string> warnings = {};
};

// Instantiated twice, as Fields and Numbering, so both sets of cases share one check.
class CollectionMembers : public testing::TestWithParam<MemberCase> {};

TEST_P(CollectionMembers, AreReadAsDeclared) {
  const MemberCase& c = GetParam();
  Registry registry;
  // Wraps the members in a collection named Т; the closing "\nКОНЕЦ\n" ends it even when the
  // members lack a trailing newline.
  auto parsed = ParseInto(registry, "КОЛЛЕКЦИЯ Т\n" + c.members + "\nКОНЕЦ\n");
  EXPECT_EQ(parsed.errors, c.errors);
  ObjectMetadata t = MustGet(registry, "Т");
  EXPECT_EQ(FieldsText(t.Fields), c.fields);
  EXPECT_EQ(t.NumberingTemplate + "|" + t.NumberingField, c.numbering);
  EXPECT_TRUE(t.Layout.empty());  // only documents get a layout
  EXPECT_EQ(parsed.warnings, c.warnings);
  // Each warning must also be printed, not only returned in the warnings list.
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), static_cast<int>(c.warnings.size())) << parsed.out;
}

// A missing type word falls back to СТРОКА, and defaults are kept as text, even
// ТЕКУЩАЯ_ДАТА_ВРЕМЯ. ОБЯЗАТЕЛЬНОЕ counts before ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ but not after it. ВЫБОР
// takes the next word as its target, and КАРТИНКА or ФАЙЛ in any case become ФАЙЛ. A bad name
// drops that field with one error, and a table part inside a collection is skipped. The lambda
// names each instance after its name field, so names must stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Fields, CollectionMembers,
    testing::Values(
        MemberCase{"KeywordAsName", "ПОЛЕ Сумма ЧИСЛО", "Сумма:ЧИСЛО", {}},
        MemberCase{"MissingTypeWord", "ПОЛЕ Код\nПОЛЕ Имя СТРОКА", "Код:СТРОКА Имя:СТРОКА", {}},
        MemberCase{"DefaultIsText", "ПОЛЕ Ставка ЧИСЛО ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 1", "Ставка:ЧИСЛО='1'", {}},
        MemberCase{"RequiredAfterDefaultIsIgnored", "ПОЛЕ Статус СТРОКА ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 'Новый' ОБЯЗАТЕЛЬНОЕ",
                  "Статус:СТРОКА='Новый'", {}},
        MemberCase{"RequiredThenDefault", "ПОЛЕ Рейтинг ЧИСЛО ОБЯЗАТЕЛЬНОЕ ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ Пять",
                  "Рейтинг:ЧИСЛО!='Пять'", {}},
        MemberCase{"Reference", "ПОЛЕ Поставщик ВЫБОР Поставщики ОБЯЗАТЕЛЬНОЕ", "Поставщик:ВЫБОР->Поставщики!", {}},
        MemberCase{"ReferenceWithoutTarget", "ПОЛЕ Ссылка ВЫБОР\nПОЛЕ Х ЧИСЛО", "Ссылка:ВЫБОР Х:ЧИСЛО", {}},
        MemberCase{"FileWords", "ПОЛЕ Скан картинка\nПОЛЕ Док Файл", "Скан:ФАЙЛ Док:ФАЙЛ", {}},
        MemberCase{"AllKeywordsOfTheFieldKind",
                  "ПОЛЯ Дата ДАТА\nТЕКСТОВОЕ_ПОЛЕ Описание СТРОКА\nполе Флаг булево\nПОЛЕ Момент ДАТАВРЕМЯ",
                  "Дата:ДАТА Описание:СТРОКА+area Флаг:БУЛЕВО Момент:ДАТАВРЕМЯ", {}},
        MemberCase{"NamesOfAnyKind", "ПОЛЕ 'С пробелом' СТРОКА\nПОЛЕ 42 ЧИСЛО", "С пробелом:СТРОКА 42:ЧИСЛО", {}},
        MemberCase{"SpecialDefaultWordIsText", "ПОЛЕ Дата ДАТА ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ ТЕКУЩАЯ_ДАТА_ВРЕМЯ",
                  "Дата:ДАТА='ТЕКУЩАЯ_ДАТА_ВРЕМЯ'", {}},
        MemberCase{"DefaultWithoutValue", "ПОЛЕ А ЧИСЛО ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ\nПОЛЕ Б СТРОКА", "А:ЧИСЛО Б:СТРОКА", {}},
        MemberCase{"IllegalName", "ПОЛЕ @ СТРОКА\nПОЛЕ Б СТРОКА", "Б:СТРОКА",
                  {"строка 2: ожидался токен 4, получен 0 (@)"}},
        MemberCase{"TablePartsAreNotPartOfACollection", "ТАБЛИЧНАЯЧАСТЬ Строки\nПОЛЕ В ЧИСЛО", "В:ЧИСЛО", {}}),
    [](const testing::TestParamInfo<MemberCase>& info) { return std::string(info.param.name); });

// --- Whole declarations: what gets registered, and the errors ---

struct DeclarationCase {
  const char* name;
  std::string text;
  // Expected Objects() text: sorted Name(Type) pairs.
  std::string objects;
  std::vector<std::string> errors;
};

class Declarations : public testing::TestWithParam<DeclarationCase> {};

// Checks only which objects end up registered and the error list, not their fields.
TEST_P(Declarations, RegisterWhatWasRead) {
  const DeclarationCase& c = GetParam();
  Registry registry;
  auto parsed = ParseInto(registry, c.text);
  EXPECT_EQ(parsed.errors, c.errors);
  EXPECT_EQ(Objects(registry), c.objects);
}

// A keyword, number or quoted text where a name is expected is an error, and that declaration is
// not registered, though the name may stand on the next line. Without КОНЕЦ a collection takes in
// the rest of the text, so Б is never registered. НАСТРОЙКИ registers as SystemSettings, an
// unnamed schema registers with an empty name, ЖУРНАЛ with ПО_ПЛАНУ becomes ACC_JOURNAL, and the
// reserved words ЖУРНАЛ_РАСЧЕТОВ and ОБМЕН are passed over without error.
INSTANTIATE_TEST_SUITE_P(
    Table, Declarations,
    testing::Values(
        DeclarationCase{"KeywordAsCollectionName", "КОЛЛЕКЦИЯ Сумма\nКОНЕЦ", "",
                        {"строка 1: ожидался токен 4, получен 135 (Сумма)"}},
        DeclarationCase{"NumberAfterCollection", "КОЛЛЕКЦИЯ 5 Товары\nКОНЕЦ", "",
                        {"строка 1: ожидался токен 4, получен 6 (5)"}},
        DeclarationCase{"CollectionNameOnNextLine", "КОЛЛЕКЦИЯ\nТовары\nКОНЕЦ", "Товары(COLLECTION)", {}},
        DeclarationCase{"EveryKind",
                        "НАСТРОЙКИ\nКОНЕЦ\nКОНСТАНТЫ\nКОНСТАНТА А ЧИСЛО 1\nКОНЕЦ\nКОЛЛЕКЦИЯ К\nКОНЕЦ\n"
                        "ДОКУМЕНТ Д\nКОНЕЦ\nЖУРНАЛ Р\nКОНЕЦ\nЖУРНАЛ П ПО_ПЛАНУ Х\nКОНЕЦ\nПЛАН_СЧЕТОВ Х\nКОНЕЦ\n"
                        "СХЕМА_ДАННЫХ С\nКОНЕЦ\n",
                        "SystemSettings(SETTING) А(CONSTANT) Д(DOCUMENT) К(COLLECTION) П(ACC_JOURNAL) Р(REG_NAKOP) "
                        "С(SETTING) Х(PLAN_SCHETOV)",
                        {}},
        DeclarationCase{"MissingKonecSwallowsTheRest", "КОЛЛЕКЦИЯ А\nПОЛЕ х СТРОКА\nКОЛЛЕКЦИЯ Б\nКОНЕЦ",
                        "А(COLLECTION)", {}},
        DeclarationCase{"DocumentWithoutName", "ДОКУМЕНТ 'Заявка'\nКОНЕЦ", "",
                        {"строка 1: ожидался токен 4, получен 5 (Заявка)"}},
        DeclarationCase{"RegisterWithoutName", "ЖУРНАЛ\nКОНЕЦ", "", {"строка 2: ожидался токен 4, получен 55 (КОНЕЦ)"}},
        DeclarationCase{"ChartWithoutName", "ПЛАН_СЧЕТОВ 'Х'\nКОЛЛЕКЦИЯ А\nКОНЕЦ", "А(COLLECTION)",
                        {"строка 1: ожидался токен 4, получен 5 (Х)"}},
        DeclarationCase{"ConstantWithoutName", "КОНСТАНТЫ\nКОНСТАНТА 5 ЧИСЛО\nКОНСТАНТА Б СТРОКА\nКОНЕЦ", "Б(CONSTANT)",
                        {"строка 2: ожидался токен 4, получен 6 (5)"}},
        DeclarationCase{"FieldAtTheEnd", "КОЛЛЕКЦИЯ А\nПОЛЕ", "А(COLLECTION)",
                        {"строка 2: ожидался токен 4, получен 1 ()"}},
        DeclarationCase{"UnnamedSchema", "СХЕМА_ДАННЫХ\nПОЛЕ А СТРОКА\nКОНЕЦ", "(SETTING)", {}},
        DeclarationCase{"ReservedWordsSkipped", "ЖУРНАЛ_РАСЧЕТОВ\nКОЛЛЕКЦИЯ А\nКОНЕЦ\nОБМЕН", "А(COLLECTION)", {}}),
    [](const testing::TestParamInfo<DeclarationCase>& info) { return std::string(info.param.name); });

// When two declarations share a name, the registry keeps the first; the second is parsed without
// error and discarded.
TEST(Declarations, FirstOfTwoNamesakesWins) {
  Registry registry;
  auto parsed = ParseInto(registry,
                          "КОЛЛЕКЦИЯ Товары\nПОЛЕ Первое СТРОКА\nКОНЕЦ\nКОЛЛЕКЦИЯ Товары\nПОЛЕ Второе СТРОКА\nКОНЕЦ\n"
                          "ДОКУМЕНТ Заказ\nПОЛЕ А СТРОКА\nКОНЕЦ\nДОКУМЕНТ Заказ\nПОЛЕ Б СТРОКА\nКОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(FieldsText(MustGet(registry, "Товары").Fields), "Первое:СТРОКА");
  EXPECT_EQ(FieldsText(MustGet(registry, "Заказ").Fields), "А:СТРОКА");
  // The document line is printed for the dropped duplicate too.
  EXPECT_EQ(Count(parsed.out, "Успешно зарегистрирован документ: Заказ\n"), 2);
}

// A word that starts no declaration gives one warning quoting it, and parsing picks up again at
// the next declaration keyword.
TEST(Declarations, StrayWordDoesNotDisturbTheNextDeclaration) {
  Registry registry;
  auto parsed = ParseInto(registry, "Привет\nКОЛЛЕКЦИЯ Товары\nПОЛЕ А СТРОКА\nКОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), 1);
  EXPECT_NE(parsed.out.find("'Привет' (Код: 4)"), std::string::npos);
  EXPECT_EQ(FieldsText(MustGet(registry, "Товары").Fields), "А:СТРОКА");
}

// --- Documents ---

std::string LayoutText(const std::vector<UIElement>& elements) {
  std::string out;
  for (const auto& e : elements) {
    if (!out.empty()) out += " ";
    out += e.ID + ":" + e.Type;
    // The label is shown only when it differs from the part of the ID after the first underscore,
    // so field_Номер labelled Номер prints bare; with no underscore, find gives npos and npos + 1
    // wraps to 0, so the label is compared with the whole ID.
    if (e.Label != e.ID.substr(e.ID.find('_') + 1)) out += "(" + e.Label + ")";
    if (e.Required) out += "!";
    if (e.AutoLookup) out += "+lookup";
    if (e.DisableFolderSelect) out += "+nofolders";
    if (!e.Columns.empty()) {
      out += "[";
      for (const auto& col : e.Columns) {
        // A column shows its target and its label only when they are set or differ from its name.
        out += col.Name + ":" + col.Type + (col.RefTo.empty() ? "" : "->" + col.RefTo) +
               (col.Label == col.Name ? "" : "(" + col.Label + ")") + " ";
      }
      // The trailing space left after the last column becomes the closing bracket, which relies on
      // Columns being non-empty, as the enclosing check ensures.
      out.back() = ']';
    }
  }
  return out;
}

// One document using every member kind; the ПОЛЕ inside the table part lands among the document's
// fields, after Поставщик, rather than among the table's columns.
TEST(Documents, ReadFieldsTablePartsNumberingAndProperties) {
  Registry registry;
  auto parsed = ParseInto(registry,
                          "ДОКУМЕНТ Заявка\n"
                          "АВТОНУМЕРАЦИЯ 'ЗАЯ-{0000}' ПОЛЕ Номер\n"
                          "ПОЛЕ Номер СТРОКА\n"
                          "ПОЛЕ Поставщик ВЫБОР Поставщики ОБЯЗАТЕЛЬНОЕ\n"
                          "ТАБЛИЧНАЯЧАСТЬ Строки\n"
                          "    КОЛОНКА Товар ВЫБОР Номенклатура ОБЯЗАТЕЛЬНОЕ\n"
                          "    КОЛОНКА Количество ЧИСЛО ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 1\n"
                          "    ТЕКСТОВАЯ_КОЛОНКА Комментарий СТРОКА\n"
                          "    ПОЛЕ Итого ЧИСЛО\n"
                          "КОНЕЦ\n"
                          "ПОЛЕ Срок ДАТА\n"
                          "ПОЛЕ Скан КАРТИНКА\n"
                          "ПОЛЕ Срочно БУЛЕВО\n"
                          "ТЕКСТОВОЕ_ПОЛЕ Примечание СТРОКА\n"
                          "ШАБЛОН ПечатьЗаявки\n"
                          "ВВОД_НА_ОСНОВАНИИ Оплата, ВозвратПоставщику\n"
                          "КОНЕЦ\n");
  // errors.front() is reached only when the check fails, because gtest evaluates the streamed
  // message only on failure, and then the list is not empty.
  EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), 0) << parsed.out;
  // The OK line is printed with colour escapes around its tag, so the expected text includes them.
  EXPECT_EQ(Count(parsed.out, "] [\x1b[32mPARSER OK\x1b[0m] Успешно зарегистрирован документ: Заявка\n"), 1);

  ObjectMetadata doc = MustGet(registry, "Заявка");
  EXPECT_EQ(doc.Type, "DOCUMENT");
  EXPECT_EQ(doc.NumberingTemplate, "ЗАЯ-{0000}");
  EXPECT_EQ(doc.NumberingField, "Номер");
  EXPECT_EQ(FieldsText(doc.Fields),
            "Номер:СТРОКА Поставщик:ВЫБОР->Поставщики! Итого:ЧИСЛО Срок:ДАТА Скан:ФАЙЛ Срочно:БУЛЕВО "
            "Примечание:СТРОКА+area");
  ASSERT_EQ(doc.TableParts.size(), 1u);
  EXPECT_EQ(doc.TableParts[0].Name, "Строки");
  // The table part is not required even though one of its columns is.
  EXPECT_FALSE(doc.TableParts[0].Required);
  EXPECT_EQ(FieldsText(doc.TableParts[0].Columns),
            "Товар:ВЫБОР->Номенклатура! Количество:ЧИСЛО='1' Комментарий:СТРОКА+area");
  // The print template and the comma-separated based-on targets are kept as Properties, the
  // targets as a list in declaration order.
  EXPECT_EQ(ToText(Get(doc.Properties, "print_template")), "ПечатьЗаявки");
  EXPECT_EQ(ToText(Get(doc.Properties, "based_on_targets")), "[Оплата ВозвратПоставщику]");
  // Layout follows declaration order with the table part inline: СТРОКА and ЧИСЛО map to INPUT,
  // ВЫБОР to SELECT with lookup and no folder selection, ДАТА to DATE, ФАЙЛ to UI_FILE, БУЛЕВО to
  // CHECKBOX, and text fields and columns to TEXTAREA.
  EXPECT_EQ(LayoutText(doc.Layout),
            "field_Номер:INPUT field_Поставщик:SELECT!+lookup+nofolders field_Итого:INPUT "
            "table_Строки:TABLE[Товар:SELECT->Номенклатура Количество:INPUT Комментарий:TEXTAREA] "
            "field_Срок:DATE field_Скан:UI_FILE field_Срочно:CHECKBOX field_Примечание:TEXTAREA");
}

// Lower-case конец ends the document and is consumed, so the collection after it is read on its
// own; an empty ВВОД_НА_ОСНОВАНИИ still leaves an empty list, and without ШАБЛОН the print
// template is not text.
TEST(Documents, EndAtKonecInAnyCaseAndConsumeIt) {
  Registry registry;
  auto parsed = ParseInto(registry,
                          "ДОКУМЕНТ Д\n    ПОЛЕ А СТРОКА\n    ВВОД_НА_ОСНОВАНИИ\nконец\n"
                          "КОЛЛЕКЦИЯ К\n  ПОЛЕ Б ЧИСЛО\nКОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), 0) << parsed.out;
  ObjectMetadata doc = MustGet(registry, "Д");
  EXPECT_EQ(LayoutText(doc.Layout), "field_А:INPUT");
  const Value& targets = Get(doc.Properties, "based_on_targets");
  ASSERT_TRUE(targets.IsList());
  EXPECT_TRUE(targets.AsList().empty());
  EXPECT_FALSE(Get(doc.Properties, "print_template").IsText());
  EXPECT_EQ(FieldsText(MustGet(registry, "К").Fields), "Б:ЧИСЛО");
}

// Only Оплата is kept; the list ends before the second name, and the rest of the line is not added
// and raises no error.
TEST(Documents, BasedOnListStopsAtANameSpelledLikeAKeyword) {
  Registry registry;
  ParseInto(registry, "ДОКУМЕНТ Д\nВВОД_НА_ОСНОВАНИИ Оплата, Возврат, Счет\nКОНЕЦ\n");
  EXPECT_EQ(ToText(Get(MustGet(registry, "Д").Properties, "based_on_targets")), "[Оплата]");
}

// Layout elements go only to the document whose declaration holds them: a collection between two
// documents gets none, and the second document does not inherit the first one's.
TEST(Documents, LayoutBelongsToTheDocumentBeingRead) {
  Registry registry;
  auto parsed = ParseInto(registry,
                          "ДОКУМЕНТ Первый\nПОЛЕ А СТРОКА\nКОНЕЦ\n"
                          "КОЛЛЕКЦИЯ К\nПОЛЕ Б СТРОКА\nКОНЕЦ\n"
                          "ДОКУМЕНТ Второй\nПОЛЕ В СТРОКА\nКОНЕЦ\n");
  EXPECT_EQ(LayoutText(MustGet(registry, "Первый").Layout), "field_А:INPUT");
  EXPECT_TRUE(MustGet(registry, "К").Layout.empty());
  EXPECT_EQ(LayoutText(MustGet(registry, "Второй").Layout), "field_В:INPUT");
}

// Without КОНЕЦ the document reads to the end of the text, so the КОЛЛЕКЦИЯ line starts no new
// object and its field joins the document.
TEST(Documents, WithoutKonecRunToTheEnd) {
  Registry registry;
  auto parsed = ParseInto(registry, "ДОКУМЕНТ Д\nПОЛЕ А СТРОКА\nКОЛЛЕКЦИЯ К\nПОЛЕ Б СТРОКА\n");
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(Objects(registry), "Д(DOCUMENT)");
  EXPECT_EQ(FieldsText(MustGet(registry, "Д").Fields), "А:СТРОКА Б:СТРОКА");
}

// A bad table-part name gives a single error and keeps no table part, and the following ПОЛЕ is
// read as a document field.
TEST(Documents, TablePartWithoutNameRecordsOneError) {
  Registry registry;
  auto parsed = ParseInto(registry, "ДОКУМЕНТ Д\nТАБЛИЧНАЯЧАСТЬ @\nПОЛЕ А СТРОКА\nКОНЕЦ\n");
  EXPECT_EQ(parsed.errors, std::vector<std::string>{"строка 2: ожидался токен 4, получен 0 (@)"});
  ObjectMetadata doc = MustGet(registry, "Д");
  EXPECT_TRUE(doc.TableParts.empty());
  EXPECT_EQ(FieldsText(doc.Fields), "А:СТРОКА");
}

// --- Automatic numbering (a collection member too) ---

INSTANTIATE_TEST_SUITE_P(
    Numbering, CollectionMembers,
    testing::Values(
        MemberCase{"TemplateOnly", "АВТОНУМЕРАЦИЯ 'П-{0000}'\nКОНЕЦ", "", {}, "П-{0000}|Номер"},
        // ПОЛЕ is looked for after the template whatever the line: a field declared on the
        // next line becomes the numbering field and is not declared.
        MemberCase{"FieldOnTheNextLine", "АВТОНУМЕРАЦИЯ 'П-{0000}'\nПОЛЕ Номер СТРОКА", "", {}, "П-{0000}|Номер",
                   {"строка 2: АВТОНУМЕРАЦИЯ без ПОЛЕ в своей строке взяла ПОЛЕ Номер со строки 3 как поле номера; "
                    "само поле Номер не объявлено"}},
        MemberCase{"TemplateAndField", "АВТОНУМЕРАЦИЯ 'ТОВ-{00000}' ПОЛЕ Артикул\nПОЛЕ Артикул СТРОКА", "Артикул:СТРОКА",
                   {}, "ТОВ-{00000}|Артикул"},
        MemberCase{"NothingFollows", "АВТОНУМЕРАЦИЯ\nАВТОНУМЕРАЦИЯ 'X'", "",
                   {"строка 3: ожидался токен 5, получен 232 (АВТОНУМЕРАЦИЯ)"}, "X|Номер"},
        MemberCase{"FieldWithoutTemplate", "АВТОНУМЕРАЦИЯ\nПОЛЕ Код СТРОКА", "",
                   {"строка 3: ожидался токен 5, получен 26 (ПОЛЕ)"}, "|Код",
                   {"строка 2: АВТОНУМЕРАЦИЯ без ПОЛЕ в своей строке взяла ПОЛЕ Код со строки 3 как поле номера; "
                    "само поле Код не объявлено"}},
        MemberCase{"FieldNameNotIdentifier", "АВТОНУМЕРАЦИЯ 'A' ПОЛЕ 'Код' СТРОКА", "Код:СТРОКА",
                   {"строка 2: ожидался токен 4, получен 5 (Код)"}, "A|Номер"}),
    [](const testing::TestParamInfo<MemberCase>& info) { return std::string(info.param.name); });

// --- Registers and accounting journals ---

struct JournalCase {
  const char* name;
  std::string text;
  std::string type;
  // Expected ForbiddenNegative, which is set by a balance-control line.
  bool forbidden_negative;
  std::string fields;
};

class Journals : public testing::TestWithParam<JournalCase> {};

TEST_P(Journals, ReadKindFieldsAndBalanceControl) {
  const JournalCase& c = GetParam();
  Registry registry;
  auto parsed = ParseInto(registry, c.text);
  EXPECT_TRUE(parsed.errors.empty());
  ObjectMetadata j = MustGet(registry, "Ж");
  EXPECT_EQ(j.Type, c.type);
  EXPECT_EQ(j.ForbiddenNegative, c.forbidden_negative);
  EXPECT_EQ(FieldsText(j.Fields), c.fields);
  EXPECT_EQ(parsed.out.find("PARSER OK"), std::string::npos);  // registers print nothing
}

// КОНТРОЛЬ_ОСТАТКОВ or ЗАПРЕТ_ОТРИЦАТЕЛЬНЫХ_ОСТАТКОВ turns ForbiddenNegative on when followed by
// Да/ДА or nothing, but not by нет. ПО_ПЛАНУ or upper-case ПЛАН makes an ACC_JOURNAL, while
// lower-case план does not. ИЗМЕРЕНИЕ adds +dim, defaulting to СТРОКА, and РЕСУРС adds +res and
// drops any ВЫБОР target. СУБКОНТО adds a СТРОКА field with +dim+sub, and КНОПКА lines are
// skipped.
INSTANTIATE_TEST_SUITE_P(
    Table, Journals,
    testing::Values(
        JournalCase{"Register",
                    "ЖУРНАЛ Ж\nКОНТРОЛЬ_ОСТАТКОВ ДА\nИЗМЕРЕНИЕ Контрагент ВЫБОР Поставщики\nРЕСУРС Сумма ЧИСЛО\nКОНЕЦ",
                    "REG_NAKOP", true, "Контрагент:ВЫБОР->Поставщики+dim Сумма:ЧИСЛО+res"},
        JournalCase{"AccountingJournal",
                    "ЖУРНАЛ Ж ПО_ПЛАНУ Основной\nИЗМЕРЕНИЕ debit_acc СТРОКА\nИЗМЕРЕНИЕ credit_acc СТРОКА\n"
                    "РЕСУРС Сумма ЧИСЛО\nСУБКОНТО СубконтоДт1\nКОНЕЦ",
                    "ACC_JOURNAL", false,
                    "debit_acc:СТРОКА+dim credit_acc:СТРОКА+dim Сумма:ЧИСЛО+res СубконтоДт1:СТРОКА+dim+sub"},
        JournalCase{"ShortChartWord", "ЖУРНАЛ Ж ПЛАН Y\nКОНЕЦ", "ACC_JOURNAL", false, ""},
        JournalCase{"ChartWordIsCaseSensitive", "ЖУРНАЛ Ж план Y\nРЕСУРС Сумма ЧИСЛО\nКОНЕЦ", "REG_NAKOP", false,
                    "Сумма:ЧИСЛО+res"},
        JournalCase{"ControlAlone", "ЖУРНАЛ Ж\nКОНТРОЛЬ_ОСТАТКОВ\nРЕСУРС Сумма ЧИСЛО\nКОНЕЦ", "REG_NAKOP", true,
                    "Сумма:ЧИСЛО+res"},
        JournalCase{"ControlOff", "ЖУРНАЛ Ж\nКОНТРОЛЬ_ОСТАТКОВ нет\nКОНЕЦ", "REG_NAKOP", false, ""},
        JournalCase{"OtherControlWord", "ЖУРНАЛ Ж\nЗАПРЕТ_ОТРИЦАТЕЛЬНЫХ_ОСТАТКОВ Да\nКОНЕЦ", "REG_NAKOP", true, ""},
        JournalCase{"ResourceKeepsNoReference", "ЖУРНАЛ Ж\nРЕСУРС Кол ВЫБОР Товары\nИЗМЕРЕНИЕ Количество ЧИСЛО\nКОНЕЦ",
                    "REG_NAKOP", false, "Кол:ВЫБОР+res Количество:ЧИСЛО+dim"},
        JournalCase{"ButtonsAreSkipped", "ЖУРНАЛ Ж\nКНОПКА 'x' ЗАПИСАТЬ\nИЗМЕРЕНИЕ Склад\nКОНЕЦ", "REG_NAKOP", false,
                    "Склад:СТРОКА+dim"}),
    [](const testing::TestParamInfo<JournalCase>& info) { return std::string(info.param.name); });

// --- Charts of accounts ---

TEST(ChartOfAccounts, KeepsEveryAccount) {
  Registry registry;
  auto parsed = ParseInto(registry,
                          "ПЛАН_СЧЕТОВ Основной\nСЧЕТ 01 'Основные средства'\nСЧЕТ 60 'Поставщики' СУБКОНТО Поставщики\n"
                          "СЧЁТ 10 'Материалы' ТИП Активный\nСЧЕТ 41 'Товары' СУБКОНТО Товары, Склады\nКОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), 0) << parsed.out;
  ObjectMetadata chart = MustGet(registry, "Основной");
  EXPECT_EQ(chart.Type, "PLAN_SCHETOV");
  // Each account becomes a СТРОКА field named by its code, with its title as the default; СУБКОНТО
  // sets the target to the first listed name only and adds +sub, СЧЁТ is read like СЧЕТ, and ТИП
  // is accepted without showing up.
  EXPECT_EQ(FieldsText(chart.Fields),
            "01:СТРОКА='Основные средства' 60:СТРОКА->Поставщики='Поставщики'+sub 10:СТРОКА='Материалы' "
            "41:СТРОКА->Товары='Товары'+sub");
}

// Without КОНЕЦ an indented chart ends at the first line back at the left margin, so the КОЛЛЕКЦИЯ
// there starts a new object instead of being taken in, as it would be by a document.
TEST(ChartOfAccounts, IndentedChartEndsWithItsIndentation) {
  Registry registry;
  auto parsed = ParseInto(registry,
                          "ПЛАН_СЧЕТОВ Х\n    СЧЕТ 50 'Касса'\n    СЧЕТ 51 'Расчетный счет'\n"
                          "КОЛЛЕКЦИЯ Товары\nКОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), 0) << parsed.out;
  EXPECT_EQ(FieldsText(MustGet(registry, "Х").Fields), "50:СТРОКА='Касса' 51:СТРОКА='Расчетный счет'");
  EXPECT_EQ(Objects(registry), "Товары(COLLECTION) Х(PLAN_SCHETOV)");
}

// --- Settings, constants, schemas ---

TEST(Settings, AreOneRecordOfFields) {
  Registry registry;
  auto parsed = ParseInto(registry,
                          "НАСТРОЙКИ\n    ПОЛЕ НазваниеСистемы СТРОКА ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 'VORN'\n"
                          "    ПОЛЕ СтавкаНДФЛ ЧИСЛО ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 13\n    КНОПКА\nКОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  ObjectMetadata settings = MustGet(registry, "SystemSettings");
  EXPECT_EQ(settings.Type, "SETTING");
  // НАСТРОЙКИ registers under the fixed name SystemSettings, and the bare КНОПКА line adds no
  // field.
  EXPECT_EQ(FieldsText(settings.Fields), "НазваниеСистемы:СТРОКА='VORN' СтавкаНДФЛ:ЧИСЛО='13'");
}

// Each КОНСТАНТА becomes its own CONSTANT object with a single field named Value; the literal
// after the type is kept both as LogicScript and as that field's default.
TEST(Constants, AreOneRecordEach) {
  Registry registry;
  auto parsed = ParseInto(registry,
                          "КОНСТАНТЫ\nКОНСТАНТА СтавкаНалога ЧИСЛО 20\nКОНСТАНТА ВалютаУчета СТРОКА 'RUB'\n"
                          "КОНСТАНТА Склад ВЫБОР Склады\nКОНСТАНТА Порог ЧИСЛО = -5\nконстанта Х ЧИСЛО 1\nКОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  // The lower-case константа line registers nothing and raises no error, so Х is absent.
  EXPECT_EQ(Objects(registry), "ВалютаУчета(CONSTANT) Порог(CONSTANT) Склад(CONSTANT) СтавкаНалога(CONSTANT)");
  ObjectMetadata rate = MustGet(registry, "СтавкаНалога");
  EXPECT_EQ(rate.LogicScript, "20");
  EXPECT_EQ(FieldsText(rate.Fields), "Value:ЧИСЛО='20'");
  EXPECT_EQ(MustGet(registry, "ВалютаУчета").LogicScript, "RUB");
  ObjectMetadata store = MustGet(registry, "Склад");
  // For a ВЫБОР constant the next word is its target, so no value remains and the default is
  // empty.
  EXPECT_EQ(store.LogicScript, "");
  EXPECT_EQ(FieldsText(store.Fields), "Value:ВЫБОР->Склады=''");
  // From "= -5" only 5 is kept in LogicScript; neither the equals sign nor the minus reaches it.
  EXPECT_EQ(MustGet(registry, "Порог").LogicScript, "5");
}

// A schema registers as SETTING under its own name, prints an OK line and consumes a lower-case
// конец, so the collection after it is read normally.
TEST(DataSchemas, ConsumeTheirKonecAndPrint) {
  Registry registry;
  auto parsed = ParseInto(registry, "СХЕМА_ДАННЫХ Клиент\nПОЛЕ Имя СТРОКА ОБЯЗАТЕЛЬНОЕ\nконец\nКОЛЛЕКЦИЯ А\nКОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), 0) << parsed.out;
  EXPECT_EQ(Count(parsed.out, "] [\x1b[32mPARSER OK\x1b[0m] Успешно зарегистрирована схема данных: Клиент\n"), 1);
  ObjectMetadata schema = MustGet(registry, "Клиент");
  EXPECT_EQ(schema.Type, "SETTING");
  EXPECT_EQ(FieldsText(schema.Fields), "Имя:СТРОКА!");
  EXPECT_EQ(Objects(registry), "А(COLLECTION) Клиент(SETTING)");
}

}  // namespace
}  // namespace vorn::dsl
