// Screenshots of the sample company's list, form, report and print pages on a desktop
// (1400 px) and a phone (390 px) screen, kept under tests/browser/artifacts for a person to
// look at; the test checks that each page opens.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { BASE, saveRecords, startServer, launchBrowser, signIn } from './vorn.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const ARTIFACTS = path.join(HERE, 'artifacts');
const CONFIG = fs.readFileSync(path.join(HERE, '../../assets/default_config/main.vorn'), 'utf8');

let server;
let browser;

before(async () => {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  server = await startServer(CONFIG);
  browser = await launchBrowser();
  const page = await browser.newPage();
  await signIn(page, 'admin', 'Vorn-Admin-2025');
  await saveRecords(page, 'Организации', [{ Наименование: 'ООО Ромашка', ИНН: '7701234567' }]);
  await saveRecords(page, 'Склады', [{ Наименование: 'Основной склад' }]);
  await saveRecords(page, 'Контрагенты', [{ Наименование: 'ООО Поставщик' }, { Наименование: 'ИП Покупатель' }]);
  await saveRecords(page, 'Товары', [
    { Наименование: 'Стол письменный', ЦенаЗакупки: '5000', ЦенаПродажи: '8000', ЭтоУслуга: false },
    { Наименование: 'Стул офисный', ЦенаЗакупки: '1500', ЦенаПродажи: '2500', ЭтоУслуга: false },
  ]);
  const head = { id: '', _isPost: true, Организация: 'ООО Ромашка', Склад: 'Основной склад', Услуги: [] };
  await saveRecords(page, 'ПриходнаяНакладная', [{ ...head, Дата: '10.03.2025 10:00', Контрагент: 'ООО Поставщик',
    Товары: [{ Товар: '1', Количество: '3', Цена: '5000', Сумма: '15000' }, { Товар: '2', Количество: '10', Цена: '1500', Сумма: '15000' }] }]);
  await saveRecords(page, 'РасходнаяНакладная', [{ ...head, Дата: '11.03.2025 08:13', Контрагент: 'ИП Покупатель',
    Товары: [{ Товар: '1', Количество: '1', Цена: '8000', Сумма: '8000' }, { Товар: '2', Количество: '4', Цена: '2500', Сумма: '10000' }] }]);
  await page.close();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

const PAGES = [
  ['list', '/list/' + encodeURIComponent('РасходнаяНакладная')],
  ['form', '/form/' + encodeURIComponent('РасходнаяНакладная') + '/1'],
  ['report', '/report/' + encodeURIComponent('СкладскиеОстатки')],
  ['print', '/print/' + encodeURIComponent('РасходнаяНакладная') + '/1'],
];

for (const width of [1400, 390]) {
  test(`list, form, report and print at ${width} px`, async () => {
    const page = await browser.newPage({ viewport: { width, height: 900 } });
    await signIn(page, 'admin', 'Vorn-Admin-2025');
    for (const [name, address] of PAGES) {
      await page.goto(BASE + address);
      await page.waitForLoadState('networkidle');
      await page.screenshot({ path: path.join(ARTIFACTS, `${name}-${width}.png`), fullPage: true });
      assert.equal((await page.title()).includes('404'), false, name);
      if (name !== 'print') {
        // Wide tables scroll in their own boxes; the page itself never scrolls sideways.
        const pageWidth = await page.evaluate(() => document.documentElement.scrollWidth);
        assert.ok(pageWidth <= width, `${name} at ${width} px is ${pageWidth} px wide`);
      }
    }
    await page.close();
  });
}

test('a list is headed by its menu label, carries no state badge and keeps its actions column in sight at 1400 px', async () => {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await signIn(page, 'admin', 'Vorn-Admin-2025');
  for (const [object, label] of [['ПриходнаяНакладная', 'Приходные накладные'], ['РасходнаяНакладная', 'Расходные накладные']]) {
    await page.goto(BASE + '/list/' + encodeURIComponent(object));
    assert.equal((await page.locator('.list-toolbar h4').innerText()).trim(), label);
    assert.equal(await page.locator('.badge-status').count(), 0, 'a list carries no record state badge');
    const actions = await page.locator('.list-table thead th').last().boundingBox();
    assert.ok(actions && actions.x + actions.width <= 1400, JSON.stringify(actions));
  }
  await page.close();
});

test('every list of the menu fits 1400 px, nothing under its actions column; amounts stand whole at the right', async () => {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await signIn(page, 'admin', 'Vorn-Admin-2025');
  const lists = await page.$$eval('.sidebar-nav a[href^="/list/"]', (links) => links.map((link) => link.getAttribute('href')));
  assert.ok(lists.length > 10, lists.join(' '));
  let tables = 0;
  for (const address of lists) {
    await page.goto(BASE + address);
    const shown = await page.evaluate(() => {
      const table = document.querySelector('.list-table');
      if (!table) return null;
      const heads = [...table.querySelectorAll('thead th')];
      return { width: table.scrollWidth, box: table.closest('.table-responsive').clientWidth,
        lastData: heads[heads.length - 2].getBoundingClientRect().right, actions: heads[heads.length - 1].getBoundingClientRect().left };
    });
    if (!shown) continue;  // a report
    tables++;
    const name = decodeURIComponent(address);
    assert.ok(shown.width <= shown.box, `${name}: ${shown.width} px in a box of ${shown.box} px`);
    assert.ok(shown.lastData <= shown.actions + 0.5, `${name}: the last column reaches under the actions column`);
  }
  assert.ok(tables > 10, String(tables));
  await page.goto(BASE + '/list/' + encodeURIComponent('РасходнаяНакладная'));
  const amount = page.locator('.list-table tbody td.list-number').last();
  assert.equal(await amount.innerText(), '18000.00');
  assert.equal(await amount.evaluate((cell) => getComputedStyle(cell).textAlign), 'right');
  assert.match(await page.locator('.list-table tbody tr').first().innerText(), /11\.03\.2025\s08:13/, 'the date as people write it');
  await page.close();
});

test('the sidebar scrolls its menu when the menu is taller than the window', async () => {
  const page = await browser.newPage({ viewport: { width: 1400, height: 600 } });
  await signIn(page, 'admin', 'Vorn-Admin-2025');
  const nav = page.locator('.sidebar-nav');
  const last = nav.locator('a').last();
  assert.ok(!(await last.isVisible()) || (await last.boundingBox()).y > 600, 'the last item starts below the window');
  await nav.evaluate((element) => { element.scrollTop = element.scrollHeight; });
  const box = await last.boundingBox();
  assert.ok(box && box.y >= 0 && box.y + box.height <= 600, JSON.stringify(box));
  assert.equal(await page.evaluate(() => window.scrollY), 0, 'the page itself stays where it was');
  await page.close();
});

test('the chart of accounts lists its accounts by code with their names', async () => {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await signIn(page, 'admin', 'Vorn-Admin-2025');
  await page.goto(BASE + '/list/' + encodeURIComponent('Хозрасчетный'));
  assert.deepEqual(await page.locator('.list-table thead th').allInnerTexts(), ['Код', 'Наименование', 'Субконто']);
  const rows = await page.$$eval('.list-table tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent.trim())));
  assert.deepEqual(rows[0], ['10', 'Материалы', '']);
  assert.deepEqual(rows.find((row) => row[0] === '62'), ['62', 'Расчеты с покупателями и заказчиками', 'Контрагенты']);
  assert.equal(rows.length, 13);
  await page.close();
});

test('a form\'s group titles stand out, and Tab walks its fields in the order they are laid out', async () => {
  for (const width of [1400, 390]) {
    const page = await browser.newPage({ viewport: { width, height: 900 } });
    await signIn(page, 'admin', 'Vorn-Admin-2025');
    await page.goto(BASE + '/form/' + encodeURIComponent('ПриходнаяНакладная'));
    await page.waitForLoadState('networkidle');

    const titles = page.locator('.form-group-title');
    assert.deepEqual(await titles.allInnerTexts(), ['Реквизиты', 'Итоги']);
    const look = await titles.first().evaluate((title) => {
      const own = getComputedStyle(title);
      const card = getComputedStyle(title.closest('.form-group-card'));
      const label = getComputedStyle(title.nextElementSibling.querySelector('label'));
      return { weight: Number(own.fontWeight), background: own.backgroundColor, card: card.backgroundColor,
        rule: own.borderBottomStyle, size: parseFloat(own.fontSize), labelSize: parseFloat(label.fontSize) };
    });
    assert.ok(look.weight >= 600, JSON.stringify(look));
    assert.notEqual(look.background, look.card, 'the title has a band of its own');
    assert.notEqual(look.rule, 'none', 'a rule parts the title from the fields');
    assert.ok(look.size >= look.labelSize, JSON.stringify(look));

    // Everything a keyboard user can reach in the form, as laid out on the screen.
    const reachable = await page.$$eval('#dynamic-form :is(input, select, textarea, button, a[href])', (elements) =>
      elements.filter((el) => !el.disabled && el.tabIndex >= 0 && el.getClientRects().length > 0 &&
        getComputedStyle(el).visibility !== 'hidden').length);
    await page.locator('#dynamic-form :is(input, select, textarea):visible').first().focus();
    const walked = [];
    for (let step = 0; step < 100; step++) {
      const at = await page.evaluate(() => {
        const el = document.activeElement;
        if (!el || !el.closest('#dynamic-form')) return null;
        const box = el.getBoundingClientRect();
        return { name: el.id || el.name || el.getAttribute('data-column') || el.textContent.trim(),
          top: box.top + window.scrollY, left: box.left, shown: box.width > 0 && box.height > 0 };
      });
      if (!at) break;
      walked.push(at);
      await page.keyboard.press('Tab');
    }
    const names = walked.map((at) => at.name).join(' → ');
    assert.ok(walked.every((at) => at.shown), `focus never rests on something hidden (${width} px): ${names}`);
    assert.equal(walked.length, reachable, `every field is reached once (${width} px): ${names}`);
    for (let i = 1; i < walked.length; i++) {
      const [a, b] = [walked[i - 1], walked[i]];
      const sameLine = Math.abs(a.top - b.top) < 8;
      assert.ok(b.top > a.top + 8 || (sameLine && b.left > a.left),
        `${a.name} → ${b.name} goes against the layout (${width} px)`);
    }
    await page.close();
  }
});
