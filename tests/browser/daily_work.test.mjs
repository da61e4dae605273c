// An accountant's daily work in headless Chromium against the real server: choosing
// references in table rows, typed names that match nothing, flags, required fields, whole
// days in report periods and date fields, and the values a new record's rules fill in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { BASE, saveRecords, startServer, launchBrowser, signIn, watchPage } from './vorn.mjs';

const CONFIG = `
РОЛЬ Менеджер
    ДОСТУП Счет ЧТЕНИЕ, ДОБАВЛЕНИЕ, ИЗМЕНЕНИЕ
    ДОСТУП Товары ЧТЕНИЕ
    ДОСТУП Склады ЧТЕНИЕ
    ДОСТУП Сотрудники ЧТЕНИЕ
    ДОСТУП Контрагенты ЧТЕНИЕ
    ОГРАНИЧЕНИЕ_ДОСТУПА Счет ГДЕ Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()
КОНЕЦ_РОЛИ

ПОЛЬЗОВАТЕЛЬ admin
    ПОЛНОЕ_ИМЯ 'Администратор'
    РОЛЬ Администратор
    ПАРОЛЬ 'admin-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

ПОЛЬЗОВАТЕЛЬ manager
    ПОЛНОЕ_ИМЯ 'Петров Пётр'
    РОЛЬ Менеджер
    ПАРОЛЬ 'manager-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Склады
    ПОЛЕ Наименование СТРОКА ОБЯЗАТЕЛЬНОЕ
    КНОПКА 'Записать' ЗАПИСАТЬ
КОНЕЦ

КОЛЛЕКЦИЯ Сотрудники
    ПОЛЕ Наименование СТРОКА ОБЯЗАТЕЛЬНОЕ
    КНОПКА 'Записать' ЗАПИСАТЬ
КОНЕЦ

КОЛЛЕКЦИЯ Контрагенты
    ПОЛЕ Наименование СТРОКА ОБЯЗАТЕЛЬНОЕ
    ПОЛЕ ИНН СТРОКА
    КНОПКА 'Записать' ЗАПИСАТЬ
КОНЕЦ

КОЛЛЕКЦИЯ СистемныеКонстанты
    ПОЛЕ ОсновнойСклад ВЫБОР Склады
    КНОПКА 'Записать' ЗАПИСАТЬ
КОНЕЦ

КОЛЛЕКЦИЯ Товары
    ПОЛЕ Наименование СТРОКА ОБЯЗАТЕЛЬНОЕ
    ПОЛЕ ЭтоУслуга БУЛЕВО ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 0
    ПОЛЕ ЦенаПродажи ЧИСЛО
    КНОПКА 'Записать' ЗАПИСАТЬ
КОНЕЦ

ДОКУМЕНТ Счет
    АВТОНУМЕРАЦИЯ 'СЧ-{0000}' ПОЛЕ Номер
    ПОЛЕ Номер СТРОКА ОБЯЗАТЕЛЬНОЕ
    ПОЛЕ Дата ДАТАВРЕМЯ ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ ТЕКУЩАЯ_ДАТА_ВРЕМЯ
    ПОЛЕ СрокОплаты ДАТА
    ПОЛЕ Склад ВЫБОР Склады
    ПОЛЕ Менеджер ВЫБОР Сотрудники
    ПОЛЕ Контрагент ВЫБОР Контрагенты
    ПОЛЕ СуммаДокумента ЧИСЛО
    ТАБЛИЧНАЯЧАСТЬ Товары
        КОЛОНКА Товар ВЫБОР Товары ОБЯЗАТЕЛЬНОЕ
        КОЛОНКА Количество ЧИСЛО
        КОЛОНКА Цена ЧИСЛО
        КОЛОНКА Сумма ЧИСЛО
    КОНЕЦ
    ЛОГИКА
        ПРИ СОЗДАНИИ
            ВЫЧИСЛИТЬ data.Склад = Константы.ОсновнойСклад
            ВЫЧИСЛИТЬ data.Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()
        КОНЕЦ
        ПРИ ИЗМЕНЕНИИ Товары.Товар
            ВЫЧИСЛИТЬ Товары.Цена = Товары.Товар.ЦенаПродажи
        КОНЕЦ
    КОНЕЦ
    КНОПКА 'Записать' ЗАПИСАТЬ
    КНОПКА 'Провести' ПРОВЕСТИ
КОНЕЦ

ОТЧЁТ СчетаЗаПериод
    ПАРАМЕТР ДатаС ДАТА
    ПАРАМЕТР ДатаПо ДАТА
    ЗАПРОС "SELECT Номер, Дата FROM Счет
        WHERE ('{{ДатаС}}' = '' OR Дата >= '{{ДатаС}}') AND ('{{ДатаПо}}' = '' OR Дата <= '{{ДатаПо}}')
        ORDER BY id"
    КОЛОНКА Номер СТРОКА
    КОЛОНКА Дата СТРОКА
КОНЕЦ
`;

