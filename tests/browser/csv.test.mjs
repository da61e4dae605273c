// The export and import buttons of the list page, in headless Chromium against the real
// server: the export link downloads the file, and the import dialog posts a chosen file and
// reports how many records it brought in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { BASE, saveRecords, startSignedIn } from './vorn.mjs';

const CONFIG = `
ПОЛЬЗОВАТЕЛЬ admin
    РОЛЬ Администратор
    ПАРОЛЬ 'admin-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Товары
    ПОЛЕ Наименование СТРОКА ОБЯЗАТЕЛЬНОЕ
    ПОЛЕ Цена ЧИСЛО
КОНЕЦ
`;

const BOM = '\uFEFF';
const LIST = BASE + '/list/' + encodeURIComponent('Товары');

let session;
let page;
let seen;

before(async () => {
  session = await startSignedIn(CONFIG, 'admin', 'admin-pass', { acceptDownloads: true });
  ({ page, seen } = session);
  await saveRecords(page, 'Товары', [
    { Наименование: 'Стол', Цена: '100' },
    { Наименование: 'Стул; "мягкий"', Цена: '2.5' },
  ]);
});

after(async () => {
  if (session) await session.stop();
});

test('the export link downloads the list as a CSV file', async () => {
  await page.goto(LIST);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('a[title="Экспорт в CSV"]')]);
  assert.equal(download.suggestedFilename(), 'Товары.csv');
  const text = fs.readFileSync(await download.path(), 'utf8');
  assert.equal(text, BOM + 'id;Наименование;Цена\n1;Стол;100\n2;"Стул; ""мягкий""";2.5\n');
});

// Imports `content` through the dialog; resolves with the message shown, after the page has
// reloaded when the import succeeded.
async function importFile(mode, content) {
  await page.goto(LIST);
  await page.click('#import-button');
  const choice = page.locator(`.import-choice[data-mode="${mode}"]`);
  await choice.waitFor({ state: 'visible' });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), choice.click()]);
  const dialog = page.waitForEvent('dialog');
  await chooser.setFiles({ name: 'goods.csv', mimeType: 'text/csv', buffer: Buffer.from(content) });
  const shown = await dialog;
  const message = shown.message();
  const reloaded = /^(Успешно и|И)мпортировано/.test(message) ? page.waitForEvent('load') : null;
  await shown.accept();
  await reloaded;
  return message;
}

// The ids of the listed records in id order (the list itself is in name order).
const rowNames = () =>
  page.locator('tbody tr[data-id]').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-id')).sort((a, b) => a - b));

test('the import dialog posts the chosen file and reports the count', async () => {
  const message = await importFile('append', BOM + 'id;Наименование;Цена\r\n2;Кресло;7\r\n;Шкаф;1e+06\r\n');
  assert.equal(message, 'Успешно импортировано записей: 2');
  assert.deepEqual(await rowNames(), ['1', '2', '3']);
  assert.match(await page.locator('tr[data-id="2"]').innerText(), /Кресло/);

  const replaced = await importFile('replace', 'id;Наименование\n9;Один\n');
  assert.equal(replaced, 'Успешно импортировано записей: 1');
  assert.deepEqual(await rowNames(), ['1']);
});

test('a refused file is reported and the button comes back', async () => {
  const message = await importFile('replace', 'id;Наименование\n1;А;лишнее\n');
  assert.equal(message, 'Ошибка импорта: Ошибка CSV: запись 2 (строка 2): полей 3, а в заголовке 2');
  await page.waitForFunction(() => !document.getElementById('import-button').disabled);
  await page.goto(LIST);
  assert.deepEqual(await rowNames(), ['1']);
  assert.deepEqual(seen.errors, []);
});

test('rows the server refuses are named with their reasons, and a file of another list is refused as such', async () => {
  const partly = await importFile('append', 'Наименование;Цена\nТабурет;3\n;4\n');
  assert.equal(partly, 'Импортировано записей: 1. Не импортировано строк: 1\n' +
    'Строка 2: Запись не сохранена: не заполнено обязательное поле «Наименование»');
  assert.match(await page.locator('tbody').innerText(), /Табурет/);

  const foreign = await importFile('append', 'Name;Price\nChair;3\n');
  assert.equal(foreign, 'Ошибка импорта: Заголовки файла не совпадают ни с одним полем «Товары»: «Name», «Price»');
  assert.deepEqual(seen.errors, []);
});
