// A sale that the stock control refuses, in headless Chromium against the real server: the
// refusal writes nothing (no record, no number, no movements), the form keeps what the user
// typed, and the corrected «Провести» makes exactly one document.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { BASE, startSignedIn } from './vorn.mjs';

const CONFIG = `
ПОЛЬЗОВАТЕЛЬ admin
    РОЛЬ Администратор
    ПАРОЛЬ 'admin-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Товары
    ПОЛЕ Наименование СТРОКА ОБЯЗАТЕЛЬНОЕ
КОНЕЦ

ЖУРНАЛ Остатки
    КОНТРОЛЬ_ОСТАТКОВ ДА
    ИЗМЕРЕНИЕ Товар ВЫБОР Товары
    ИЗМЕРЕНИЕ Документ СТРОКА
    РЕСУРС Количество ЧИСЛО
КОНЕЦ

ДОКУМЕНТ Приход
    АВТОНУМЕРАЦИЯ 'ПР-{0000}' ПОЛЕ Номер
    ПОЛЕ Номер СТРОКА
    ТАБЛИЧНАЯЧАСТЬ Товары
        КОЛОНКА Товар ВЫБОР Товары ОБЯЗАТЕЛЬНОЕ
        КОЛОНКА Количество ЧИСЛО
    КОНЕЦ
    ДВИЖЕНИЕ Остатки ПРИХОД ПОЛЯ Товар=Товары.Товар, Количество=Товары.Количество
    КНОПКА 'Записать' ЗАПИСАТЬ
    КНОПКА 'Провести' ПРОВЕСТИ
КОНЕЦ

ДОКУМЕНТ Продажа
    АВТОНУМЕРАЦИЯ 'П-{0000}' ПОЛЕ Номер
    ПОЛЕ Номер СТРОКА
    ПОЛЕ Комментарий СТРОКА
    ТАБЛИЧНАЯЧАСТЬ Товары
        КОЛОНКА Товар ВЫБОР Товары ОБЯЗАТЕЛЬНОЕ
        КОЛОНКА Количество ЧИСЛО
    КОНЕЦ
    ДВИЖЕНИЕ Остатки РАСХОД ПОЛЯ Товар=Товары.Товар, Количество=Товары.Количество
    КНОПКА 'Записать' ЗАПИСАТЬ
    КНОПКА 'Провести' ПРОВЕСТИ
КОНЕЦ

ОТЧЁТ Склад
    ЗАПРОС "SELECT COALESCE(SUM(_type * Количество), 0) AS Остаток FROM Журнал_Остатки"
    КОЛОНКА Остаток ЧИСЛО
КОНЕЦ
`;

const SALE = '/form/' + encodeURIComponent('Продажа');

let session;

before(async () => {
  session = await startSignedIn(CONFIG, 'admin', 'admin-pass', { viewport: { width: 1400, height: 1000 } });
  const { page } = session;
  const goods = await page.request.post(BASE + '/form/' + encodeURIComponent('Товары'), { data: { id: '', Наименование: 'Стул' } });
  assert.deepEqual(await goods.json(), { success: true });
  const receipt = await page.request.post(BASE + '/form/' + encodeURIComponent('Приход'), {
    data: { id: '', Товары: [{ Товар: '1', Количество: '5' }], _isPost: true },
  });
  assert.deepEqual(await receipt.json(), { success: true });
});

after(async () => {
  if (session) await session.stop();
});

async function sales(page) {
  const hits = await (await page.request.get(BASE + '/api/autocomplete?obj=' + encodeURIComponent('Продажа') + '&q=')).json();
  return hits.map((hit) => ({ id: hit.id, number: hit.fields.Номер, posted: String(hit.fields._posted) }));
}

// The stock of the register, as its report adds it up.
async function stock(page) {
  const html = await (await page.request.get(BASE + '/report/' + encodeURIComponent('Склад'))).text();
  const found = html.match(/<td[^>]*>\s*(-?[\d.]+)\s*<\/td>/);
  assert.ok(found, html);
  return Number(found[1]);
}

test('a refused posting writes nothing, and Enter after the correction posts one document with the first number', async () => {
  const { page, seen } = session;
  await page.goto(BASE + SALE);
  await page.fill('#field_Комментарий', 'для ООО Ромашка');
  const table = page.locator('.table-part-container[data-table-name="Товары"]');
  await table.locator('.btn-add-row').click();
  const row = table.locator('.table-body tr').last();
  await row.locator('[data-column="Товар"]').click();
  await page.keyboard.type('Стул', { delay: 20 });
  await row.locator('.autocomplete-dropdown.show .autocomplete-item').first().click();
  await row.locator('[data-column="Количество"]').fill('7');

  await page.locator('#btn_POST').click();
  await page.locator('#vornErrorModal.show').waitFor();
  assert.equal(await page.locator('#vornErrorModalMessage').innerText(),
    "Ошибка проведения: Недостаточно остатка 'Стул' на складе: имеется 5, требуется 7, не хватает 2");
  assert.deepEqual(await sales(page), [], 'the refused sale was not saved');
  assert.equal(await stock(page), 5, 'no movement was written');
  assert.equal(page.url(), BASE + SALE, 'the form stays a new record');

  await page.locator('#vornErrorModal .btn-close').click();
  await page.locator('#vornErrorModal').waitFor({ state: 'hidden' });
  assert.equal(await page.locator('#field_Комментарий').inputValue(), 'для ООО Ромашка', 'what was typed is kept');
  await row.locator('[data-column="Количество"]').fill('3');
  // Enter repeats the refused action: the retry posts, it does not merely save.
  await Promise.all([page.waitForURL(/\/list\//), row.locator('[data-column="Количество"]').press('Enter')]);

  assert.equal(seen.posts.length, 2);
  for (const post of seen.posts) assert.equal(post.body.id ?? '', '', 'both tries were a new record');
  assert.deepEqual(await sales(page), [{ id: 1, number: 'П-0001', posted: '1' }]);
  assert.equal(await stock(page), 2);
});

test('a second click while the first save is on its way sends nothing', async () => {
  const { page, seen } = session;
  await page.goto(BASE + SALE);
  await page.fill('#field_Комментарий', 'двойной щелчок');
  const before = seen.posts.length;
  // The server is held up until both clicks are in.
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.route('**/form/**', async (route) => {
    if (route.request().method() !== 'POST') return route.continue();
    await held;
    return route.continue();
  });
  await page.locator('#btn_SAVE').click();
  await page.locator('#btn_SAVE').click({ force: true });
  release();
  await page.waitForURL(/\/list\//);
  await page.unroute('**/form/**');
  assert.equal(seen.posts.length - before, 1);
  const numbers = (await sales(page)).map((sale) => sale.number);
  assert.deepEqual(numbers, ['П-0001', 'П-0002']);
});
