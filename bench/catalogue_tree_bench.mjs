// A hierarchical catalogue of N goods in 50 groups served by the real server (the binary of
// BUILD_DIR, or VORN_BINARY): the list page (page 1, and one group opened), and the picker's
// empty look-up, each timed to the end of the answer over RUNS requests (best and median)
// with its size. The goods are written into the database before the server starts.
// Usage: node bench/catalogue_tree_bench.mjs [goods...]   (default 10000 100000)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { BASE, signIn, startServer, launchBrowser } from '../tests/browser/vorn.mjs';

const SIZES = process.argv.slice(2).map(Number).filter((n) => n > 0);
const RUNS = Number(process.env.RUNS || 7);
const GROUPS = 50;

const CONFIG = `
ПОЛЬЗОВАТЕЛЬ admin
    РОЛЬ Администратор
    ПАРОЛЬ 'admin-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Товары
    ПОЛЕ Наименование СТРОКА ОБЯЗАТЕЛЬНОЕ
    ПОЛЕ ЭтоГруппа БУЛЕВО
    ПОЛЕ Категория ВЫБОР Товары
    ПОЛЕ Артикул СТРОКА
    ПОЛЕ ЦенаПродажи ЧИСЛО
КОНЕЦ
`;

// The groups come first (ids 1..50), then the goods spread over them.
function fill(goods) {
  return (dir) => {
    fs.mkdirSync(path.join(dir, 'data'));
    const sql = `
CREATE TABLE "Товары" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "Наименование" TEXT, "ЭтоГруппа" INTEGER,
  "Категория" TEXT, "Артикул" TEXT, "ЦенаПродажи" REAL);
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${GROUPS})
INSERT INTO "Товары" ("Наименование", "ЭтоГруппа", "Категория") SELECT 'Группа ' || i, 1, '' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${goods})
INSERT INTO "Товары" ("Наименование", "ЭтоГруппа", "Категория", "Артикул", "ЦенаПродажи")
  SELECT 'Товар ' || i, 0, 'Группа ' || (i % ${GROUPS} + 1), 'A-' || i, 100 + i % 900 FROM n;
COMMIT;`;
    execFileSync('sqlite3', [path.join(dir, 'data', 'vorn.db')], { input: sql });
  };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measure(page, address) {
  const times = [];
  let bytes = 0;
  for (let i = 0; i < RUNS; i++) {
    const started = performance.now();
    const answer = await page.request.get(address);
    const body = await answer.body();
    times.push(performance.now() - started);
    bytes = body.length;
  }
  return `best ${Math.min(...times).toFixed(0)} ms, median ${median(times).toFixed(0)} ms, ${(bytes / 1024).toFixed(0)} KiB`;
}

for (const goods of SIZES.length ? SIZES : [10000, 100000]) {
  const server = await startServer(CONFIG, fill(goods));
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await signIn(page, 'admin', 'admin-pass');
    const list = BASE + '/list/' + encodeURIComponent('Товары');
    console.log(`${goods} goods in ${GROUPS} groups:`);
    console.log(`  list page 1:          ${await measure(page, list)}`);
    console.log(`  list page 2:          ${await measure(page, list + '?p=2')}`);
    console.log(`  one group's goods:    ${await measure(page, list + '?parent=1')}`);
    console.log(`  picker, empty search: ${await measure(page, BASE + '/api/autocomplete?obj=' + encodeURIComponent('Товары') + '&q=')}`);
    console.log(`  picker, «Товар 12»:   ${await measure(page, BASE + '/api/autocomplete?obj=' + encodeURIComponent('Товары') + '&q=' + encodeURIComponent('Товар 12'))}`);
  } finally {
    await browser.close();
    await server.stop();
  }
}
