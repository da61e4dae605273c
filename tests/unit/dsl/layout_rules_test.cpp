// Buttons, layout containers (ГРУППА, ВКЛАДКА, КОЛОНКИ) and forms (ФОРМА).
#include <gtest/gtest.h>

#include "unit/dsl/parse_helpers.h"
#include "unit/dsl/rule_render.h"

namespace vorn::dsl::test {
namespace {

// Wraps the body in a ДОКУМЕНТ Заявка … КОНЕЦ frame and parses it into a throwaway registry, so
// each test sees only that one document. A failed lookup records a test failure, but the value Get
// gave is still returned.
ObjectMetadata ParseDocument(const std::string& body, Parsed* parsed = nullptr) {
  Registry registry;
  Parsed result = ParseInto(registry, "ДОКУМЕНТ Заявка\n" + body + "\nКОНЕЦ\n");
  // The caller gets errors, warnings and console output only when it passes a Parsed to fill.
  if (parsed) *parsed = result;
  auto [document, found] = registry.Get("Заявка");
  EXPECT_TRUE(found) << body;
  return document;
}

struct LayoutCase {
  const char* body;
  const char* layout;  // RenderLayout of the document's Layout
};

TEST(LayoutRules, ContainersNestTheirMembers) {
  // Containers list their members in braces, tabs hold table parts and buttons, and the columns of
  // a table part do not appear. In the fourth case an unlabelled group and tab give elements with
  // an empty name part. The fifth case shows that a bare КНОПКА renders as btn_, that two buttons
  // with the same action keep separate entries with equal ids, and that ОТМЕНИТЬ renders as CLOSE.
  const LayoutCase cases[] = {
      {"ВКЛАДКА 'Основное'\n  КОЛОНКИ Шапка\n    ПОЛЕ Номер СТРОКА\n    ПОЛЕ Дата ДАТА\n  КОНЕЦ\nКОНЕЦ\n"
       "ВКЛАДКА 'Товары'\n  ТАБЛИЧНАЯЧАСТЬ Строки\n    КОЛОНКА Товар ВЫБОР Номенклатура\n  КОНЕЦ\nКОНЕЦ\n"
       "КНОПКА 'Записать' ЗАПИСАТЬ",
       "tab_Основное{cols_Шапка{field_Номер field_Дата}} tab_Товары{table_Строки} btn_SAVE"},
      {"ПОЛЕ А СТРОКА\nГРУППА 'Внешняя'\n  ГРУППА 'Внутренняя'\n    ПОЛЕ Б СТРОКА\n  КОНЕЦ\n  ПОЛЕ В СТРОКА\nКОНЕЦ\n"
       "ПОЛЕ Г СТРОКА",
       "field_А group_Внешняя{group_Внутренняя{field_Б} field_В} field_Г"},
      // КОЛОНКИ is no member of ГРУППА: its words are skipped and its КОНЕЦ closes the group.
      {"ГРУППА 'Г'\n  КОЛОНКИ К\n    ПОЛЕ А СТРОКА\n  КОНЕЦ\n  ПОЛЕ Б СТРОКА\nКОНЕЦ", "group_Г{field_А} field_Б"},
      {"ГРУППА\nПОЛЕ А СТРОКА\nКОНЕЦ\nВКЛАДКА\nКОНЕЦ", "{field_А} "},
      {"КНОПКА\nКНОПКА 'Провести' ПРОВЕСТИ\nКНОПКА 'Ещё' ПРОВЕСТИ\nКНОПКА 'Отмена' ОТМЕНИТЬ",
       "btn_ btn_POST btn_POST btn_CLOSE"},
  };
  // Each case is parsed fresh, and the body is streamed on failure so the failing case can be told
  // apart.
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(RenderLayout(ParseDocument(c.body).Layout), c.layout) << c.body;
  }
}

// Checks the element records behind the rendered ids. A КОЛОНКИ name such as Шапка shows in its id
// in the test above but not as its Label, which stays empty, while the quoted texts of ВКЛАДКА and
// ГРУППА become labels.
TEST(LayoutRules, ContainerElementsCarryTypeAndLabel) {
  ObjectMetadata document = ParseDocument("ВКЛАДКА 'Основное'\nКОЛОНКИ Шапка\nКОНЕЦ\nКОНЕЦ\nГРУППА 'Итоги'\nКОНЕЦ");
  ASSERT_EQ(document.Layout.size(), 2u);
  EXPECT_EQ(document.Layout[0].Type, "TAB");
  EXPECT_EQ(document.Layout[0].Label, "Основное");
  ASSERT_EQ(document.Layout[0].Elements.size(), 1u);
  EXPECT_EQ(document.Layout[0].Elements[0].Type, "COLUMNS");
  EXPECT_EQ(document.Layout[0].Elements[0].Label, "");
  EXPECT_EQ(document.Layout[1].Type, "GROUP");
  EXPECT_EQ(document.Layout[1].Label, "Итоги");
}

// Layout nesting does not hide members from the object record. Номер, inside a tab, and Сумма, in
// a group within it, are both in Fields in source order. The nested button is in Buttons, and the
// table part is recorded once.
TEST(LayoutRules, FieldsInsideContainersAreFieldsOfTheDocument) {
  ObjectMetadata document = ParseDocument(
      "ВКЛАДКА 'Основное'\nПОЛЕ Номер СТРОКА\nГРУППА 'Г'\nПОЛЕ Сумма ЧИСЛО\nКНОПКА 'Записать' ЗАПИСАТЬ\nКОНЕЦ\nКОНЕЦ\n"
      "ТАБЛИЧНАЯЧАСТЬ Строки\nКОНЕЦ");
  ASSERT_EQ(document.Fields.size(), 2u);
  EXPECT_EQ(document.Fields[0].Name, "Номер");
  EXPECT_EQ(document.Fields[1].Name, "Сумма");
  ASSERT_EQ(document.Buttons.size(), 1u);
  EXPECT_EQ(document.TableParts.size(), 1u);
}

TEST(LayoutRules, GroupWithoutEndSwallowsTheDocumentEnd) {
  Registry registry;
  ParseInto(registry, "ДОКУМЕНТ А\nГРУППА 'Г'\nПОЛЕ Х СТРОКА\nКОНЕЦ\nПОЛЕ Ю СТРОКА\nКОНЕЦ\n");
  // The group ends at the first КОНЕЦ, the document at the second.
  EXPECT_EQ(registry.Get("А").first.Fields.size(), 2u);
  // Here only one КОНЕЦ follows the group, so it closes the group. ДОКУМЕНТ Б is then read inside
  // document А's body and is never registered.
  Registry swallowed;
  ParseInto(swallowed, "ДОКУМЕНТ А\nГРУППА 'Г'\nПОЛЕ Х СТРОКА\nКОНЕЦ\nДОКУМЕНТ Б\nКОНЕЦ\n");
  EXPECT_FALSE(swallowed.Get("Б").second);
}

// Counts nesting levels of containers that have members; a leaf or an empty container adds
// nothing. A group holding a field has depth 1, and 32 groups nested one in another, each holding
// a field, have depth 32.
int LayoutDepth(const std::vector<UIElement>& elements) {
  int depth = 0;
  for (const UIElement& e : elements) depth = std::max(depth, e.Elements.empty() ? 0 : 1 + LayoutDepth(e.Elements));
  return depth;
}

TEST(LayoutRules, NestingBeyondTheLimitIsReportedAndFlattened) {
  // Pairs of group count and expected error count. 32 levels fit, 33 exceed the limit by one, and
  // 20000 checks that very deep input still gives a single error and finishes.
  const std::pair<int, size_t> cases[] = {{32, 0}, {33, 1}, {20000, 1}};
  for (const auto& [levels, errors] : cases) {
    std::string text = "ДОКУМЕНТ А\n";
    for (int i = 0; i < levels; ++i) text += "ГРУППА 'г'\nПОЛЕ П" + std::to_string(i) + " СТРОКА\n";
    for (int i = 0; i < levels; ++i) text += "КОНЕЦ\n";
    text += "КОНЕЦ\nДОКУМЕНТ Б\nКОНЕЦ\n";
    Registry registry;
    Parsed parsed = ParseInto(registry, text);
    ObjectMetadata document = registry.Get("А").first;
    // Groups past the limit are flattened, not dropped, so every field is still recorded and the
    // layout stops at depth 32.
    EXPECT_EQ(document.Fields.size(), static_cast<size_t>(levels));
    EXPECT_EQ(LayoutDepth(document.Layout), 32) << levels;
    // Document Б registers only if every КОНЕЦ, including those of the flattened groups, was
    // matched to its opener.
    EXPECT_TRUE(registry.Get("Б").second) << levels;
    // ASSERT so that the index below is read only when the count matched.
    ASSERT_EQ(parsed.errors.size(), errors) << levels;
    if (errors)
      EXPECT_EQ(parsed.errors[0], "строка 66: слишком глубокая вложенность элементов формы (больше 32 уровней)");
  }
}

// Buttons of a КОЛЛЕКЦИЯ go into Buttons but add nothing to Layout. The action word matches in any
// case, as with провести. ЗАКРЫТЬ and ОТМЕНИТЬ both give CLOSE, and a missing label or action
// leaves an empty string.
TEST(ButtonRules, ButtonsOfAnObjectAndTheirConsoleLines) {
  struct ButtonCase {
    const char* line;
    const char* label;
    const char* action;
  };
  const ButtonCase cases[] = {
      {"КНОПКА 'Сохранить' ЗАПИСАТЬ", "Сохранить", "SAVE"},
      {"КНОПКА 'Провести и закрыть' провести", "Провести и закрыть", "POST"},
      {"КНОПКА 'Отмена' ЗАКРЫТЬ", "Отмена", "CLOSE"},
      {"КНОПКА 'Назад' ОТМЕНИТЬ", "Назад", "CLOSE"},
      {"КНОПКА 'Просто'", "Просто", ""},
      {"КНОПКА ЗАПИСАТЬ", "", "SAVE"},
  };
  for (const ButtonCase& c : cases) {
    Registry registry;
    Parsed parsed = ParseInto(registry, std::string("КОЛЛЕКЦИЯ Поставщики\n") + c.line + "\nКОНЕЦ\n");
    auto collection = registry.Get("Поставщики").first;
    ASSERT_EQ(collection.Buttons.size(), 1u) << c.line;
    EXPECT_EQ(collection.Buttons[0].Label, c.label) << c.line;
    EXPECT_EQ(collection.Buttons[0].Action, c.action) << c.line;
    EXPECT_TRUE(collection.Layout.empty());
    // The console line is matched from the tag's colour reset onward, so the timestamp before it
    // does not matter. An empty action still prints the parentheses, with nothing after the colon.
    EXPECT_NE(parsed.out.find(std::string("PARSER OK\x1b[0m] Зарегистрирована кнопка: ") + c.label +
                              " (Действие: " + c.action + ") для Поставщики\n"),
              std::string::npos)
        << parsed.out;
  }
}

// In a document the button becomes a layout element: its id joins btn_ with the action, its type
// is BUTTON, the quoted text is its label and the action is repeated as its value.
TEST(ButtonRules, ButtonElementCarriesTheActionAsValue) {
  ObjectMetadata document = ParseDocument("КНОПКА 'Провести' ПРОВЕСТИ");
  ASSERT_EQ(document.Layout.size(), 1u);
  EXPECT_EQ(ToJson(document.Layout[0]),
            "{\"id\":\"btn_POST\",\"type\":\"BUTTON\",\"label\":\"Провести\",\"value\":\"POST\"}");
}

// ФОРМА registers an object of type SETTING whose elements property holds one map per element
// line. The element kind is kept as written, even in lower case, under type, and ПОЛЕ_ВВОДА also
// gets autoLookup:true. A property word followed by a value stores that value, and a word alone at
// line end, such as Обязательно, stores true. A repeated ВЫСОТА keeps its last value, 7, and keys
// print in byte order.
TEST(FormRules, ElementLinesBecomeMapsOfTheFormProperties) {
  Registry registry;
  Parsed parsed = ParseInto(registry,
                            "ФОРМА ПараметрыСистемы\n"
                            "    ПОЛЕ_ВВОДА Заголовок СКРЫТЬ_ЕСЛИ Режим ЦВЕТ синий\n"
                            "    ЧЕКБОКС Активен\n"
                            "    выбор_из_списка Склад Обязательно\n"
                            "    ТЕКСТОВАЯ_ОБЛАСТЬ Описание ВЫСОТА 5 ВЫСОТА 7\n"
                            "    ЧЕКБОКС Сумма\n"
                            "КОНЕЦ\n");
  auto [form, found] = registry.Get("ПараметрыСистемы");
  ASSERT_TRUE(found);
  EXPECT_EQ(form.Type, "SETTING");
  EXPECT_EQ(ToText(Get(form.Properties, "elements")),
            "[map[autoLookup:true name:Заголовок type:ПОЛЕ_ВВОДА СКРЫТЬ_ЕСЛИ:Режим ЦВЕТ:синий] "
            "map[name:Активен type:ЧЕКБОКС] "
            "map[name:Склад type:выбор_из_списка Обязательно:true] "
            "map[name:Описание type:ТЕКСТОВАЯ_ОБЛАСТЬ ВЫСОТА:7]]");
  // A keyword as element name: one error, no map.
  EXPECT_EQ(parsed.errors, std::vector<std::string>{"строка 6: ожидался токен 4, получен 135 (Сумма)"});
}

// Members of a form are collected into its record, even inside tab and group: the field, the table
// part and the button. No layout is built. The last check shows that the form's containers leave
// the earlier document's layout untouched.
TEST(FormRules, FormMembersFillTheRecordButNoLayout) {
  Registry registry;
  Parsed parsed = ParseInto(registry,
                            "ДОКУМЕНТ Д\nПОЛЕ А СТРОКА\nКОНЕЦ\n"
                            "ФОРМА Главная\n"
                            "    ВКЛАДКА 'Основное'\n"
                            "        ПОЛЕ Код СТРОКА\n"
                            "        ТАБЛИЧНАЯЧАСТЬ Строки\n"
                            "        КОНЕЦ\n"
                            "    КОНЕЦ\n"
                            "    ГРУППА 'Г'\n"
                            "        КНОПКА 'Обновить'\n"
                            "    КОНЕЦ\n"
                            "    ЛОГИКА\n"
                            "        ПРИ ОТКРЫТИИ\n"
                            "            ВЫВЕСТИ 1\n"
                            "        КОНЕЦ\n"
                            "    КОНЕЦ\n"
                            "КОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  auto [form, found] = registry.Get("Главная");
  ASSERT_TRUE(found);
  EXPECT_TRUE(form.Layout.empty());
  ASSERT_EQ(form.Fields.size(), 1u);
  EXPECT_EQ(form.TableParts.size(), 1u);
  ASSERT_EQ(form.Buttons.size(), 1u);
  EXPECT_EQ(form.Buttons[0].Label, "Обновить");
  ASSERT_EQ(form.Rules.size(), 1u);
  EXPECT_EQ(form.Rules[0].Event, "ON_OPEN");
  EXPECT_EQ(RenderLayout(registry.Get("Д").first.Layout), "field_А");
}

// A quoted name is rejected with an expected-identifier error, and nothing of type SETTING is
// registered.
TEST(FormRules, NameMustBeAnIdentifier) {
  Registry registry;
  Parsed parsed = ParseInto(registry, "ФОРМА 'Настройки'\nКОНЕЦ\n");
  EXPECT_EQ(parsed.errors, std::vector<std::string>{"строка 1: ожидался токен 4, получен 5 (Настройки)"});
  EXPECT_TRUE(registry.GetAllByType("SETTING").empty());
}

}  // namespace
}  // namespace vorn::dsl::test
