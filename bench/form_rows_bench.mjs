// The form of a document with 200 table rows, opened in headless Chromium against the real
// server (the binary of BUILD_DIR, or VORN_BINARY): the time from the request to the end of
// the page's load handlers, and the server's share (time to the first byte), best and median
// of RUNS openings. Usage: node bench/form_rows_bench.mjs [rows]
import { BASE, saveRecords, startSignedIn } from '../tests/browser/vorn.mjs';

const ROWS = Number(process.argv[2] || 200);
const RUNS = Number(process.env.RUNS || 7);

const CONFIG = `
ПОЛЬЗОВАТЕЛЬ admin
    ПОЛНОЕ_ИМЯ 'Администратор'
    РОЛЬ Администратор
    ПАРОЛЬ 'admin-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Товары
    ПОЛЕ Наименование СТРОКА ОБЯЗАТЕЛЬНОЕ
    ПОЛЕ ЦенаПродажи ЧИСЛО
КОНЕЦ

ДОКУМЕНТ Заказ
    ПОЛЕ Номер СТРОКА
    ПОЛЕ Дата ДАТАВРЕМЯ
    ТАБЛИЧНАЯЧАСТЬ Товары
        КОЛОНКА Товар ВЫБОР Товары ОБЯЗАТЕЛЬНОЕ
        КОЛОНКА Количество ЧИСЛО
        КОЛОНКА Цена ЧИСЛО
        КОЛОНКА Сумма ЧИСЛО
        КОЛОНКА Срок ДАТАВРЕМЯ
    КОНЕЦ
    ЛОГИКА
        ПРИ ИЗМЕНЕНИИ Товары.Товар
            ВЫЧИСЛИТЬ Товары.Цена = Товары.Товар.ЦенаПродажи
        КОНЕЦ
    КОНЕЦ
    КНОПКА 'Записать' ЗАПИСАТЬ
КОНЕЦ
`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const { page, stop } = await startSignedIn(CONFIG, 'admin', 'admin-pass');
try {
  await saveRecords(page, 'Товары', Array.from({ length: 20 }, (_, i) => ({ Наименование: `Товар ${i + 1}`, ЦенаПродажи: String(100 + i) })));
  const rows = Array.from({ length: ROWS }, (_, i) => ({
    Товар: String((i % 20) + 1), Количество: '2', Цена: '100', Сумма: '200', Срок: '15.12.2026 10:00',
  }));
  await saveRecords(page, 'Заказ', [{ Номер: 'Б-1', Дата: '15.12.2026 10:00', Товары: rows }]);
  const address = BASE + '/form/' + encodeURIComponent('Заказ') + '/1';
  const total = [];
  const server = [];
  for (let i = 0; i < RUNS; i++) {
    await page.goto(address, { waitUntil: 'load' });
    const timing = await page.evaluate(() => {
      const t = performance.getEntriesByType('navigation')[0];
      return { total: t.loadEventEnd - t.startTime, server: t.responseStart - t.requestStart };
    });
    total.push(timing.total);
    server.push(timing.server);
  }
  const shown = (values) => `best ${Math.min(...values).toFixed(0)} ms, median ${median(values).toFixed(0)} ms`;
  console.log(`form with ${ROWS} rows: page loaded ${shown(total)}; server answer ${shown(server)}`);
} finally {
  await stop();
}
