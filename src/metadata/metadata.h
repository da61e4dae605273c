#pragma once
// The metadata model: plain records describing every configured object. Kinds and types
// are plain texts (see the constants below); a value outside them is carried unchanged
// and simply matches nothing.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/value.h"

namespace vorn {

// ObjectType values.
namespace object_type {
inline constexpr const char* kCollection = "COLLECTION";
inline constexpr const char* kDocument = "DOCUMENT";
inline constexpr const char* kRegister = "REG_NAKOP";
inline constexpr const char* kAccJournal = "ACC_JOURNAL";
inline constexpr const char* kChartOfAccounts = "PLAN_SCHETOV";
inline constexpr const char* kSetting = "SETTING";
inline constexpr const char* kConstant = "CONSTANT";
inline constexpr const char* kReport = "REPORT";
inline constexpr const char* kSubsystem = "SUBSYSTEM";
inline constexpr const char* kProcess = "PROCESS";
inline constexpr const char* kScheduler = "SCHEDULER";
inline constexpr const char* kApi = "API";
}  // namespace object_type

// DataType values.
namespace data_type {
inline constexpr const char* kString = "СТРОКА";
inline constexpr const char* kNumber = "ЧИСЛО";
inline constexpr const char* kDate = "ДАТА";
inline constexpr const char* kDateTime = "ДАТАВРЕМЯ";
inline constexpr const char* kBool = "БУЛЕВО";
inline constexpr const char* kRef = "ВЫБОР";
inline constexpr const char* kFile = "ФАЙЛ";
}  // namespace data_type

struct FieldMetadata {
  std::string Name;
  std::string Type;  // DataType
  std::string RefTo;
  bool Required = false;
  std::optional<Value> Default;  // absent when not declared
  bool IsDimension = false;
  bool IsResource = false;
  bool IsSubconto = false;
  std::string FilterCategory;
  bool IsTextarea = false;
};

struct TablePartMetadata {
  std::string Name;
  std::vector<FieldMetadata> Columns;
  bool Required = false;
};

struct ButtonMetadata {
  std::string Label;
  std::string Action;  // ButtonAction: "SAVE", "POST", "CLOSE" or empty
};

struct MenuItem {
  std::string Label;
  std::string URL;
};

struct MenuSection {
  std::string Title;
  std::vector<MenuItem> Items;
};

struct MovementMetadata {
  std::string JournalName;    // "journal_name"
  std::string Type;           // "type": "ПРИХОД", "РАСХОД", "ПРОВОДКА" or empty
  std::string DebitAccount;   // "debit_account"
  std::string CreditAccount;  // "credit_account"
  std::string TablePart;      // "table_part"
  // "mappings": register field -> value expression. Absent (never created) is written
  // as null, created but empty as {}.
  std::optional<std::map<std::string, std::string>> Mappings;
};

struct LogicAction {
  std::string Type;  // ActionType
  std::string Target;
  std::string Formula;
  std::string Literal;
  MovementMetadata Movement;
  // Nested statement lists travel as JSON text in Target, Formula or Literal; Actions is
  // filled only for the ИНАЧЕЕСЛИ sections of an ЕСЛИ, kept flat here (one entry per
  // section) so that a long chain is not JSON inside JSON. Absent is written as null.
  std::optional<std::vector<LogicAction>> Actions;
};

struct LogicRule {
  std::string Event;  // EventType
  std::string Trigger;
  std::vector<LogicAction> Actions;
};

struct ApiEndpointMetadata {
  std::string Method = "GET";
  std::string Path;
  std::string Object;
  std::vector<LogicRule> Logic;
  std::string Password;
  std::string Schema;
  bool Auth = false;
};

struct UIColumn {
  std::string Name;
  std::string Label;
  std::string Type;  // UIElementType
  std::string RefTo;
  std::string FilterCategory;

  bool operator==(const UIColumn&) const = default;
};

struct UIElement {
  std::string ID;
  std::string Type;  // UIElementType
  std::string Label;
  std::optional<vorn::Value> Value;  // "value"; absent is omitted
  std::string Placeholder;
  bool Required = false;
  bool ReadOnly = false;
  std::string Style;
  std::vector<std::string> Options;
  std::vector<UIColumn> Columns;
  std::vector<UIElement> Elements;
  bool AutoLookup = false;
  bool DisableFolderSelect = false;
  std::string RefTo;
  std::string FilterCategory;
  std::string RawHTML;
  bool IsRaw = false;

  bool operator==(const UIElement&) const = default;
};

struct UIDescriptor {
  std::string Title;
  std::string ObjectType;
  std::string ObjectName;
  std::vector<UIElement> Elements;
  std::string LogicJS;
  Value Data;
  std::string StatusLabel;
  std::string StatusColor;
  std::string Uptime;
};

struct ObjectMetadata {
  std::string Name;
  std::string Type;  // ObjectType
  std::vector<FieldMetadata> Fields;
  std::vector<TablePartMetadata> TableParts;
  std::vector<ButtonMetadata> Buttons;
  std::vector<LogicRule> Rules;
  std::vector<MovementMetadata> Movements;
  std::string LogicScript;
  std::string SqlQuery;
  std::string NumberingTemplate;
  std::string NumberingField;
  std::string CronExpression;
  std::vector<ApiEndpointMetadata> ApiEndpoints;
  Record Properties;
  bool ForbiddenNegative = false;
  std::vector<UIElement> Layout;

  // The header field named `name`, or null.
  const FieldMetadata* FindField(const std::string& name) const;
  const TablePartMetadata* FindTablePart(const std::string& name) const;
};

struct RoleMetadata {
  std::string Name;
  std::map<std::string, std::vector<std::string>> Access;
  std::map<std::string, std::string> RLS;
};

struct UserMetadata {
  std::string Login;
  std::string Password;
  std::string FullName;
  std::string Email;
  std::string Phone;
  std::string Role;
};

}  // namespace vorn
