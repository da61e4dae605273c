// The browser script on the form page, in headless Chromium against the real server:
// search boxes (native, local filtering, remote look-up), table reference cells, date
// pickers, adding and removing rows, validation, JSON submission and the error dialog.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { BASE, saveRecords, startServer, launchBrowser, signIn, watchPage } from './vorn.mjs';

const CONFIG = `
РОЛЬ Кладовщик
    ДОСТУП Заказ ЧТЕНИЕ, ДОБАВЛЕНИЕ, ИЗМЕНЕНИЕ
    ДОСТУП Товары ЧТЕНИЕ
КОНЕЦ_РОЛИ

ПОЛЬЗОВАТЕЛЬ admin
    ПОЛНОЕ_ИМЯ 'Администратор'
    РОЛЬ Администратор
    ПАРОЛЬ 'admin-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

ПОЛЬЗОВАТЕЛЬ clerk
    ПОЛНОЕ_ИМЯ 'Кладовщик Склада'
    РОЛЬ Кладовщик
    ПАРОЛЬ 'clerk-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Товары
    ПОЛЕ Наименование СТРОКА ОБЯЗАТЕЛЬНОЕ
    ПОЛЕ ЦенаПродажи ЧИСЛО
    ПОЛЕ Фото ФАЙЛ
    КНОПКА 'Записать' ЗАПИСАТЬ
КОНЕЦ

ДОКУМЕНТ Заказ
    АВТОНУМЕРАЦИЯ 'З-{0000}' ПОЛЕ Номер
    ПОЛЕ Номер СТРОКА
    ПОЛЕ Дата ДАТАВРЕМЯ ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ ТЕКУЩАЯ_ДАТА_ВРЕМЯ
    ПОЛЕ Покупатель СТРОКА ОБЯЗАТЕЛЬНОЕ
    ПОЛЕ Товар ВЫБОР Товары
    ТАБЛИЧНАЯЧАСТЬ Строки
        КОЛОНКА Товар ВЫБОР Товары
        КОЛОНКА Количество ЧИСЛО
        КОЛОНКА Цена ЧИСЛО
        КОЛОНКА Сумма ЧИСЛО
        КОЛОНКА Картинка ФАЙЛ
        КОЛОНКА Срок ДАТАВРЕМЯ ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ ТЕКУЩАЯ_ДАТА_ВРЕМЯ
    КОНЕЦ
    КНОПКА 'Записать' ЗАПИСАТЬ
    КНОПКА 'Провести' ПРОВЕСТИ
    ЛОГИКА
        ПРИ ИЗМЕНЕНИИ Строки.Товар
            ВЫЧИСЛИТЬ Строки.Цена = Строки.Товар.ЦенаПродажи
        КОНЕЦ
    КОНЕЦ
КОНЕЦ
`;

const GOODS = ['Молоко', 'Молоко топлёное', 'Хлеб', 'Сыр'];
// A 2 x 2 red PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEklEQVR4nGP4z8DAwMDAxMAAAAtTAQGkFDZSAAAAAElFTkSuQmCC',
  'base64');

let server;
let browser;

