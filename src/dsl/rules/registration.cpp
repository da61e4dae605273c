// The registration list: every declaration rule of the configuration language, one line
// each. Top-level rules are keyed by their keyword kind; member rules that other blocks
// reach through CallMember are keyed by their upper-case word.
#include "dsl/rule_table.h"
#include "dsl/rules/rules.h"

namespace vorn::dsl {

void RegisterRules(RuleTable& table) {
  auto& top = table.declarations;
  auto& member = table.members;

  top[tok::kNastroyki] = ParseNastroyki;
  top[tok::kKonstanty] = ParseKonstanty;
  top[tok::kPodsistema] = ParsePodsistema;
  top[tok::kKollekciya] = ParseKolleksiya;
  top[tok::kDokument] = ParseDokument;
  top[tok::kZhurnal] = ParseZhurnal;
  top[tok::kShemaDannyh] = ParseShemaDannyh;
  top[tok::kPlanSchetov] = ParsePlanSchetov;
  top[tok::kMenyu] = ParseMenu;
  top[tok::kRol] = ParseRol;
  top[tok::kPolzovatel] = ParsePolzovatel;
  top[tok::kZhurnalRaschetov] = ParseZhurnalRaschetov;
  top[tok::kPravilaRaschetov] = ParsePravilaRaschetov;
  top[tok::kObmen] = ParseObmen;
  top[tok::kProcedura] = ParseProcedura;
  top[tok::kForma] = ParseForma;
  top[tok::kOtchyot] = ParseOtchyot;
  top[tok::kShablon] = ParseShablon;
  top[tok::kRaspisanie] = ParseRaspisanie;
  top[tok::kApi] = ParseApi;

  member["ЛОГИКА"] = ParseLogika;
  member["ДВИЖЕНИЕ"] = ParseDvizhenie;
  member["КНОПКА"] = ParseKnopka;
  member["ГРУППА"] = ParseGruppa;
  member["ВКЛАДКА"] = ParseVkladka;
  member["КОЛОНКИ"] = ParseKolonki;
}

}  // namespace vorn::dsl
