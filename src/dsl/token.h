#pragma once
// Tokens of the configuration language. Kinds are plain integers: their numbers appear in
// syntax error texts that administrators read, so they never change. Kinds 7 and 168 are
// never produced; every kind from 8 up except the operators (63-83) belongs to a keyword
// and is named after its first keyword (see keywords.cpp for the full word table).
#include <string>

namespace vorn::dsl {

using TokenType = int;

struct Token {
  TokenType Type = 0;
  std::string Literal;  // as written; a string without its quotes; empty for INDENT, DEDENT, EOF
  int Line = 1;         // first line is 1
  // Set by the parser on a word that follows "." on the same line: a member name, never a
  // keyword (its kind is IDENT whatever it spells).
  bool AfterDot = false;
};

// Whether `kind` belongs to a keyword (everything but the kinds no keyword produces).
inline bool IsKeywordKind(TokenType kind) { return kind >= 8 && !(kind >= 63 && kind <= 83); }

namespace tok {
inline constexpr TokenType kIllegal = 0;
inline constexpr TokenType kEOF = 1;
inline constexpr TokenType kIndent = 2;
inline constexpr TokenType kDedent = 3;
inline constexpr TokenType kIdent = 4;
inline constexpr TokenType kString = 5;
inline constexpr TokenType kNumber = 6;

inline constexpr TokenType kAssign = 63;    // =
inline constexpr TokenType kPlus = 64;      // +
inline constexpr TokenType kMinus = 65;     // -
inline constexpr TokenType kAsterisk = 66;  // *
inline constexpr TokenType kSlash = 67;     // /
inline constexpr TokenType kPercent = 68;   // %
inline constexpr TokenType kLParen = 69;    // ( [ {  (the Literal tells them apart)
inline constexpr TokenType kRParen = 70;    // ) ] }
inline constexpr TokenType kDot = 71;       // .
inline constexpr TokenType kComma = 72;     // ,
inline constexpr TokenType kColon = 73;     // :
inline constexpr TokenType kSemicolon = 74; // ;
inline constexpr TokenType kEq = 75;        // ==
inline constexpr TokenType kNotEq = 76;     // !=
inline constexpr TokenType kLt = 77;        // <
inline constexpr TokenType kGt = 78;        // >
inline constexpr TokenType kLtEq = 79;      // <=
inline constexpr TokenType kGtEq = 80;      // >=
inline constexpr TokenType kAnd = 81;       // &&
inline constexpr TokenType kOr = 82;        // ||
inline constexpr TokenType kBang = 83;      // !

// Keywords.
inline constexpr TokenType kNastroyki = 8;  // НАСТРОЙКИ
inline constexpr TokenType kKonstanty = 9;  // КОНСТАНТЫ
inline constexpr TokenType kPodsistema = 10;  // ПОДСИСТЕМА
inline constexpr TokenType kKollekciya = 11;  // КОЛЛЕКЦИЯ
inline constexpr TokenType kDokument = 12;  // ДОКУМЕНТ
inline constexpr TokenType kZhurnal = 13;  // ЖУРНАЛ
inline constexpr TokenType kZhurnalRaschetov = 14;  // ЖУРНАЛ_РАСЧЕТОВ
inline constexpr TokenType kPravilaRaschetov = 15;  // ПРАВИЛА_РАСЧЕТОВ
inline constexpr TokenType kShemaDannyh = 16;  // СХЕМА_ДАННЫХ
inline constexpr TokenType kPlanSchetov = 17;  // ПЛАН_СЧЕТОВ
inline constexpr TokenType kProcedura = 18;  // ПРОЦЕДУРА
inline constexpr TokenType kForma = 19;  // ФОРМА
inline constexpr TokenType kOtchyot = 20;  // ОТЧЁТ
inline constexpr TokenType kShablon = 21;  // ШАБЛОН
inline constexpr TokenType kRaspisanie = 22;  // РАСПИСАНИЕ
inline constexpr TokenType kApi = 23;  // API
inline constexpr TokenType kObmen = 24;  // ОБМЕН
inline constexpr TokenType kLogika = 25;  // ЛОГИКА
inline constexpr TokenType kPole = 26;  // ПОЛЕ, ПОЛЯ, ТЕКСТОВОЕ_ПОЛЕ
inline constexpr TokenType kTablichnayachast = 27;  // ТАБЛИЧНАЯЧАСТЬ
inline constexpr TokenType kKolonka = 28;  // КОЛОНКА, ТЕКСТОВАЯ_КОЛОНКА
inline constexpr TokenType kMenyu = 29;  // МЕНЮ
inline constexpr TokenType kKnopka = 30;  // КНОПКА
inline constexpr TokenType kRol = 31;  // РОЛЬ
inline constexpr TokenType kPolzovatel = 32;  // ПОЛЬЗОВАТЕЛЬ
inline constexpr TokenType kKonecRoli = 33;  // КОНЕЦ_РОЛИ
inline constexpr TokenType kKonecPolzovatelya = 34;  // КОНЕЦ_ПОЛЬЗОВАТЕЛЯ
inline constexpr TokenType kParol = 35;  // ПАРОЛЬ
inline constexpr TokenType kPolnoeImya = 36;  // ПОЛНОЕ_ИМЯ
inline constexpr TokenType kElektronnayaPochta = 37;  // ЭЛЕКТРОННАЯ_ПОЧТА
inline constexpr TokenType kTelefon = 38;  // ТЕЛЕФОН
inline constexpr TokenType kStroka = 39;  // СТРОКА
inline constexpr TokenType kChislo = 40;  // ЧИСЛО
inline constexpr TokenType kData = 41;  // ДАТА
inline constexpr TokenType kDatavremya = 42;  // ДАТАВРЕМЯ
inline constexpr TokenType kBulevo = 43;  // БУЛЕВО
inline constexpr TokenType kVybor = 44;  // ВЫБОР
inline constexpr TokenType kFayl = 45;  // ФАЙЛ
inline constexpr TokenType kLokalnayaTablica = 46;  // ЛОКАЛЬНАЯ_ТАБЛИЦА
inline constexpr TokenType kSlovar = 47;  // СЛОВАРЬ
inline constexpr TokenType kMassiv = 48;  // МАССИВ
inline constexpr TokenType kCvet = 49;  // ЦВЕТ
inline constexpr TokenType kShrift = 50;  // ШРИФТ
inline constexpr TokenType kEsli = 51;  // ЕСЛИ
inline constexpr TokenType kTo = 52;  // ТО
inline constexpr TokenType kInache = 53;  // ИНАЧЕ
inline constexpr TokenType kInacheesli = 54;  // ИНАЧЕЕСЛИ
inline constexpr TokenType kKonec = 55;  // КОНЕЦ
inline constexpr TokenType kCikl = 56;  // ЦИКЛ
inline constexpr TokenType kPoka = 57;  // ПОКА
inline constexpr TokenType kPopytka = 58;  // ПОПЫТКА
inline constexpr TokenType kIsklyuchenie = 59;  // ИСКЛЮЧЕНИЕ
inline constexpr TokenType kKak = 60;  // КАК
inline constexpr TokenType kPrervat = 61;  // ПРЕРВАТЬ
inline constexpr TokenType kProdolzhit = 62;  // ПРОДОЛЖИТЬ
inline constexpr TokenType kPri = 84;  // ПРИ
inline constexpr TokenType kIzmenenii = 85;  // ИЗМЕНЕНИИ
inline constexpr TokenType kProvedenii = 86;  // ПРОВЕДЕНИИ
inline constexpr TokenType kSozdanii = 87;  // СОЗДАНИИ
inline constexpr TokenType kOtkryttii = 88;  // ОТКРЫТТИИ
inline constexpr TokenType kZapisat = 89;  // ЗАПИСАТЬ
inline constexpr TokenType kProvesti = 90;  // ПРОВЕСТИ
inline constexpr TokenType kZakryt = 91;  // ЗАКРЫТЬ, ОТМЕНИТЬ
inline constexpr TokenType kDobavitDatu = 92;  // ДОБАВИТЬ_ДАТУ
inline constexpr TokenType kDobavit = 93;  // ДОБАВИТЬ
inline constexpr TokenType kSrednee = 94;  // СРЕДНЕЕ
inline constexpr TokenType kNachatTranzakciyu = 95;  // НАЧАТЬ_ТРАНЗАКЦИЮ
inline constexpr TokenType kZafiksirovatTranzakciyu = 96;  // ЗАФИКСИРОВАТЬ_ТРАНЗАКЦИЮ
inline constexpr TokenType kScepit = 97;  // СЦЕПИТЬ
inline constexpr TokenType kSoderzhit = 98;  // СОДЕРЖИТ
inline constexpr TokenType kPreobrazovat = 99;  // ПРЕОБРАЗОВАТЬ
inline constexpr TokenType kKolichestvo = 100;  // КОЛИЧЕСТВО
inline constexpr TokenType kSozdat = 101;  // СОЗДАТЬ
inline constexpr TokenType kTekuschayadata = 102;  // ТЕКУЩАЯДАТА
inline constexpr TokenType kTekuschayarol = 103;  // ТЕКУЩАЯРОЛЬ
inline constexpr TokenType kTekuscheevremya = 104;  // ТЕКУЩЕЕВРЕМЯ
inline constexpr TokenType kTekuschiypolzovatel = 105;  // ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ
inline constexpr TokenType kRaznostDat = 106;  // РАЗНОСТЬ_ДАТ
inline constexpr TokenType kDen = 107;  // ДЕНЬ
inline constexpr TokenType kUdalitObekt = 108;  // УДАЛИТЬ_ОБЪЕКТ
inline constexpr TokenType kVypolnitFonovo = 109;  // ВЫПОЛНИТЬ_ФОНОВО
inline constexpr TokenType kVypolnitPotok = 110;  // ВЫПОЛНИТЬ_ПОТОК
inline constexpr TokenType kNayti = 111;  // НАЙТИ
inline constexpr TokenType kNaytiVse = 112;  // НАЙТИ_ВСЕ
inline constexpr TokenType kNaytiVStroke = 113;  // НАЙТИ_В_СТРОКЕ
inline constexpr TokenType kFormat = 114;  // ФОРМАТ
inline constexpr TokenType kPoluchit = 115;  // ПОЛУЧИТЬ
inline constexpr TokenType kEstPravo = 116;  // ЕСТЬ_ПРАВО
inline constexpr TokenType kHttpZagolovok = 117;  // HTTP_ЗАГОЛОВОК
inline constexpr TokenType kHttpZapros = 118;  // HTTP_ЗАПРОС
inline constexpr TokenType kVTranzakcii = 119;  // В_ТРАНЗАКЦИИ
inline constexpr TokenType kCeloe = 120;  // ЦЕЛОЕ
inline constexpr TokenType kPusto = 121;  // ПУСТО
inline constexpr TokenType kDlina = 122;  // ДЛИНА
inline constexpr TokenType kNizhniyRegistr = 123;  // НИЖНИЙ_РЕГИСТР
inline constexpr TokenType kMaksimum = 124;  // МАКСИМУМ
inline constexpr TokenType kMinimum = 125;  // МИНИМУМ
inline constexpr TokenType kMesyac = 126;  // МЕСЯЦ
inline constexpr TokenType kZapros = 127;  // ЗАПРОС
inline constexpr TokenType kSluchaynoe = 128;  // СЛУЧАЙНОЕ
inline constexpr TokenType kProchitat = 129;  // ПРОЧИТАТЬ
inline constexpr TokenType kUdalitIz = 130;  // УДАЛИТЬ_ИЗ
inline constexpr TokenType kZamenit = 131;  // ЗАМЕНИТЬ
inline constexpr TokenType kOtmenitTranzakciyu = 132;  // ОТМЕНИТЬ_ТРАНЗАКЦИЮ
inline constexpr TokenType kOkruglit = 133;  // ОКРУГЛИТЬ
inline constexpr TokenType kPodstroka = 134;  // ПОДСТРОКА
inline constexpr TokenType kSumma = 135;  // СУММА
inline constexpr TokenType kTrim = 136;  // ТРИМ
inline constexpr TokenType kVerhniyRegistr = 137;  // ВЕРХНИЙ_РЕГИСТР
inline constexpr TokenType kValidnaLiShema = 138;  // ВАЛИДНА_ЛИ_СХЕМА
inline constexpr TokenType kGod = 139;  // ГОД
inline constexpr TokenType kZakryttii = 140;  // ЗАКРЫТТИИ
inline constexpr TokenType kVybore = 141;  // ВЫБОРЕ
inline constexpr TokenType kVvode = 142;  // ВВОДЕ
inline constexpr TokenType kPeredSohraneniem = 143;  // ПЕРЕД СОХРАНЕНИЕМ
inline constexpr TokenType kPriSohranenii = 144;  // ПРИ СОХРАНЕНИИ
inline constexpr TokenType kPriOtmene = 145;  // ПРИ ОТМЕНЕ
inline constexpr TokenType kPriUdalenii = 146;  // ПРИ УДАЛЕНИИ
inline constexpr TokenType kVychislit = 147;  // ВЫЧИСЛИТЬ
inline constexpr TokenType kVyvesti = 148;  // ВЫВЕСТИ
inline constexpr TokenType kZapolnit = 149;  // ЗАПОЛНИТЬ
inline constexpr TokenType kPrisvoit = 150;  // ПРИСВОИТЬ
inline constexpr TokenType kPerem = 151;  // ПЕРЕМ
inline constexpr TokenType kUdalitPerem = 152;  // УДАЛИТЬ_ПЕРЕМ
inline constexpr TokenType kOchistit = 153;  // ОЧИСТИТЬ
inline constexpr TokenType kVyzvat = 154;  // ВЫЗВАТЬ
inline constexpr TokenType kVozvrat = 155;  // ВОЗВРАТ
inline constexpr TokenType kOshibka = 156;  // ОШИБКА
inline constexpr TokenType kOtladka = 157;  // ОТЛАДКА
inline constexpr TokenType kPodobekt = 158;  // ПОДОБЪЕКТ
inline constexpr TokenType kOpisanieMassiva = 159;  // ОПИСАНИЕ_МАССИВА
inline constexpr TokenType kVladelec = 160;  // ВЛАДЕЛЕЦ
inline constexpr TokenType kDvizhenie = 161;  // ДВИЖЕНИЕ
inline constexpr TokenType kZapisatRaschet = 162;  // ЗАПИСАТЬ_РАСЧЕТ
inline constexpr TokenType kSubkonto = 163;  // СУБКОНТО
inline constexpr TokenType kIzmerenie = 164;  // ИЗМЕРЕНИЕ
inline constexpr TokenType kResurs = 165;  // РЕСУРС
inline constexpr TokenType kVkladka = 166;  // ВКЛАДКА
inline constexpr TokenType kKolonki = 167;  // КОЛОНКИ
inline constexpr TokenType kPanel = 169;  // ПАНЕЛЬ
inline constexpr TokenType kRazdelitel = 170;  // РАЗДЕЛИТЕЛЬ
inline constexpr TokenType kPodchinennayaForma = 171;  // ПОДЧИНЕННАЯ_ФОРМА
inline constexpr TokenType kSkrytEsli = 172;  // СКРЫТЬ_ЕСЛИ
inline constexpr TokenType kPokazatEsli = 173;  // ПОКАЗАТЬ_ЕСЛИ
inline constexpr TokenType kZablokirovatEsli = 174;  // ЗАБЛОКИРОВАТЬ_ЕСЛИ
inline constexpr TokenType kRazblokirovatEsli = 175;  // РАЗБЛОКИРОВАТЬ_ЕСЛИ
inline constexpr TokenType kSdelatObyazatelnymEsli = 176;  // СДЕЛАТЬ_ОБЯЗАТЕЛЬНЫМ_ЕСЛИ
inline constexpr TokenType kPodsvetitEsli = 177;  // ПОДСВЕТИТЬ_ЕСЛИ
inline constexpr TokenType kCvetom = 178;  // ЦВЕТОМ
inline constexpr TokenType kProverit = 179;  // ПРОВЕРИТЬ
inline constexpr TokenType kOshibkaEsli = 180;  // ОШИБКА_ЕСЛИ
inline constexpr TokenType kPredupreditEsli = 181;  // ПРЕДУПРЕДИТЬ_ЕСЛИ
inline constexpr TokenType kPokazatVopros = 182;  // ПОКАЗАТЬ_ВОПРОС
inline constexpr TokenType kPokazatSoobschenie = 183;  // ПОКАЗАТЬ_СООБЩЕНИЕ
inline constexpr TokenType kPokazatVyborIzSpiska = 184;  // ПОКАЗАТЬ_ВЫБОР_ИЗ_СПИСКА
inline constexpr TokenType kDebet = 185;  // ДЕБЕТ
inline constexpr TokenType kKredit = 186;  // КРЕДИТ
inline constexpr TokenType kValyuta = 187;  // ВАЛЮТА
inline constexpr TokenType kPoleVvoda = 188;  // ПОЛЕ_ВВОДА
inline constexpr TokenType kChekboks = 189;  // ЧЕКБОКС
inline constexpr TokenType kPereklyuchatel = 190;  // ПЕРЕКЛЮЧАТЕЛЬ
inline constexpr TokenType kDataVremyaElement = 191;  // ДАТА_ВРЕМЯ
inline constexpr TokenType kTekstovayaOblast = 192;  // ТЕКСТОВАЯ_ОБЛАСТЬ
inline constexpr TokenType kTablicaNaForme = 193;  // ТАБЛИЦА_НА_ФОРМЕ
inline constexpr TokenType kDerevoNaForme = 194;  // ДЕРЕВО_НА_ФОРМЕ
inline constexpr TokenType kSsylka = 195;  // ССЫЛКА
inline constexpr TokenType kKartinka = 196;  // КАРТИНКА
inline constexpr TokenType kQrKod = 197;  // QR_КОД
inline constexpr TokenType kShtrihkod = 198;  // ШТРИХКОД
inline constexpr TokenType kVyborIzSpiska = 199;  // ВЫБОР_ИЗ_СПИСКА
inline constexpr TokenType kParametr = 200;  // ПАРАМЕТР
inline constexpr TokenType kPotokDannyh = 201;  // ПОТОК_ДАННЫХ
inline constexpr TokenType kIstochnik = 202;  // ИСТОЧНИК
inline constexpr TokenType kPrisoedinit = 203;  // ПРИСОЕДИНИТЬ
inline constexpr TokenType kUslovie = 204;  // УСЛОВИЕ
inline constexpr TokenType kFiltr = 205;  // ФИЛЬТР
inline constexpr TokenType kSvestiPo = 206;  // СВЕСТИ_ПО
inline constexpr TokenType kFiltrItogov = 207;  // ФИЛЬТР_ИТОГОВ
inline constexpr TokenType kIzvlech = 208;  // ИЗВЛЕЧЬ
inline constexpr TokenType kSortirovatPo = 209;  // СОРТИРОВАТЬ_ПО
inline constexpr TokenType kVniz = 210;  // ВНИЗ
inline constexpr TokenType kNaverh = 211;  // НАВЕРХ
inline constexpr TokenType kGruppirovkaStrok = 212;  // ГРУППИРОВКА_СТРОК
inline constexpr TokenType kGruppirovkaKolonok = 213;  // ГРУППИРОВКА_КОЛОНОК
inline constexpr TokenType kVyvodTablica = 214;  // ВЫВОД_ТАБЛИЦА
inline constexpr TokenType kVyvodDiagramma = 215;  // ВЫВОД_ДИАГРАММА
inline constexpr TokenType kVyvodKarta = 216;  // ВЫВОД_КАРТА
inline constexpr TokenType kDetalnyeZapisi = 217;  // ДЕТАЛЬНЫЕ_ЗАПИСИ
inline constexpr TokenType kPoleDlyaDiagrammy = 218;  // ПОЛЕ_ДЛЯ_ДИАГРАММЫ
inline constexpr TokenType kUslovnoeOformlenie = 219;  // УСЛОВНОЕ_ОФОРМЛЕНИЕ
inline constexpr TokenType kCvetFona = 220;  // ЦВЕТ_ФОНА
inline constexpr TokenType kCvetTeksta = 221;  // ЦВЕТ_ТЕКСТА
inline constexpr TokenType kDostup = 222;  // ДОСТУП
inline constexpr TokenType kOgranichenieDostupa = 223;  // ОГРАНИЧЕНИЕ_ДОСТУПА
inline constexpr TokenType kGde = 224;  // ГДЕ
inline constexpr TokenType kApiEndpoint = 225;  // API_ЭНДПОИНТ
inline constexpr TokenType kVypolnenii = 226;  // ВЫПОЛНЕНИИ
inline constexpr TokenType kVhodyaschiyJson = 227;  // ВХОДЯЩИЙ_JSON
inline constexpr TokenType kPoSheme = 228;  // ПО_СХЕМЕ
inline constexpr TokenType kOtvetit = 229;  // ОТВЕТИТЬ
inline constexpr TokenType kObyazatelnoe = 230;  // ОБЯЗАТЕЛЬНОЕ
inline constexpr TokenType kZnacheniePoUmolchaniyu = 231;  // ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ
inline constexpr TokenType kAvtonumeraciya = 232;  // АВТОНУМЕРАЦИЯ
inline constexpr TokenType kKontrolOstatkov = 233;  // КОНТРОЛЬ_ОСТАТКОВ, ЗАПРЕТ_ОТРИЦАТЕЛЬНЫХ_ОСТАТКОВ
inline constexpr TokenType kKron = 234;  // КРОН
inline constexpr TokenType kGruppa = 235;  // ГРУППА
inline constexpr TokenType kOtkryt = 236;  // ОТКРЫТЬ
inline constexpr TokenType kKategoriya = 237;  // КАТЕГОРИЯ
}  // namespace tok

}  // namespace vorn::dsl
