// ОТЧЁТ name { КОЛОНКА name type | ЗАПРОС text | chart line } КОНЕЦ: a "REPORT" object.
// ПАРАМЕТР lines are skipped: the report page reads them from the configuration text.
#include "core/log.h"
#include "dsl/rules/rules.h"

namespace vorn::dsl {
namespace {

// Chart lines: ВЫВОД_ДИАГРАММА kind, ПОЛЕ_ДЛЯ_ДИАГРАММЫ column, РЕСУРС column [ФУНКЦИЯ word].
// Each stores its word in Properties "Chart"; a later line of the same kind replaces it.
void setChart(ObjectMetadata& report, const std::string& key, const std::string& value) {
  Value& chart = report.Properties["Chart"];
  if (!chart.IsRecord()) chart = Value(Record{});
  chart.AsRecord()[key] = value;
}

void printChart(const ObjectMetadata& report, const std::string& text) {
  PrintLine("[CHART PARSER] [" + report.Name + "] " + text);
}

// The chart line `word` value: stores the value under `key`.
void parseChartLine(Parser& p, ObjectMetadata& report, const char* key, const std::string& word) {
  p.NextToken();
  setChart(report, key, p.CurToken().Literal);
  printChart(report, "Найдено: " + word + " -> " + p.CurToken().Literal);
  p.NextToken();
}

// РЕСУРС column [ФУНКЦИЯ word]
void parseResursOtcheta(Parser& p, ObjectMetadata& report) {
  parseChartLine(p, report, "ResourceField", "РЕСУРС");
  if (p.CurUpper() == "ФУНКЦИЯ") {
    p.NextToken();
    setChart(report, "ResourceFunc", p.CurToken().Literal);
    printChart(report, "Добавлена функция ресурса: " + p.CurToken().Literal);
    p.NextToken();
  }
}

void parseColumn(Parser& p, ObjectMetadata& report) {
  p.NextToken();
  if (p.CurToken().Type == tok::kIllegal) {
    p.NextToken();
    return;
  }
  if (p.CurToken().Type == tok::kEOF) return;
  FieldMetadata field;
  field.Name = p.CurToken().Literal;
  p.NextToken();
  parseDataType(p, field);
  report.Fields.push_back(std::move(field));
}

}  // namespace

void ParseOtchyot(Parser& p) {
  ObjectMetadata report;
  report.Type = object_type::kReport;
  const int line = p.CurToken().Line;
  if (!ExpectName(p)) return;
  report.Name = p.CurToken().Literal;
  p.NextToken();
  while (p.CurToken().Type != tok::kKonec && p.CurToken().Type != tok::kEOF) {
    const std::string word = p.CurUpper();
    if (p.CurToken().Type == tok::kKolonka) {
      parseColumn(p, report);
    } else if (p.CurToken().Type == tok::kZapros) {
      p.NextToken();
      if (p.CurToken().Type == tok::kString) {
        report.SqlQuery = p.CurToken().Literal;
        p.NextToken();
      }
    } else if (word == "ВЫВОД_ДИАГРАММА") {
      parseChartLine(p, report, "Type", word);
    } else if (word == "ПОЛЕ_ДЛЯ_ДИАГРАММЫ") {
      parseChartLine(p, report, "LabelField", word);
    } else if (word == "РЕСУРС") {
      parseResursOtcheta(p, report);
    } else {
      p.SkipUnexpected();
    }
  }
  WarnIfUnclosed(p, line, "ОТЧЁТ " + report.Name, "КОНЕЦ");
  const Value& chart = Get(report.Properties, "Chart");
  if (chart.IsRecord()) {
    PrintLine("[CHART PARSER] [УСПЕХ] Отчет '" + report.Name + "' итоговый конфиг графика: " + ToText(chart));
  } else {
    PrintLine("[CHART PARSER] [ИНФО] Отчет '" + report.Name + "' не имеет графиков");
  }
  RegisterDeclared(p, report, line);
}

}  // namespace vorn::dsl
