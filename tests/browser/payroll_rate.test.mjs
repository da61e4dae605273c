// The sample payroll computes the income tax of a row in the browser at the rate of the
// setting СтавкаНДФЛ: changed in the configuration, the form computes with the new rate.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { BASE, startSignedIn } from './vorn.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const DEFAULT_CONFIG = fs.readFileSync(path.join(ROOT, 'assets/default_config/main.vorn'), 'utf8');
const RATE_LINE = 'ПОЛЕ СтавкаНДФЛ ЧИСЛО ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 13';

test('a payroll row takes its income tax at the configured rate', async () => {
  assert.ok(DEFAULT_CONFIG.includes(RATE_LINE), 'the sample configuration declares the rate 13');
  const config = DEFAULT_CONFIG.replace(RATE_LINE, 'ПОЛЕ СтавкаНДФЛ ЧИСЛО ЗНАЧЕНИЕ_ПО_УМОЛЧАНИЮ 15');
  const { page, seen, stop } = await startSignedIn(config, 'admin', 'Vorn-Admin-2025');
  try {
    await page.goto(BASE + '/form/' + encodeURIComponent('НачислениеЗарплаты'));
    const table = page.locator('.table-part-container[data-table-name="СотрудникиНачисления"]');
    await table.locator('.btn-add-row').click();
    const row = table.locator('.table-body tr').first();
    await row.locator('[data-column="Оклад"]').fill('1000');
    await row.locator('[data-column="Премия"]').fill('200');
    const cell = (name) => row.locator(`[data-column="${name}"]`).inputValue();
    await page.waitForFunction(
      () => Number(document.querySelector('.table-body tr [data-column="КВыплате"]').value) > 0);
    assert.equal(Number(await cell('Итого')), 1200);
    assert.equal(Number(await cell('НДФЛ')), 180);
    assert.equal(Number(await cell('КВыплате')), 1020);
    assert.deepEqual(seen.errors, []);
  } finally {
    await stop();
  }
});