// «Стул офисный» comes first, so it is the first hit of a look-up of «Стул» by "contains".
const GOODS = [
  { Наименование: 'Стул офисный', ЦенаПродажи: '900' },
  { Наименование: 'Стул', ЦенаПродажи: '500' },
  { Наименование: 'Кресло', ЦенаПродажи: '7000' },
];

let server;
let browser;

before(async () => {
  server = await startServer(CONFIG);
  browser = await launchBrowser();
  const page = await browser.newPage();
  await signIn(page, 'admin', 'admin-pass');
  await saveRecords(page, 'Товары', GOODS);
  await saveRecords(page, 'Склады', [{ Наименование: 'Центральный' }]);
  await saveRecords(page, 'Сотрудники', [{ Наименование: 'Петров Пётр' }]);
  await saveRecords(page, 'Контрагенты', [{ Наименование: 'ООО Ромашка' }, { Наименование: 'ООО Лютик' }]);
  const constants = await page.request.post(BASE + '/form/' + encodeURIComponent('СистемныеКонстанты'), {
    data: { id: '', ОсновнойСклад: '1' },
  });
  assert.equal((await constants.json()).success, true);
  await page.close();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

async function openPage(login, path) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  const seen = watchPage(page);
  await signIn(page, login, login + '-pass');
  await page.goto(BASE + path);
  await page.waitForFunction(() => document.readyState === 'complete');
  return { page, seen };
}

const INVOICE = '/form/' + encodeURIComponent('Счет');
const GOODS_FORM = '/form/' + encodeURIComponent('Товары');

async function addRow(page) {
  const table = page.locator('.table-part-container[data-table-name="Товары"]');
  await table.locator('.btn-add-row').click();
  return table.locator('.table-body tr').last();
}

async function typeInto(page, cell, text) {
  await cell.click();
  await page.keyboard.type(text, { delay: 20 });
}

test('a row is filled from the chosen record, never from the first record whose name contains it', async () => {
  const { page, seen } = await openPage('admin', INVOICE);
  const row = await addRow(page);
  const cell = row.locator('[data-column="Товар"]');
  await typeInto(page, cell, 'Стул');
  const items = row.locator('.autocomplete-dropdown.show .autocomplete-item');
  await page.waitForFunction(() => document.querySelectorAll('.autocomplete-dropdown.show .autocomplete-item').length === 2);
  assert.deepEqual(await items.allInnerTexts(), ['Стул офисный', 'Стул']);
  await items.nth(1).click();
  await page.waitForFunction(() => document.querySelector('.table-body tr [data-column="Цена"]').value === '500.00');
  assert.equal(await cell.getAttribute('data-ref-id'), '2');

  // The keyboard chooses as well: ArrowDown twice and Enter takes the second hit.
  const second = await addRow(page);
  const other = second.locator('[data-column="Товар"]');
  await typeInto(page, other, 'Стул');
  await page.waitForFunction(() => document.querySelectorAll('.autocomplete-dropdown.show .autocomplete-item').length === 2);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelectorAll('.table-body tr')[1].querySelector('[data-column="Цена"]').value === '500.00');
  assert.equal(await other.inputValue(), 'Стул');
  assert.equal(seen.posts.length, 0, 'Enter in an open list chooses, it does not submit');

  await row.locator('[data-column="Количество"]').fill('2');
  await second.locator('[data-column="Количество"]').fill('1');
  await Promise.all([page.waitForURL(/\/list\//), page.locator('#btn_SAVE').click()]);
  const sent = seen.posts[0].body.Товары;
  assert.deepEqual(sent.map((r) => r.Товар), ['2', '2'], 'the rows carry the chosen id');
  // Opened again, the row still names the chosen record and keeps its id.
  await page.goto(BASE + INVOICE + '/1');
  const stored = page.locator('.table-body tr [data-column="Товар"]').first();
  assert.equal(await stored.inputValue(), 'Стул');
  assert.equal(await stored.getAttribute('data-ref-id'), '2');
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a typed name that matches nothing is marked at once; a new record is made only when chosen', async () => {
  const { page, seen } = await openPage('admin', INVOICE);
  const row = await addRow(page);
  const cell = row.locator('[data-column="Товар"]');
  await typeInto(page, cell, 'Крес');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.querySelector('.table-body [data-column="Товар"]').classList.contains('ref-not-found'));
  assert.equal(await cell.getAttribute('title'), '«Крес» не найдено в «Товары»');
  assert.ok(['', '0.00'].includes(await row.locator('[data-column="Цена"]').inputValue()), 'no price of a similar record');
  await page.locator('#btn_SAVE').click();
  await page.locator('#vornErrorModal.show').waitFor();
  assert.equal(await page.locator('#vornErrorModalLabel').innerText(), 'Значения не найдены');
  assert.equal(await page.locator('#vornErrorModalMessage').innerText(), '«Крес» не найдено в «Товары»');
  assert.equal(seen.posts.length, 0, 'nothing was sent');
  await page.locator('#vornErrorModal .btn-close').click();
  await page.locator('#vornErrorModal').waitFor({ state: 'hidden' });

  // The list answers the text in the field, never an earlier one: typing on closes the list
  // of «Крес» and its offer to create «Крес» at once, not when the next answer comes.
  await cell.fill('');
  await typeInto(page, cell, 'Крес');
  await row.locator('.autocomplete-dropdown.show .autocomplete-create').waitFor();
  await page.keyboard.type('л');
  assert.equal(await row.locator('.autocomplete-dropdown.show').count(), 0, 'the list of «Крес» stays open over «Кресл»');

  // The user asks for a new product by name: the field shows it will be created.
  await cell.fill('');
  await typeInto(page, cell, 'Диван');
  const create = row.locator('.autocomplete-dropdown.show .autocomplete-create');
  await create.waitFor();
  assert.equal(await create.innerText(), '+ Создать «Диван»');
  await create.click();
  assert.equal(await cell.evaluate((el) => el.classList.contains('ref-new')), true);
  assert.equal(await cell.evaluate((el) => el.classList.contains('ref-not-found')), false);
  await row.locator('[data-column="Количество"]').fill('1');
  await Promise.all([page.waitForURL(/\/list\//), page.locator('#btn_SAVE').click()]);
  assert.deepEqual(seen.posts[0].body._newReferences, [{ object: 'Товары', name: 'Диван' }]);
  const hits = await (await page.request.get(BASE + '/api/autocomplete?obj=' + encodeURIComponent('Товары') + '&q=' + encodeURIComponent('Крес'))).json();
  assert.deepEqual(hits.map((h) => h.name), ['Кресло'], 'the typo made no record');
  const sofa = await (await page.request.get(BASE + '/api/autocomplete?obj=' + encodeURIComponent('Товары') + '&q=' + encodeURIComponent('Диван'))).json();
  assert.deepEqual(sofa.map((h) => h.name), ['Диван']);

  // A header reference typed and left without a choice is marked as well.
  await page.goto(BASE + INVOICE);
  const box = page.locator('#field_Контрагент').locator('xpath=preceding-sibling::div[contains(@class,"autocomplete-container")][1]').locator('input');
  await typeInto(page, box, 'Рога');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.querySelector('.select-search-input.ref-not-found') !== null);
  assert.equal(await page.locator('#field_Контрагент').inputValue(), '');
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('flags are false when stored as 0, "0", "false" or empty, and a default 0 leaves the box clear', async () => {
  const { page } = await openPage('admin', GOODS_FORM);
  const flag = page.locator('#field_ЭтоУслуга');
  assert.equal(await flag.isChecked(), false, 'the default 0 is no tick');
  await page.fill('#field_Наименование', 'Табурет');
  // A negative amount can be typed (returns, corrections); Enter saves the form.
  await page.locator('#field_ЦенаПродажи').click();
  await page.keyboard.type('-12,5');
  assert.equal(await page.locator('#field_ЦенаПродажи').inputValue(), '-12.5');
  await Promise.all([page.waitForURL(/\/list\//), page.keyboard.press('Enter')]);
  const found = await (await page.request.get(BASE + '/api/autocomplete?obj=' + encodeURIComponent('Товары') + '&q=' + encodeURIComponent('Табурет'))).json();
  assert.equal(found.length, 1);
  assert.equal(String(found[0].fields.ЭтоУслуга), '0', 'stored as not a service');
  assert.equal(String(found[0].fields.ЦенаПродажи), '-12.5');
  const id = String(found[0].id);
  const cases = [['0', false], ['false', false], ['', false], ['1', true], [true, true], [false, false]];
  for (const [value, expected] of cases) {
    const answer = await page.request.post(BASE + GOODS_FORM + '/' + id, { data: { id, Наименование: 'Табурет', ЭтоУслуга: value } });
    assert.deepEqual(await answer.json(), { success: true });
    await page.goto(BASE + GOODS_FORM + '/' + id);
    assert.equal(await flag.isChecked(), expected, JSON.stringify(value));
  }
  await page.close();
});

test('empty required fields and cells are refused by the server naming field and row, and marked in the form', async () => {
  const { page, seen } = await openPage('admin', INVOICE);
  const unnamed = await page.request.post(BASE + '/form/' + encodeURIComponent('Контрагенты'), { data: { id: '', ИНН: '7700' } });
  assert.deepEqual(await unnamed.json(),
    { success: false, error: 'Запись не сохранена:<br>не заполнено обязательное поле «Наименование»' });
  const blank = await page.request.post(BASE + INVOICE, {
    data: { id: '', Товары: [{ Товар: '2', Количество: '1' }, { Товар: '', Количество: '5' }], _isPost: true },
  });
  assert.deepEqual(await blank.json(),
    { success: false, error: 'Запись не сохранена:<br>Товары, строка 2: не заполнено обязательное поле «Товар»' });

  // In the form: a row with a quantity but no product is marked and nothing is sent; an
  // empty row is left out and does not block.
  const filled = await addRow(page);
  await addRow(page);
  await filled.locator('[data-column="Количество"]').fill('3');
  await page.locator('#btn_SAVE').click();
  await page.locator('#vornErrorModal.show').waitFor();
  assert.equal(await filled.locator('[data-column="Товар"]').evaluate((el) => el.classList.contains('is-invalid')), true);
  assert.equal((await page.locator('thead th', { hasText: 'Товар' }).textContent()).trim(), 'Товар *');
  assert.equal(seen.posts.length, 0);
  await page.close();
});

function today() {
  const d = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  return { shown: `${pad(d.getDate())}.${pad(d.getMonth() + 1)}.${d.getFullYear()}`,
    stored: `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}` };
}

test('a date-only period picked in the calendar covers the whole day, and date fields keep no time', async () => {
  const { page } = await openPage('admin', '/');
  const day = today();
  // An invoice of 08:13 today, with its payment due today.
  const saved = await page.request.post(BASE + INVOICE, {
    data: { id: '', Номер: 'РАННИЙ', Дата: `${day.shown} 08:13`, СрокОплаты: `${day.shown} 12:00`, Товары: [] },
  });
  assert.deepEqual(await saved.json(), { success: true });

  await page.goto(BASE + '/report/' + encodeURIComponent('СчетаЗаПериод'));
  for (const name of ['ДатаС', 'ДатаПо']) {
    const field = page.locator(`#param_${name}`);
    assert.equal(await field.getAttribute('data-type'), 'date');
    await page.locator(`#param_${name} ~ .btn-calendar-trigger`).click();
    await page.locator('.flatpickr-calendar.open .flatpickr-day.today').click();
    assert.equal(await field.inputValue(), day.shown, 'no time is added by the calendar');
  }
  await Promise.all([page.waitForURL((url) => decodeURIComponent(url.search).includes('ДатаС=')),
    page.locator('button', { hasText: 'Сформировать' }).click()]);
  assert.ok(decodeURIComponent(page.url()).includes(`ДатаС=${day.shown}&`), page.url());
  const numbers = await page.locator('table tbody tr td:first-child').allInnerTexts();
  assert.ok(numbers.includes('РАННИЙ'), `the 08:13 invoice is in today's period: ${numbers}`);

  // The date-only field of the form shows and picks a day.
  const id = (await (await page.request.get(BASE + '/api/autocomplete?obj=' + encodeURIComponent('Счет') + '&q=' + encodeURIComponent('РАННИЙ'))).json())[0].id;
  await page.goto(BASE + INVOICE + '/' + id);
  const due = page.locator('#field_СрокОплаты');
  assert.equal(await due.getAttribute('data-type'), 'date');
  assert.equal(await due.inputValue(), day.shown, 'stored as the day alone');
  await page.close();
});

test('a new record shows what its on-create rules set, and the manager keeps seeing his own invoice', async () => {
  const { page, seen } = await openPage('manager', INVOICE);
  const shownName = (id) => page.locator(`#${id}`).locator('xpath=preceding-sibling::div[contains(@class,"autocomplete-container")][1]').locator('input');
  assert.equal(await shownName('field_Склад').inputValue(), 'Центральный');
  assert.equal(await shownName('field_Менеджер').inputValue(), 'Петров Пётр');
  const row = await addRow(page);
  await typeInto(page, row.locator('[data-column="Товар"]'), 'Кресло');
  await row.locator('.autocomplete-dropdown.show .autocomplete-item').first().click();
  await row.locator('[data-column="Количество"]').fill('1');
  await Promise.all([page.waitForURL(/\/list\//), page.locator('#btn_SAVE').click()]);
  assert.equal(seen.posts[0].body.Менеджер, '1');
  const rows = await page.locator('table tbody tr').count();
  assert.ok(rows >= 1, 'the invoice is in the manager\'s own list');
  assert.ok((await page.locator('table tbody').innerText()).includes('СЧ-'));
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a new document shows its expected number only as a hint and takes its number when saved', async () => {
  // Two forms opened one after the other (in one session) expect the same number; neither
  // holds it.
  const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
  const forms = [];
  for (let i = 0; i < 2; i++) {
    const page = await context.newPage();
    const seen = watchPage(page);
    if (i === 0) await signIn(page, 'admin', 'admin-pass');
    await page.goto(BASE + INVOICE);
    forms.push({ page, seen });
  }
  const [first, second] = forms;
  const hints = [];
  for (const { page } of forms) {
    const number = page.locator('#field_Номер');
    assert.equal(await number.inputValue(), '', 'no number is shown as if it were the record\'s');
    hints.push(await number.getAttribute('placeholder'));
  }
  assert.match(hints[0], /^СЧ-\d{4} \(присваивается при записи\)$/);
  assert.equal(hints[1], hints[0]);
  const expected = hints[0].split(' ')[0];
  const following = 'СЧ-' + String(Number(expected.slice(3)) + 1).padStart(4, '0');

  // The later form is saved first and takes the expected number; the earlier one, saved
  // next, takes the following number. The number is required and still left to the save.
  for (const { page } of [second, first]) {
    await Promise.all([page.waitForURL(/\/list\//), page.locator('#field_Номер').press('Enter')]);
  }
  for (const { page, seen } of [first, second]) {
    assert.equal(seen.posts.length, 1);
    assert.equal(seen.posts[0].body.Номер, '', 'the form sends no number');
    assert.deepEqual(seen.errors, []);
  }
  const found = async (number) => (await first.page.request.get(BASE + '/api/autocomplete?obj=' +
    encodeURIComponent('Счет') + '&q=' + encodeURIComponent(number))).json();
  assert.deepEqual((await found(expected)).map((hit) => hit.fields.Номер), [expected]);
  assert.deepEqual((await found(following)).map((hit) => hit.fields.Номер), [following]);
  // A stored document shows its number as its value.
  await first.page.goto(BASE + INVOICE + '/' + (await found(expected))[0].id);
  assert.equal(await first.page.locator('#field_Номер').inputValue(), expected);
  assert.equal(await first.page.locator('#field_Номер').getAttribute('placeholder'), '');
  await context.close();
});

test('the search box of a header reference is worked by the keyboard; Escape closes its list, Enter then saves', async () => {
  const { page, seen } = await openPage('admin', INVOICE);
  const box = page.locator('#field_Контрагент').locator('xpath=preceding-sibling::div[contains(@class,"autocomplete-container")][1]').locator('input');
  await typeInto(page, box, 'ООО');
  // Two hits and the offer to create «ООО».
  const HITS = '.autocomplete-dropdown.show .autocomplete-item:not(.autocomplete-create)';
  await page.waitForFunction((hits) => document.querySelectorAll(hits).length === 2, HITS);
  const names = await page.locator(HITS).allInnerTexts();
  const marked = () => page.locator('.autocomplete-dropdown.show .autocomplete-item.active').innerText();
  // ArrowUp from the box marks the last entry (the offer), ArrowDown goes round to the first
  // hit and on; ArrowUp back; Enter takes the marked hit.
  await page.keyboard.press('ArrowUp');
  assert.equal(await marked(), '+ Создать «ООО»');
  await page.keyboard.press('ArrowDown');
  assert.equal(await marked(), names[0]);
  await page.keyboard.press('ArrowDown');
  assert.equal(await marked(), names[1]);
  await page.keyboard.press('ArrowUp');
  assert.equal(await marked(), names[0]);
  await page.keyboard.press('Enter');
  assert.equal(await box.inputValue(), names[0]);
  const chosen = await page.locator('#field_Контрагент').inputValue();
  assert.notEqual(chosen, '');
  assert.equal(await page.locator('.autocomplete-dropdown.show').count(), 0);

  // Escape closes an open list and sends nothing; Enter with no list open saves the form.
  await box.fill('');
  await typeInto(page, box, 'ООО');
  await page.waitForFunction((hits) => document.querySelectorAll(hits).length === 2, HITS);
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.autocomplete-dropdown.show').count(), 0);
  assert.equal(seen.posts.length, 0);
  await box.fill('');
  await typeInto(page, box, names[0]);
  await page.waitForFunction((hits) => document.querySelectorAll(hits).length === 1, HITS);
  await page.keyboard.press('Enter');
  await Promise.all([page.waitForURL(/\/list\//), page.keyboard.press('Enter')]);
  assert.equal(seen.posts.length, 1);
  assert.equal(seen.posts[0].body.Контрагент, chosen);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a new record offers no printing; saving a posted document without posting asks first', async () => {
  const { page, seen } = await openPage('admin', INVOICE);
  assert.equal(await page.locator('.form-toolbar').count(), 0, 'nothing to print or base on before saving');
  const posted = await page.request.post(BASE + INVOICE, {
    data: { id: '', Номер: 'ПРОВЕДЕННЫЙ', Товары: [{ Товар: '1', Количество: '1' }], _isPost: true },
  });
  assert.deepEqual(await posted.json(), { success: true });
  const id = (await (await page.request.get(BASE + '/api/autocomplete?obj=' + encodeURIComponent('Счет') + '&q=' + encodeURIComponent('ПРОВЕДЕННЫЙ'))).json())[0].id;
  await page.goto(BASE + INVOICE + '/' + id);
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
  const before = seen.posts.length;
  await page.locator('#btn_SAVE').click();
  assert.deepEqual(dialogs, ['Документ проведен. Записать его без проведения? Движения документа будут удалены.']);
  assert.equal(seen.posts.length, before, 'declined: nothing sent');
  await page.close();
});

test('a list opens in name order and a click on a heading sorts by that column, a second click the other way', async () => {
  const { page, seen } = await openPage('admin', '/list/' + encodeURIComponent('Товары'));
  // The names of the goods in the order the rows show them.
  const names = () =>
    page.$$eval('.list-table tbody tr', (rows) =>
      rows.map((row) => row.cells[1].textContent.trim()).filter((name) => name.startsWith('Стул') || name === 'Кресло'));
  assert.deepEqual(await names(), ['Кресло', 'Стул', 'Стул офисный']);
  await page.locator('.list-table th a', { hasText: 'ЦенаПродажи' }).click();
  await page.waitForURL(/dir=asc/);
  assert.deepEqual(await names(), ['Стул', 'Стул офисный', 'Кресло']);
  assert.match(await page.locator('.list-table th', { hasText: 'ЦенаПродажи' }).textContent(), /▲/);
  await page.locator('.list-table th a', { hasText: 'ЦенаПродажи' }).click();
  await page.waitForURL(/dir=desc/);
  assert.deepEqual(await names(), ['Кресло', 'Стул офисный', 'Стул']);
  assert.deepEqual(seen.errors, []);
  await page.close();
});
