/*
 * Guards registers that forbid negative balances against a document change that would drive one
 * below zero. Take lists each such register with its resource and controlled dimensions, then sums
 * the document's stored movements per dimension combination as "before". Check, called after the
 * change is written, sums them again as "after" into a copy of those sums. Only combinations where
 * the document's contribution fell are checked against the register's current balance, and the
 * first negative one is refused with a message naming the shortfall. Take must therefore run
 * before the movements are rewritten, and Check after.
 */
#include "engine/balance_control.h"

#include <cmath>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/unicode.h"
#include "metadata/registry.h"
#include "storage/balances.h"
#include "storage/storage.h"

namespace vorn {
namespace {

// Quantities are compared at six decimal places.
constexpr double kQuantityScale = 1e6;

// The registers under balance control.
std::vector<std::shared_ptr<const ObjectMetadata>> ControlledRegisters() {
  std::vector<std::shared_ptr<const ObjectMetadata>> registers;
  for (auto& journal : GlobalRegistry().FindAllByType(object_type::kRegister))
    if (journal->ForbiddenNegative) registers.push_back(std::move(journal));
  return registers;
}

// The dimensions a register's balances are controlled by, in the register's order: those
// the outflow rules (РАСХОД) into it map, since posting checks an outflow on exactly those;
// without outflow rules those any posting rule maps; else all. A dimension no rule maps
// (a date or the document's text written with every movement) splits no balance.
std::vector<std::string> ControlledDimensions(const ObjectMetadata& journal) {
  // outflow gathers dimensions mapped by РАСХОД rules, and mapped gathers those mapped by any
  // rule; the rule type is compared after ToUpper.
  std::set<std::string> outflow, mapped;
  for (const auto& document : GlobalRegistry().FindAllByType(object_type::kDocument)) {
    for (const auto& rule : document->Movements) {
      if (!rule.Mappings) continue;
      auto target = GlobalRegistry().Find(rule.JournalName);
      if (!target || target->Name != journal.Name) continue;
      for (const auto& [key, source] : *rule.Mappings) {
        const FieldMetadata* field = journal.FindField(key);
        if (!field || !field->IsDimension) continue;
        mapped.insert(field->Name);
        if (ToUpper(rule.Type) == "РАСХОД") outflow.insert(field->Name);
      }
    }
  }
  const std::set<std::string>& chosen = !outflow.empty() ? outflow : mapped;
  std::vector<std::string> names;
  for (const auto& field : journal.Fields)
    if (field.IsDimension && (chosen.empty() || chosen.contains(field.Name))) names.push_back(field.Name);
  return names;
}

// "Склад: Основной, Товар: Болт"; a dimension left empty is shown as «(пусто)».
std::string CombinationText(const std::vector<std::string>& dimensions, const std::vector<Value>& values) {
  std::vector<std::string> parts;
  for (size_t i = 0; i < dimensions.size() && i < values.size(); ++i) {
    std::string text = ToText(values[i]);
    parts.push_back(dimensions[i] + ": " + (text.empty() ? "(пусто)" : text));
  }
  return fmt::format("{}", fmt::join(parts, ", "));
}

// The item the refusal names as posting names it: the value of "Номенклатура", else of "Товар".
std::string ItemText(const std::vector<std::string>& dimensions, const std::vector<Value>& values) {
  // The outer loop makes "Номенклатура" win over "Товар" when both are dimensions.
  for (const char* name : {"Номенклатура", "Товар"})
    for (size_t i = 0; i < dimensions.size() && i < values.size(); ++i)
      if (dimensions[i] == name) return " '" + ToText(values[i]) + "'";
  return "";
}

}  // namespace

double AtStoredPrecision(double quantity) {
  // (+ 0.0 turns a rounded -0 into 0.)
  return std::round(quantity * kQuantityScale) / kQuantityScale + 0.0;
}

std::string ControlledResource(const ObjectMetadata& journal) {
  // The first resource field in declared order is used; a register with none is assumed to hold
  // "Количество".
  for (const auto& field : journal.Fields)
    if (field.IsResource) return field.Name;
  return "Количество";
}

Result<BalanceGuard> BalanceGuard::Take(const std::string& document, const std::optional<Value>& id) {
  BalanceGuard guard;
  guard.document_ = document;
  for (const auto& journal : ControlledRegisters()) {
    std::string resource = ControlledResource(*journal);
    std::vector<std::string> dimensions = ControlledDimensions(*journal);
    storage::BalanceQuery query(journal->Name, resource, dimensions);
    guard.registers_.push_back({journal->Name, std::move(resource), std::move(dimensions), std::move(query)});
  }
  // The "before" sums are read at once, fixing them to the movements stored when the guard is
  // taken.
  if (auto read = guard.Read(id, true, guard.sums_); !read) return std::unexpected(read.error());
  return guard;
}

Status BalanceGuard::Read(const std::optional<Value>& id, bool before, std::map<std::string, Sums>& sums) const {
  // A given id that is null or converts to 0 is a document not yet stored, so it contributes no
  // movements.
  if (id && (id->IsNull() || storage::ConvertID(*id) == 0)) return Ok();  // a new document holds nothing
  for (const auto& journal : registers_) {
    auto rows = storage::SumDocumentMovements(journal.name, journal.resource, journal.dimensions, document_, id);
    if (!rows) return std::unexpected(rows.error());
    for (auto& row : *rows) {
      std::vector<std::string> key;
      // Combinations are keyed by the text of their dimension values, so values with equal text
      // merge into one combination.
      for (const auto& value : row.values) key.push_back(ToText(value));
      Combination& combination = sums[journal.name][key];
      combination.values = std::move(row.values);
      (before ? combination.before : combination.after) += row.sum;
    }
  }
  return Ok();
}

Status BalanceGuard::Check(const std::optional<Value>& id) const {
  // Check works on a copy, so sums_ keeps only the "before" side and Check can be called again.
  std::map<std::string, Sums> sums = sums_;
  if (auto read = Read(id, false, sums); !read) return read;
  for (const auto& journal : registers_) {
    auto found = sums.find(journal.name);
    if (found == sums.end()) continue;
    const std::string& name = journal.name;
    const std::vector<std::string>& dimensions = journal.dimensions;
    for (const auto& [key, combination] : found->second) {
      // Example: before 10 and after 4 give a decrease of 6; an unchanged or grown contribution is
      // skipped.
      const double decrease = AtStoredPrecision(combination.before - combination.after);
      if (decrease <= 0) continue;
      std::map<std::string, Value> exact;
      for (size_t i = 0; i < dimensions.size() && i < combination.values.size(); ++i)
        exact[dimensions[i]] = combination.values[i];
      // This reads the current balance for this exact combination, which already includes the
      // written change.
      auto balance = journal.balance.Read(exact);
      if (!balance) return std::unexpected(balance.error());
      const double now = AtStoredPrecision(*balance);
      if (now >= 0) continue;
      // Continuing the example, a balance of -2 is reported as a decrease of 6 with 4 available
      // and 2 missing, since now + decrease restores the balance from before the change.
      return Fail(fmt::format(
          "Недостаточно остатка{} в регистре {}: изменение документа уменьшает остаток на {}, а имеется {}; "
          "не хватает {} ({})",
          ItemText(dimensions, combination.values), name, FormatReal(decrease),
          FormatReal(AtStoredPrecision(now + decrease)), FormatReal(-now), CombinationText(dimensions, combination.values)));
    }
  }
  return Ok();
}

}  // namespace vorn
