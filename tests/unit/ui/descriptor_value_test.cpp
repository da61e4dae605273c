// Descriptors as template data: the values of a layout's elements made once and taken by
// the requests whose elements equal them.
#include <functional>

#include <gtest/gtest.h>

#include "support/metadata_builders.h"
#include "ui/descriptor_value.h"

namespace vorn {
namespace {

using test::Element;

// Builds a fresh layout on each call, so two calls give equal but separate element trees. At the
// top level there is a group holding a number input, a reference input and a table, then a
// textarea and two buttons. The tests index into this order.
std::vector<UIElement> Layout() {
  UIElement save = Element("btn_save", "BUTTON", "Записать");
  save.Value = Value("SAVE");
  UIElement post = Element("btn_post", "BUTTON", "Провести");
  post.Value = Value("POST");
  UIElement reference = Element("field_Контрагент", "INPUT", "Контрагент");
  reference.RefTo = "Контрагенты";
  return {Element("main", "GROUP", "Основное",
                  {Element("field_Номер", "INPUT", "Номер"), reference, Element("table_Товары", "TABLE", "Товары")}),
          Element("field_Комментарий", "TEXTAREA", "Комментарий"), save, post};
}

// The ids of the records of `elements` that are the very records of `known` (not copies).
std::vector<std::string> SharedIDs(const Value& elements, const Value& known) {
  std::vector<std::string> ids;
  // Matching goes by record handle, not by content, so an equal copy is not counted. The outer
  // loop keeps the order of `elements`, which the expected id lists follow.
  for (const Value& element : elements.AsList())
    for (const Value& candidate : known.AsList())
      if (element.RecordHandle() == candidate.RecordHandle()) ids.push_back(element.AsRecord().at("ID").AsText());
  return ids;
}

// Each case changes one part of a fresh layout. The value must still equal ElementsValue of the
// request, while only the top-level elements left equal to the layout share the records made for
// it. A change to an option, block or placeholder of a nested element unshares its whole group.
TEST(KnownElements, EqualElementsTakeTheMadeValuesAndChangedOnesTheirOwn) {
  struct Case {
    const char* name;
    std::function<void(std::vector<UIElement>&)> change;
    std::vector<std::string> shared;  // top-level elements expected to take the made value
  };
  const std::vector<std::string> all = {"main", "field_Комментарий", "btn_save", "btn_post"};
  // Indexes follow the layout order: e[0] is the group, e[1] the textarea, e[2] and e[3] the save
  // and post buttons. An inserted element matches nothing that was made, so the four known ones
  // still share and the list is `all`.
  const Case cases[] = {
      {"unchanged", [](auto&) {}, all},
      {"reference option", [](auto& e) { e[0].Elements[1].Options = {"1|ООО Ромашка"}; },
       {"field_Комментарий", "btn_save", "btn_post"}},
      {"table block", [](auto& e) { e[0].Elements[2].RawHTML = "<table></table>"; },
       {"field_Комментарий", "btn_save", "btn_post"}},
      {"number hint", [](auto& e) { e[0].Elements[0].Placeholder = "7 (присваивается при записи)"; },
       {"field_Комментарий", "btn_save", "btn_post"}},
      {"dropped button", [](auto& e) { e.erase(e.begin() + 2); }, {"main", "field_Комментарий", "btn_post"}},
      {"changed value", [](auto& e) { e[3].Value = Value("SAVE"); }, {"main", "field_Комментарий", "btn_save"}},
      {"changed type", [](auto& e) { e[1].Type = "INPUT"; }, {"main", "btn_save", "btn_post"}},
      {"element of its own", [](auto& e) { e.insert(e.begin() + 1, Element("extra", "INPUT", "Прочее")); }, all},
  };
  // `made` holds the records built for the unchanged layout. A matching request must reuse these
  // very records.
  const KnownElements known(Layout());
  const Value made = known.Of(Layout());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UIElement> request = Layout();
    c.change(request);
    const Value value = known.Of(request);
    EXPECT_EQ(value, ElementsValue(request));
    EXPECT_EQ(SharedIDs(value, made), c.shared);
  }
}

// The group no longer equals the layout's because its table's RawHTML changed, so it gets a record
// of its own. Inside it, the number and reference fields still reuse the made records and only the
// table does not.
TEST(KnownElements, AChangedContainerStillTakesTheValuesOfItsUnchangedElements) {
  const KnownElements known(Layout());
  const Value made = known.Of(Layout());
  std::vector<UIElement> request = Layout();
  request[0].Elements[2].RawHTML = "<table></table>";
  const Value value = known.Of(request);
  EXPECT_EQ(value, ElementsValue(request));
  const Value& inner = value.AsList()[0].AsRecord().at("Elements");
  const Value& made_inner = made.AsList()[0].AsRecord().at("Elements");
  EXPECT_EQ(SharedIDs(inner, made_inner), (std::vector<std::string>{"field_Номер", "field_Контрагент"}));
}

TEST(KnownElements, AValueEqualToTheLayoutsButShownOtherwiseIsShownAsTheRequestHasIt) {
  // Values compare date-times by instant and 0 with -0 as equal, yet their texts differ.
  DateTime utc{.unix_seconds = 1700000000, .zone = "UTC"};
  // Both values are the same instant, one in UTC and one at +3 hours. They compare equal but print
  // differently.
  DateTime msk{.unix_seconds = 1700000000, .offset_seconds = 3 * 3600, .zone = "MSK"};
  const struct {
    const char* name;
    Value layout, request;
  } cases[] = {
      {"date-time in another zone", Value(utc), Value(msk)},
      {"negative zero", Value(0.0), Value(-0.0)},
      {"date-time in a list", Value(ValueList{Value(utc)}), Value(ValueList{Value(msk)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UIElement inner = Element("field_Дата", "DATE", "Дата");
    std::vector<UIElement> layout = {Element("main", "GROUP", "Основное", {inner})};
    std::vector<UIElement> request = layout;
    layout[0].Elements[0].Value = c.layout;
    request[0].Elements[0].Value = c.request;
    // Confirms that layout and request compare equal, so the layout's value would be a candidate.
    // The text comparison then shows that the request's own rendering is used.
    ASSERT_EQ(layout, request);
    EXPECT_EQ(ToText(KnownElements(layout).Of(request)), ToText(ElementsValue(request)));
  }
}

}  // namespace
}  // namespace vorn