before(async () => {
  server = await startServer(CONFIG);
  browser = await launchBrowser();
  const page = await browser.newPage();
  await signIn(page, 'admin', 'admin-pass');
  await saveRecords(page, 'Товары', GOODS.map((name, i) => ({ Наименование: name, ЦенаПродажи: String(50 + i * 5) })));
  await page.close();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

// A signed-in page; `edit` may rewrite the HTML of the form page before the browser sees it.
async function openForm(login, path, edit) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  const seen = watchPage(page);
  await signIn(page, login, login + '-pass');
  if (edit) {
    await page.route((url) => url.pathname.startsWith('/form/'), async (route) => {
      if (route.request().method() !== 'GET') return route.continue();
      const response = await route.fetch();
      return route.fulfill({ response, body: edit(await response.text()) });
    });
  }
  await page.goto(BASE + path);
  await page.waitForFunction(() => document.readyState === 'complete');
  return { page, seen };
}

const ORDER = '/form/' + encodeURIComponent('Заказ');

function plainSelect(name, count) {
  let options = '<option value="">—</option>';
  for (let i = 1; i < count; i++) {
    const indent = i === 3 ? '— ' : i === 4 ? '—— ' : '';
    options += `<option value="v${i}">${indent}Вариант ${i}</option>`;
  }
  return `<div class="col-md-6 mb-3"><select class="form-select-custom" name="field_${name}" id="field_${name}" ` +
    `data-ref-to="" data-filter-category="">${options}</select></div>`;
}

// The visible search box put in place of a select.
const searchBoxOf = (page, id) => page.locator(`#${id} >> xpath=preceding-sibling::div[contains(@class,"autocomplete-container")][1]`);

test('a plain list of 9 options stays a native select; one of 10 filters its own options', async () => {
  const { page, seen } = await openForm('admin', ORDER, (html) =>
    html.replace('<div class="row g-3">', '<div class="row g-3">' + plainSelect('Девять', 9) + plainSelect('Десять', 10)));
  assert.equal(await page.locator('#field_Девять').isVisible(), true);
  assert.equal(await searchBoxOf(page, 'field_Девять').count(), 0);

  assert.equal(await page.locator('#field_Десять').isVisible(), false);
  const box = searchBoxOf(page, 'field_Десять');
  const input = box.locator('input.select-search-input');
  assert.equal(await input.getAttribute('placeholder'), '🔍 Начните ввод для поиска...');
  await input.click();
  await page.keyboard.type('вариант');
  const items = box.locator('.autocomplete-dropdown.show .autocomplete-item');
  await items.nth(8).waitFor();
  assert.equal(await items.count(), 9);
  await input.fill('');
  await page.keyboard.type('АНТ 4');
  await page.waitForFunction(() => document.querySelectorAll('.autocomplete-dropdown.show .autocomplete-item').length === 1);
  assert.equal(await items.first().innerText(), 'Вариант 4');
  assert.equal(await items.first().evaluate((el) => el.style.paddingLeft), '4.2rem');
  await items.first().click();
  assert.equal(await page.locator('#field_Десять').inputValue(), 'v4');
  assert.equal(await input.inputValue(), 'Вариант 4');
  assert.equal(await box.locator('.autocomplete-dropdown').evaluate((el) => el.classList.contains('show')), false);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a reference is chosen through the search box from the server\'s matches', async () => {
  const { page, seen } = await openForm('admin', ORDER);
  const box = searchBoxOf(page, 'field_Товар');
  const input = box.locator('input.select-search-input');
  assert.equal(await input.getAttribute('placeholder'), '🔍 Поиск в Товары...');
  const lookups = [];
  page.on('request', (request) => {
    if (request.url().includes('/api/autocomplete')) lookups.push(new URL(request.url()).searchParams.get('q'));
  });
  await input.click();
  await page.keyboard.type('мол', { delay: 30 });
  // The server's matches; after them the list offers to create a record of the typed name.
  const items = box.locator('.autocomplete-dropdown.show .autocomplete-item:not(.autocomplete-create)');
  await page.waitForFunction(() => {
    const shown = document.querySelectorAll('.autocomplete-dropdown.show .autocomplete-item:not(.autocomplete-create)');
    return shown.length === 2;
  });
  assert.deepEqual(await items.allInnerTexts(), ['Молоко', 'Молоко топлёное']);
  assert.equal(await box.locator('.autocomplete-create').innerText(), '+ Создать «мол»');
  assert.ok(!lookups.includes('м') && !lookups.includes('мо'), `typing is debounced: ${lookups}`);
  await items.nth(1).click();
  const select = page.locator('#field_Товар');
  assert.equal(await select.inputValue(), '2');
  assert.equal(await input.inputValue(), 'Молоко топлёное');
  // The form script copies the chosen record's fields onto the select.
  await page.waitForFunction(() => document.getElementById('field_Товар').getAttribute('data-ref-ЦенаПродажи') === '55');
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('rows get consecutive file ids, a date of now and working reference cells; removing renumbers', async () => {
  const { page, seen } = await openForm('admin', ORDER);
  const table = page.locator('.table-part-container[data-table-name="Строки"]');
  await table.locator('.btn-add-row').click();
  await table.locator('.btn-add-row').click();
  await table.locator('.btn-add-row').click();
  const rows = table.locator('.table-body tr');
  assert.equal(await rows.count(), 3);
  assert.deepEqual(await rows.locator('.row-index').allInnerTexts(), ['1', '2', '3']);
  const ids = () => table.locator('.table-file-value').evaluateAll((els) => els.map((el) => el.id));
  assert.deepEqual(await ids(), ['file_col_0_Картинка', 'file_col_1_Картинка', 'file_col_2_Картинка']);
  assert.deepEqual(
    await table.locator('.table-file-preview').evaluateAll((els) => els.map((el) => el.id)),
    ['preview_file_col_0_Картинка', 'preview_file_col_1_Картинка', 'preview_file_col_2_Картинка']);

  const date = rows.nth(0).locator('[data-column="Срок"]');
  const shown = await date.inputValue();
  assert.match(shown, /^\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}$/);
  const [d, m, y, hh, mm] = shown.split(/[. :]/).map(Number);
  const minutesOff = Math.abs(new Date(y, m - 1, d, hh, mm).getTime() - Date.now()) / 60000;
  assert.ok(minutesOff < 3, `the new row's date is now: ${shown}`);
  assert.equal(await date.evaluate((el) => Boolean(el._flatpickr)), true, 'a picker on the new row');

  await rows.nth(0).locator('.btn-remove-row').click();
  assert.deepEqual(await rows.locator('.row-index').allInnerTexts(), ['1', '2']);
  assert.deepEqual(await ids(), ['file_col_0_Картинка', 'file_col_1_Картинка']);
  assert.deepEqual(
    await table.locator('.file-upload-input').evaluateAll((els) => els.map((el) => el.getAttribute('data-target'))),
    ['file_col_0_Картинка', 'file_col_1_Картинка']);

  // A reference cell: the chosen record's name goes into the cell, and the row's rule
  // reads the record's price.
  const cell = rows.nth(1).locator('[data-column="Товар"]');
  await cell.click();
  await page.keyboard.type('хле');
  const item = rows.nth(1).locator('.autocomplete-dropdown.show .autocomplete-item:not(.autocomplete-create)');
  await item.first().waitFor();
  assert.deepEqual(await item.allInnerTexts(), ['Хлеб']);
  await item.first().click();
  assert.equal(await cell.inputValue(), 'Хлеб');
  await page.waitForFunction(
    () => document.querySelectorAll('.table-body tr')[1].querySelector('[data-column="Цена"]').value === '60.00');
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('the calendar button opens the picker and a chosen day is written day.month.year hours:minutes', async () => {
  const { page } = await openForm('admin', ORDER);
  const field = page.locator('#field_Дата');
  assert.match(await field.inputValue(), /^\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}$/);
  await page.locator('#field_Дата ~ .btn-calendar-trigger').click();
  const calendar = page.locator('.flatpickr-calendar.open');
  await calendar.waitFor();
  assert.match(await calendar.locator('.flatpickr-weekdays').innerText(), /Пн/);
  await field.evaluate((el) => {
    el._flatpickr.jumpToDate(new Date(2025, 2, 1));
  });
  await calendar.locator('.flatpickr-day:not(.prevMonthDay):not(.nextMonthDay)', { hasText: /^5$/ }).click();
  await page.keyboard.press('Escape');
  assert.match(await field.inputValue(), /^05\.03\.2025 \d{2}:\d{2}$/);
  await page.close();
});

test('required fields and an empty required table stop the submission with the messages', async () => {
  const { page, seen } = await openForm('admin', ORDER, (html) =>
    html.replace('data-table-name="Строки" data-required="0"', 'data-table-name="Строки" data-required="1"'));
  await page.locator('#btn_SAVE').click();
  await page.locator('#vornErrorModal.show').waitFor();
  assert.equal(await page.locator('#vornErrorModalLabel').innerText(), 'Не все поля заполнены');
  assert.equal(await page.locator('#vornErrorModalMessage').innerText(),
    'Пожалуйста, заполните все обязательные поля, отмеченные звездочкой (*).');
  assert.equal(await page.locator('#field_Покупатель').evaluate((el) => el.classList.contains('is-invalid')), true);
  await page.locator('#vornErrorModal .btn-close').click();
  await page.locator('#vornErrorModal').waitFor({ state: 'hidden' });

  await page.fill('#field_Покупатель', 'ООО Ромашка');
  await page.locator('#btn_SAVE').click();
  await page.locator('#vornErrorModal.show').waitFor();
  assert.equal(await page.locator('#vornErrorModalLabel').innerText(), 'Ошибка');
  assert.equal(await page.locator('#vornErrorModalMessage').innerText(),
    'Табличная часть "Строки" должна содержать хотя бы одну строку');
  assert.equal(await page.locator('#field_Покупатель').evaluate((el) => el.classList.contains('is-invalid')), false);
  assert.deepEqual(seen.posts, [], 'nothing was sent');
  assert.ok(seen.console.includes('warning: [Validation] Table: Строки, Required: 1'));
  assert.ok(seen.console.includes('log: [Validation Failed] Table Строки is empty but required.'));
  await page.close();
});

test('saving sends the form as JSON without empty rows, and posting records the document', async () => {
  const { page, seen } = await openForm('admin', ORDER);
  await page.fill('#field_Покупатель', 'ООО Ромашка');
  const table = page.locator('.table-part-container[data-table-name="Строки"]');
  await table.locator('.btn-add-row').click();
  await table.locator('.btn-add-row').click();
  const rows = table.locator('.table-body tr');
  await rows.nth(0).locator('[data-column="Количество"]').fill('3');
  // The second row keeps nothing but empty cells (its date cleared without an edit event,
  // which would make the form script write a line sum of 0.00).
  await rows.nth(1).locator('[data-column="Срок"]').evaluate((el) => { el.value = ''; });
  await Promise.all([page.waitForURL(BASE + '/list/' + encodeURIComponent('Заказ')), page.locator('#btn_SAVE').click()]);

  assert.equal(seen.posts.length, 1);
  const body = seen.posts[0].body;
  assert.equal(new URL(seen.posts[0].url).pathname, ORDER);
  assert.equal(body.Покупатель, 'ООО Ромашка');
  assert.equal(body._action, 'SAVE');
  assert.equal('_isPost' in body, false);
  assert.equal(body.Строки.length, 1, 'the row of empty cells is left out: ' + JSON.stringify(body.Строки));
  assert.equal(body.Строки[0].Количество, '3.00', 'formatted by the form script on leaving the cell');
  assert.match(body.Строки[0].Срок, /^\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}$/);
  assert.equal(body.Строки[0].Картинка, '');

  // The saved document opens again and is posted from its form.
  await page.goto(BASE + ORDER + '/1');
  assert.equal(await page.locator('#field_Покупатель').inputValue(), 'ООО Ромашка');
  assert.equal(await page.locator('.table-body tr').count(), 1);
  await Promise.all([page.waitForURL(BASE + '/list/' + encodeURIComponent('Заказ')), page.locator('#btn_POST').click()]);
  const posted = seen.posts[1].body;
  assert.equal(posted.id, '1');
  assert.equal(posted._isPost, true);
  assert.equal(posted._action, 'POST');
  await page.goto(BASE + ORDER + '/1');
  assert.equal((await page.locator('.badge-status').textContent()).trim(), 'Проведен');
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a refusal of the server is shown in the error dialog, and the action stays recorded', async () => {
  const { page, seen } = await openForm('clerk', ORDER);
  await page.fill('#field_Покупатель', 'ИП Петров');
  // The clerk may not post: the document is saved, then the dialog shows the refusal.
  assert.equal(await page.locator('#btn_POST').count(), 0, 'the post button is hidden from the clerk');
  await page.evaluate(() => window.executeAction('btn_POST', 'POST'));
  await page.locator('#vornErrorModal.show').waitFor();
  assert.equal(await page.locator('#vornErrorModalLabel').innerText(), 'Ошибка');
  assert.equal(await page.locator('#vornErrorModalMessage').innerText(), 'Доступ запрещен: нет прав на проведение');
  assert.equal(new URL(page.url()).pathname, ORDER, 'the page stays');
  await page.locator('#vornErrorModal .btn-close').click();
  await page.locator('#vornErrorModal').waitFor({ state: 'hidden' });

  // Submitting again without a button keeps the recorded action.
  await page.evaluate(() => document.getElementById('dynamic-form').requestSubmit());
  await page.locator('#vornErrorModal.show').waitFor();
  assert.equal(seen.posts.length, 2);
  assert.equal(seen.posts[1].body._action, 'POST');
  assert.equal(seen.posts[1].body._isPost, true);
  await page.close();
});

test('messages are shown as text with their line breaks', async () => {
  const { page } = await openForm('admin', ORDER);
  await page.evaluate(() => window.showError('Строка 1<br>Строка <b>2</b>\nСтрока 3'));
  await page.locator('#vornErrorModal.show').waitFor();
  assert.equal(await page.locator('#vornErrorModalMessage b').count(), 0);
  assert.equal(await page.locator('#vornErrorModalMessage br').count(), 2);
  assert.equal(await page.locator('#vornErrorModalMessage').innerText(), 'Строка 1\nСтрока <b>2</b>\nСтрока 3');
  await page.close();
});

test('a user who may not save the record cannot upload files into it', async () => {
  const { page } = await openForm('clerk', '/form/' + encodeURIComponent('Товары') + '/4');
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.accept(); });
  const answer = page.waitForResponse((response) => response.url().endsWith('/api/v1/upload'));
  await page.locator('.file-upload-input[data-target="field_Фото"]').setInputFiles([
    { name: 'photo.png', mimeType: 'image/png', buffer: PNG },
  ]);
  const refused = await answer;
  assert.equal(refused.status(), 403);
  assert.deepEqual(await refused.json(), { error: 'Доступ запрещен: нет прав на изменение' });
  await page.waitForFunction(() => document.querySelectorAll('#preview_field_Фото .upload-notice').length === 0);
  assert.deepEqual(dialogs, ['Некоторые файлы не были загружены из-за ошибок сервера.']);
  assert.equal(await page.locator('#field_Фото').inputValue(), '[]');
  await page.close();
});

test('uploaded files show as previews, are kept as a JSON list and can be detached', async () => {
  const { page, seen } = await openForm('admin', '/form/' + encodeURIComponent('Товары') + '/4');
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.accept(); });
  const hidden = page.locator('#field_Фото');
  assert.equal(await hidden.inputValue(), '');
  await page.locator('.file-upload-input[data-target="field_Фото"]').setInputFiles([
    { name: 'photo.PNG', mimeType: 'image/png', buffer: PNG },
    { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('заметки') },
  ]);
  const preview = page.locator('#preview_field_Фото');
  await page.waitForFunction(() => document.getElementById('field_Фото').value.startsWith('["'));
  const urls = JSON.parse(await hidden.inputValue());
  assert.equal(urls.length, 2);
  assert.match(urls[0], /^\/uploads\/\d+\.png$/);
  assert.match(urls[1], /^\/uploads\/\d+\.txt$/);
  const img = preview.locator('img');
  await page.waitForFunction(() => {
    const shown = document.querySelector('#preview_field_Фото img');
    return shown && shown.complete && shown.naturalWidth === 2;
  });
  assert.equal(await img.getAttribute('src'), urls[0]);
  assert.equal(await preview.locator('a').first().getAttribute('target'), '_blank');
  const tile = preview.locator('a').nth(1);
  assert.equal(await tile.getAttribute('title'), urls[1].split('/').pop());
  assert.equal(await preview.locator('.file-remove-btn').count(), 2);
  assert.equal(await page.locator('.file-upload-input[data-target="field_Фото"]').inputValue(), '', 'the chooser is cleared');

  await preview.locator('.file-remove-btn').first().click();
  assert.deepEqual(dialogs, ['Открепить этот файл?']);
  assert.deepEqual(JSON.parse(await hidden.inputValue()), [urls[1]]);
  assert.equal(await preview.locator('img').count(), 0);

  // A refused file leaves the list as it was and says so.
  await page.locator('.file-upload-input[data-target="field_Фото"]').setInputFiles([
    { name: 'run.js', mimeType: 'text/javascript', buffer: Buffer.from('alert(1)') },
  ]);
  await page.waitForFunction(() => document.querySelectorAll('#preview_field_Фото .upload-notice').length === 0);
  await page.waitForFunction(() => document.querySelectorAll('#preview_field_Фото .file-remove-btn').length === 1);
  assert.deepEqual(dialogs, ['Открепить этот файл?', 'Некоторые файлы не были загружены из-за ошибок сервера.']);
  assert.deepEqual(JSON.parse(await hidden.inputValue()), [urls[1]]);
  assert.ok(seen.console.some((line) => line.startsWith('error: Upload error:')));

  await Promise.all([page.waitForURL(/\/list\//), page.locator('#btn_SAVE').click()]);
  assert.equal(seen.posts.at(-1).body.Фото, JSON.stringify([urls[1]]));
  await page.close();
});

test('a stored single address is shown as one preview and kept as a one-element list', async () => {
  const { page } = await openForm('admin', '/desktop');
  const goods = '/form/' + encodeURIComponent('Товары') + '/3';
  const saved = await page.request.post(BASE + goods, {
    data: { id: '3', Наименование: 'Хлеб', ЦенаПродажи: '60', Фото: '/uploads/old.png' },
  });
  assert.deepEqual(await saved.json(), { success: true });
  await page.goto(BASE + goods);
  await page.waitForFunction(() => document.readyState === 'complete');
  assert.equal(await page.locator('#field_Фото').inputValue(), '["/uploads/old.png"]');
  assert.equal(await page.locator('#preview_field_Фото img').getAttribute('src'), '/uploads/old.png');
  assert.equal(await page.locator('#preview_field_Фото .file-remove-btn').count(), 1);
  await page.close();
});
