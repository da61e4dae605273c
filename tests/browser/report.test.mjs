// The report page in headless Chromium against the real server: the chart drawn from the
// table (and not drawn when switched off), "Сформировать" and Enter building the address
// from the parameter panel, and the CSV export.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { BASE, saveRecords, startSignedIn } from './vorn.mjs';

const CONFIG = `
ПОЛЬЗОВАТЕЛЬ admin
    РОЛЬ Администратор
    ПАРОЛЬ 'admin-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Склады
    ПОЛЕ Наименование СТРОКА
    ПОЛЕ Выручка ЧИСЛО
КОНЕЦ

ОТЧЁТ ВыручкаСкладов
    ПАРАМЕТР Склад ВЫБОР Склады
    ПАРАМЕТР ДатаС ДАТА
    ПАРАМЕТР Кроме СТРОКА
    ПАРАМЕТР ПоказыватьГрафик БУЛЕВО
    ЗАПРОС "SELECT Наименование, Выручка FROM Склады
        WHERE ('{{Склад}}' = '' OR Наименование = '{{Склад}}')
          AND ('{{Кроме}}' = '' OR Наименование <> '{{Кроме}}')
        ORDER BY id"
    КОЛОНКА Наименование СТРОКА
    КОЛОНКА Выручка ЧИСЛО
    ВЫВОД_ДИАГРАММА круговая
    ПОЛЕ_ДЛЯ_ДИАГРАММЫ Наименование
    РЕСУРС Выручка
КОНЕЦ
`;

// name, revenue; the zero row stays out of the chart.
const WAREHOUSES = [['Север', '100'], ['Юг "Центр"', '0'], ['Запад', '250,5']];

let session;
let page;
let seen;

before(async () => {
  session = await startSignedIn(CONFIG, 'admin', 'admin-pass', { acceptDownloads: true });
  ({ page, seen } = session);
  await saveRecords(page, 'Склады', WAREHOUSES.map(([name, revenue]) => ({ Наименование: name, Выручка: revenue })));
});

after(async () => {
  if (session) await session.stop();
});

const REPORT = BASE + '/report/' + encodeURIComponent('ВыручкаСкладов');

// The chart drawn on the report's canvas, as Chart.js holds it (null when there is none).
function drawnChart() {
  return page.evaluate(() => {
    const canvas = document.getElementById('report-chart');
    const chart = window.Chart && window.Chart.getChart(canvas);
    if (!chart) return null;
    const dataset = chart.config.data.datasets[0];
    return {
      type: chart.config.type,
      labels: chart.config.data.labels,
      values: dataset.data,
      label: dataset.label,
      colours: dataset.backgroundColor,
      height: canvas.clientHeight,
    };
  });
}

test('the chart is drawn from the table and hidden when its switch is off', async () => {
  await page.goto(REPORT);
  assert.equal(await page.locator('#report-chart-area').isVisible(), true);
  assert.deepEqual(await drawnChart(), {
    type: 'pie',
    labels: ['Север', 'Запад'],
    values: [100, 250.5],
    label: 'Выручка',
    colours: ['#065f46', '#c2a15e'],
    height: 350,
  });
  // Something was painted on the canvas.
  const painted = await page.evaluate(() => {
    const canvas = document.getElementById('report-chart');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return pixels.some((value, i) => i % 4 === 3 && value !== 0);
  });
  assert.equal(painted, true);

  await page.goto(REPORT + '?' + encodeURIComponent('ПоказыватьГрафик') + '=false');
  assert.equal(await page.locator('#report-chart-area').isVisible(), false);
  assert.equal(await drawnChart(), null);
  assert.equal(await page.locator('input[name="ПоказыватьГрафик"]').isChecked(), false);
  assert.deepEqual(seen.errors, []);
});

test('"Сформировать" and Enter build the address from the panel, from the first page', async () => {
  await page.goto(REPORT + '?p=2&limit=100');
  // The reference select is a search box fed by the autocomplete.
  const search = page.locator('#report-filters .select-search-input');
  await search.click();
  await search.fill('Зап');
  await page.locator('#report-filters .autocomplete-item', { hasText: 'Запад' }).click();
  await page.fill('input[name="ДатаС"]', '01.02.2025');
  await page.locator('input[name="ПоказыватьГрафик"]').uncheck();
  await Promise.all([page.waitForURL((url) => url.searchParams.get('p') === '1'), page.click('#report-build')]);

  const url = new URL(page.url());
  assert.equal(decodeURIComponent(url.pathname), '/report/ВыручкаСкладов');
  const params = Object.fromEntries(url.searchParams);
  assert.equal(params['Кроме'], undefined, 'empty fields are left out');
  assert.equal(params['ПоказыватьГрафик'], 'false');
  assert.equal(params.limit, '100');
  assert.equal(params.p, '1');
  assert.match(params['ДатаС'], /^01\.02\.2025/);
  assert.match(params['Склад'], /^\d+$/, 'the chosen record goes by its id');
  assert.deepEqual(await page.locator('#report-table tbody td:first-child').allInnerTexts(), ['Запад']);
  assert.equal(await page.locator('#report-filters .select-search-input').inputValue(), 'Запад');

  // Enter in a field builds the address too, before anything else handles the key.
  await page.fill('input[name="Кроме"]', 'Север');
  await Promise.all([
    page.waitForURL((u) => u.searchParams.get('Кроме') === 'Север'),
    page.locator('input[name="Кроме"]').press('Enter'),
  ]);
  assert.equal(new URL(page.url()).searchParams.get('p'), '1');

  // The reset link drops every parameter.
  await Promise.all([page.waitForURL((u) => u.search === ''), page.click('a[title="Сбросить фильтры"]')]);
  assert.equal(await page.locator('#report-table tbody tr').count(), 3);
  assert.deepEqual(seen.errors, []);
});

test('the page size choice reloads from the first page keeping the parameters', async () => {
  await page.goto(REPORT + '?' + encodeURIComponent('Кроме') + '=x&p=3');
  await Promise.all([
    page.waitForURL((u) => u.searchParams.get('limit') === '1000000'),
    page.selectOption('#report-limit', '1000000'),
  ]);
  const params = new URL(page.url()).searchParams;
  assert.equal(params.get('p'), '1');
  assert.equal(params.get('Кроме'), 'x');
});

test('the CSV export holds every table row, quoted, after a byte order mark', async () => {
  await page.goto(REPORT);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#report-export')]);
  assert.match(download.suggestedFilename(), /ВыручкаСкладов\.csv$/);
  const bytes = fs.readFileSync(await download.path());
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.equal(bytes.subarray(3).toString('utf8'), [
    '"Наименование";"Выручка"',
    '"Север";"100.00"',
    '"Юг ""Центр""";"0.00"',
    '"Запад";"250.50"',
  ].join('\n'));
});
