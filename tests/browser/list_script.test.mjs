// The browser script on the list page, in headless Chromium against the real server: the
// tree toggles of a hierarchical list and the search box that submits itself.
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
КОНЕЦ
`;

// name, parent name
const FOLDERS = [['Корень', ''], ['Ветка', 'Корень'], ['Лист', 'Ветка'], ['Соседка', 'Корень'], ['Отдельная', '']];

let session;
let page;
let seen;

before(async () => {
  session = await startSignedIn(CONFIG, 'admin', 'admin-pass');
  ({ page, seen } = session);
  await saveRecords(page, 'Папки', FOLDERS.map(([name, parent]) => ({ Наименование: name, Родитель: parent })));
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

test('tree toggles open one level at a time and fold everything below', async () => {
  await page.goto(LIST);
  assert.deepEqual(await visibleRows(), ['0:1', '0:5']);
  const toggle = (id) => page.locator(`tr[data-id="${id}"] .tree-toggle`);

  await toggle(1).click();
  assert.deepEqual(await visibleRows(), ['0:1', '1:2', '1:4', '0:5']);
  assert.equal(await toggle(1).innerText(), '▼');
  await toggle(2).click();
  assert.deepEqual(await visibleRows(), ['0:1', '1:2', '2:3', '1:4', '0:5']);

  await toggle(1).click();
  assert.deepEqual(await visibleRows(), ['0:1', '0:5']);
  assert.equal(await toggle(1).innerText(), '►');
  assert.equal(await toggle(2).innerText(), '►', 'the inner toggle is folded too');
  await toggle(1).click();
  assert.deepEqual(await visibleRows(), ['0:1', '1:2', '1:4', '0:5'], 'reopening shows one level again');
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
