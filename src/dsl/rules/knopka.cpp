// КНОПКА [text] [ЗАПИСАТЬ | ПРОВЕСТИ | ЗАКРЫТЬ | ОТМЕНИТЬ]: a button of the object, also placed
// in the form layout being built.
#include "dsl/rules/rules.h"

namespace vorn::dsl {
namespace {

std::string buttonAction(TokenType type) {
  switch (type) {
    case tok::kZapisat: return "SAVE";
    case tok::kProvesti: return "POST";
    case tok::kZakryt: return "CLOSE";
    default: return "";
  }
}

}  // namespace

void ParseKnopka(Parser& p, ObjectMetadata& object) {
  ButtonMetadata button;
  p.NextToken();
  if (p.CurToken().Type == tok::kString) {
    button.Label = p.CurToken().Literal;
    p.NextToken();
  }
  button.Action = buttonAction(p.CurToken().Type);
  if (!button.Action.empty()) p.NextToken();
  object.Buttons.push_back(button);
  LogParserOk("Зарегистрирована кнопка: " + button.Label + " (Действие: " + button.Action + ") для " + object.Name);

  UIElement element;
  element.ID = "btn_" + button.Action;
  element.Type = "BUTTON";
  element.Label = button.Label;
  element.Value = Value(button.Action);
  p.AddUIElement(element);
}

}  // namespace vorn::dsl
