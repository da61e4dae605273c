// The browser script on the list page, in headless Chromium against the real server: the
// tree toggles of a hierarchical list (a group's rows read when it is first opened) and the
// search box that submits itself.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { BASE, saveRecords, startSignedIn } from './vorn.mjs';

const CONFIG = `
ПОЛЬЗОВАТЕЛЬ admin
    РОЛЬ Администратор
    ПАРОЛЬ 'admin-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Папки
    ПОЛЕ Наименование СТРОКА
    ПОЛЕ ЭтоГруппа БУЛЕВО
    ПОЛЕ Родитель ВЫБОР Папки
    ПОЛЕ Цена ЧИСЛО
    ПОЛЕ Архивная БУЛЕВО
КОНЕЦ
`;

// name, parent name
const FOLDERS = [['Корень', ''], ['Ветка', 'Корень'], ['Лист', 'Ветка'], ['Соседка', 'Корень'], ['Отдельная', '']];
// What the rows of the deepest folder carry, and how the list shows it.
const LEAF = { Цена: '12.5', Архивная: '1' };

let session;
let page;
let seen;

before(async () => {
  session = await startSignedIn(CONFIG, 'admin', 'admin-pass');
  ({ page, seen } = session);
  await saveRecords(page, 'Папки', FOLDERS.map(([name, parent]) =>
    ({ Наименование: name, Родитель: parent, ...(name === 'Лист' ? LEAF : { Цена: '3', Архивная: '0' }) })));
});

after(async () => {
  if (session) await session.stop();
});

const LIST = BASE + '/list/' + encodeURIComponent('Папки');

async function visibleRows() {
  return page.locator('tr[data-level]').evaluateAll((rows) => rows
    .filter((row) => row.offsetParent !== null)
    .map((row) => row.getAttribute('data-level') + ':' + row.getAttribute('data-id')));
}

// Waits until the visible rows are `expected` (a group's rows arrive after its first opening).
async function expectRows(expected, message) {
  const deadline = Date.now() + 5000;
  let shown = await visibleRows();
  while (JSON.stringify(shown) !== JSON.stringify(expected) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    shown = await visibleRows();
  }
  assert.deepEqual(shown, expected, message);
}

test('tree toggles open one level at a time and fold everything below', async () => {
  await page.goto(LIST);
  assert.deepEqual(await visibleRows(), ['0:1', '0:5']);
  assert.equal(await page.locator('tr[data-id="2"]').count(), 0, 'a group\'s rows are read when it is opened');
  const toggle = (id) => page.locator(`tr[data-id="${id}"] .tree-toggle`);

  await toggle(1).click();
  await expectRows(['0:1', '1:2', '1:4', '0:5']);
  assert.equal(await toggle(1).innerText(), '▼');
  await toggle(2).click();
  await expectRows(['0:1', '1:2', '2:3', '1:4', '0:5']);
  // Rows read on opening are shown as the first page's: amounts with two decimals, flags in words.
  const cells = (id) => page.locator(`tr[data-id="${id}"] td`).allInnerTexts();
  assert.ok((await cells(3)).includes('12.50') && (await cells(3)).includes('Да'), (await cells(3)).join('|'));
  assert.ok((await cells(1)).includes('3.00') && (await cells(1)).includes('Нет'), (await cells(1)).join('|'));

  await toggle(1).click();
  assert.deepEqual(await visibleRows(), ['0:1', '0:5']);
  assert.equal(await toggle(1).innerText(), '►');
  assert.equal(await toggle(2).innerText(), '►', 'the inner toggle is folded too');
  await toggle(1).click();
  assert.deepEqual(await visibleRows(), ['0:1', '1:2', '1:4', '0:5'], 'reopening shows one level again');
  assert.equal(await page.locator('tr[data-id="2"]').count(), 1, 'read once');
  assert.deepEqual(seen.errors, []);
});

test('a group of more than one page shows its first page and leads to all its records', async () => {
  await saveRecords(page, 'Папки', [{ Наименование: 'Архив' }]);
  const archive = (await (await page.request.get(BASE + '/api/autocomplete?obj=' + encodeURIComponent('Папки') + '&q=' + encodeURIComponent('Архив'))).json())[0].id;
  await saveRecords(page, 'Папки', Array.from({ length: 23 }, (_, i) => ({ Наименование: `Дело ${String(i + 1).padStart(2, '0')}`, Родитель: 'Архив' })));
  await page.goto(LIST);
  await page.locator(`tr[data-id="${archive}"] .tree-toggle`).click();
  const more = page.locator('a', { hasText: 'Все записи группы…' });
  await more.waitFor();
  const shown = (await visibleRows()).filter((row) => row.startsWith('1:'));
  assert.equal(shown.length, 21, 'twenty records and the link');
  await Promise.all([page.waitForURL(/parent=/), more.click()]);
  assert.match(await page.locator('h4').innerText(), /Архив/);
  assert.match(await page.locator('.list-footer').innerText(), /Страница 1 из 2/);
  await Promise.all([page.waitForURL(/p=2/), page.locator('a', { hasText: 'След. »' }).click()]);
  assert.deepEqual(await page.locator('tbody tr[data-id]').count(), 3);
  assert.deepEqual(seen.errors, []);
});

test('the search box submits itself after a pause in typing and keeps the focus', async () => {
  await page.goto(LIST);
  const box = page.locator('.search-input-premium');
  await box.click();
  const started = Date.now();
  await Promise.all([
    page.waitForURL((url) => url.searchParams.get('q') === 'лис'),
    page.keyboard.type('лис', { delay: 50 }),
  ]);
  assert.ok(Date.now() - started >= 600, 'not before the pause');
  await page.waitForFunction(() => document.readyState === 'complete');
  assert.equal(await box.inputValue(), 'лис');
  assert.equal(await box.evaluate((el) => el === document.activeElement && el.selectionStart === el.value.length), true);
  assert.equal(await page.evaluate(() => localStorage.getItem('lastSearchValue')), null);
  assert.deepEqual(await page.locator('tr[data-level]').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-id'))), ['3']);
});
