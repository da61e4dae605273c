// The Windows program vorn.exe under Wine on a virtual X display (scripts/test-windows sets
// up WINEPREFIX, DISPLAY and VORN_EXE): first start in an empty folder whose path holds
// Cyrillic letters and blanks, a document posted through HTTP, its report and print form, a
// backup, a configuration checked by a Cyrillic file name, a restart, the status window
// checked by the pixels of a screenshot, and the two ways of ending the program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { BASE, acquireLock, releaseLock } from '../browser/vorn.mjs';

const WINE = process.env.WINE || '/usr/lib/wine/wine64';
const EXE = process.env.VORN_EXE;
const ARTIFACTS = process.env.VORN_ARTIFACTS || os.tmpdir();
const TITLE = 'VORN Платформа - окно состояния';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function status(url) {
  try {
    const response = await fetch(url, { redirect: 'manual', signal: AbortSignal.timeout(3000) });
    await response.arrayBuffer();
    return response.status;
  } catch {
    return 0;
  }
}

// Every vorn.exe started, so that none outlives a failed test and holds port 8080.
const started = [];

// vorn.exe started in `dir` once every earlier one has ended; resolves once it serves the
// login page.
async function startVorn(dir) {
  for (const earlier of started) await kill(earlier);
  if ((await status(BASE + '/login')) !== 0) throw new Error('port 8080 is served by another program');
  const startedAt = Date.now();
  const child = spawn(WINE, [EXE], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  const output = [];
  child.stdout.on('data', (chunk) => output.push(chunk));
  child.stderr.on('data', (chunk) => output.push(chunk));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const text = () => Buffer.concat(output).toString('utf8');
  const vorn = { child, exited, text, startup: 0 };
  started.push(vorn);
  while (child.exitCode === null) {
    if ((await status(BASE + '/login')) === 200) break;
    if (Date.now() - startedAt > 120000) {
      child.kill('SIGKILL');
      throw new Error('vorn.exe did not serve port 8080:\n' + text());
    }
    await sleep(200);
  }
  if (child.exitCode !== null) throw new Error('vorn.exe ended at start:\n' + text());
  vorn.startup = Date.now() - startedAt;
  return vorn;
}

async function kill(vorn) {
  if (vorn.child.exitCode === null && vorn.child.signalCode === null) vorn.child.kill('SIGKILL');
  await vorn.exited;
}

async function signIn(login, password) {
  const response = await fetch(BASE + '/login', {
    method: 'POST',
    redirect: 'manual',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ login, password }).toString(),
  });
  await response.arrayBuffer();
  const cookie = (response.headers.get('set-cookie') || '').match(/vorn_session=[^;]+/);
  assert.ok(cookie, 'no session cookie after signing in');
  return cookie[0];
}

async function postForm(cookie, object, record) {
  const response = await fetch(BASE + '/form/' + encodeURIComponent(object), {
    method: 'POST',
    headers: { Cookie: cookie, 'Content-Type': 'application/json' },
    body: JSON.stringify({ id: '', ...record }),
  });
  return response.json();
}

async function page(cookie, route) {
  const response = await fetch(BASE + route, { headers: { Cookie: cookie }, redirect: 'manual' });
  return { status: response.status, type: response.headers.get('content-type'), body: await response.text() };
}

const RECEIPT = {
  _isPost: true,
  Дата: '10.03.2025 10:00',
  Организация: 'ООО Ромашка',
  Склад: 'Основной склад',
  Контрагент: 'ООО Поставщик',
  Товары: [{ Товар: 'Стол', Количество: '10', Цена: '1000', Сумма: '10000' }],
  Услуги: [],
};

function expectStock(html) {
  for (const cell of ['<td>Основной склад</td>', '<td>Стол</td>', '<td>10</td>', '<td>10000.00</td>'])
    assert.ok(html.includes(cell), 'stock report lacks ' + cell);
}

// A folder whose path holds Cyrillic letters and blanks.
function emptyFolder() {
  const parent = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-wine-'));
  const dir = path.join(parent, 'Рабочая папка ВОРН');
  fs.mkdirSync(dir);
  return { parent, dir };
}

// ---- the screen, read with xwd (X Window Dump, 24 or 32 bits per pixel) ----------------

function screenshot() {
  const dump = execFileSync('xwd', ['-root', '-silent'], { maxBuffer: 64 << 20 });
  const header = (i) => dump.readUInt32BE(i * 4);
  const headerSize = header(0), width = header(4), height = header(5);
  const bitsPerPixel = header(11), bytesPerLine = header(12), byteOrder = header(7), colours = header(19);
  assert.ok(bitsPerPixel === 24 || bitsPerPixel === 32, 'xwd bits per pixel: ' + bitsPerPixel);
  const bytesPerPixel = bitsPerPixel / 8;
  const start = headerSize + colours * 12;
  const pixel = (x, y) => {
    const at = start + y * bytesPerLine + x * bytesPerPixel;
    const value = byteOrder === 0 ? dump.readUIntLE(at, bytesPerPixel) : dump.readUIntBE(at, bytesPerPixel);
    return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
  };
  return { width, height, pixel };
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function pngChunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4), crc = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// Keeps the part x, y, width × height of a screenshot as a PNG file.
function savePng(shot, file, x, y, width, height) {
  const rows = [];
  for (let row = 0; row < height; row++) {
    const line = Buffer.alloc(1 + width * 3);
    for (let col = 0; col < width; col++) Buffer.from(shot.pixel(x + col, y + row)).copy(line, 1 + col * 3);
    rows.push(line);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  fs.writeFileSync(file, Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), pngChunk('IHDR', ihdr),
    pngChunk('IDAT', zlib.deflateSync(Buffer.concat(rows))), pngChunk('IEND', Buffer.alloc(0)),
  ]));
}

function xdotool(...args) {
  return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
}

async function findWindow() {
  const deadline = Date.now() + 60000;
  for (;;) {
    try {
      const id = xdotool('search', '--name', TITLE).split('\n')[0];
      if (id) return id;
    } catch { /* not shown yet */ }
    if (Date.now() > deadline) throw new Error('the status window did not appear');
    await sleep(250);
  }
}

function geometry(id) {
  const values = Object.fromEntries(
    xdotool('getwindowgeometry', '--shell', id).split('\n').map((line) => line.split('=')));
  return { x: Number(values.X), y: Number(values.Y), width: Number(values.WIDTH), height: Number(values.HEIGHT) };
}

const close = (a, b, tolerance) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
const WHITE = [255, 255, 255];

// The status window on the screen: its frame, where its client area begins inside it
// (below the caption and border Wine draws), a reader of client pixels and a clicker. The
// client area is found by the status dot, filled at client 415, 18 to 425, 28 in red 80,
// green 200: the rightmost such pixels of the window's top band (the status text of that
// colour ends left of the dot).
async function statusWindow() {
  const frame = geometry(await findWindow());
  await sleep(500);
  const shot = screenshot();
  const at = (x, y) => shot.pixel(frame.x + x, frame.y + y);
  const dot = [];
  for (let y = 0; y < 80; y++)
    for (let x = 0; x < frame.width; x++) {
      const [r, g] = at(x, y);
      if (r === 80 && g === 200) dot.push([x, y]);
    }
  assert.ok(dot.length > 0, 'the status dot is drawn');
  const right = Math.max(...dot.map(([x]) => x));
  const bottom = Math.max(...dot.filter(([x]) => x > right - 10).map(([, y]) => y));
  const left = right - 424, top = bottom - 27;
  return {
    frame, top, left,
    client: (picture, x, y) => picture.pixel(frame.x + left + x, frame.y + top + y),
    click: (x, y) => {
      xdotool('mousemove', String(frame.x + left + x), String(frame.y + top + y));
      xdotool('click', '1');
    },
  };
}

// ---- the tests --------------------------------------------------------------------------

test('vorn.exe under Wine', { timeout: 900000 }, async (t) => {
  assert.ok(EXE && fs.existsSync(EXE), 'VORN_EXE must name the built vorn.exe');
  await acquireLock();
  const { parent, dir } = emptyFolder();
  let vorn = null;
  try {
    await t.test('first start in an empty folder with a Cyrillic path serves the default configuration', async () => {
      vorn = await startVorn(dir);
      console.log(`# vorn.exe served port 8080 ${vorn.startup} ms after it was started under Wine`);
      assert.ok(fs.existsSync(path.join(dir, 'dsl_scripts', 'main.vorn')), 'default configuration written');
      assert.ok(fs.existsSync(path.join(dir, 'data', 'vorn.db')), 'database created');
      const log = vorn.text();
      for (const line of ['[Init] Создание папки данных...', '[Init] База данных не обнаружена.',
        'Создание main.vorn из вшитого шаблона', '  - ПриходнаяНакладная (DOCUMENT) [OK]',
        'Сервер запущен на http://localhost:8080'])
        assert.ok(log.includes(line), 'the console log lacks ' + line + ':\n' + log);
    });

    let receiptId = '';
    await t.test('a posted document, its stock report and its print form over HTTP', async () => {
      const cookie = await signIn('admin', 'Vorn-Admin-2025');
      for (const [object, name] of [['Организации', 'ООО Ромашка'], ['Склады', 'Основной склад'],
        ['Контрагенты', 'ООО Поставщик'], ['Товары', 'Стол']])
        assert.deepEqual(await postForm(cookie, object, { Наименование: name }), { success: true }, object);
      const saved = await postForm(cookie, 'ПриходнаяНакладная', RECEIPT);
      assert.equal(saved.success, true, JSON.stringify(saved));
      const list = await page(cookie, '/list/' + encodeURIComponent('ПриходнаяНакладная'));
      receiptId = (decodeURIComponent(list.body).match(/\/form\/ПриходнаяНакладная\/(\d+)/) || [])[1];
      assert.ok(receiptId, 'the list shows the receipt');
      const stock = await page(cookie, '/report/' + encodeURIComponent('СкладскиеОстатки'));
      assert.equal(stock.status, 200);
      expectStock(stock.body);
      const printed = await page(cookie, '/print/' + encodeURIComponent('ПриходнаяНакладная') + '/' + receiptId);
      assert.equal(printed.status, 200, printed.body);
      assert.equal(printed.type, 'text/html; charset=utf-8');
      for (const text of ['ООО Ромашка', 'Стол', '10000.00', 'Десять тысяч рублей 00 коп.'])
        assert.ok(printed.body.includes(text), 'print form lacks ' + text);
      assert.ok(!printed.body.includes('{{'), 'print form keeps a directive');
    });

    await t.test('a backup made by the administrator lands beside the database and downloads', async () => {
      // The database's own path, which SQLite gives back in full, holds the Cyrillic folder.
      const cookie = await signIn('admin', 'Vorn-Admin-2025');
      const made = await fetch(BASE + '/backups', { method: 'POST', headers: { Cookie: cookie } });
      const answer = await made.text();
      assert.equal(made.status, 200, answer);
      const name = (answer.match(/Резервная копия создана: ([^<\s]+)/) || [])[1];
      assert.ok(name, 'no backup was reported:\n' + answer);
      assert.ok(fs.existsSync(path.join(dir, 'data', 'backups', name)), 'the backup file is in data/backups');
      const download = await fetch(BASE + '/backups/' + name, { headers: { Cookie: cookie } });
      assert.equal(download.status, 200);
      const bytes = Buffer.from(await download.arrayBuffer());
      assert.equal(bytes.subarray(0, 16).toString('latin1'), 'SQLite format 3\0');
    });

    await t.test('a configuration file with a Cyrillic name and a blank is checked by its name', async () => {
      const file = 'проверка конфигурации.vorn';
      fs.copyFileSync(path.join(dir, 'dsl_scripts', 'main.vorn'), path.join(dir, file));
      const checked = spawnSync(WINE, [EXE, file], { cwd: dir, encoding: 'utf8', timeout: 120000 });
      assert.equal(checked.status, 0, checked.stdout + checked.stderr);
      assert.ok(checked.stdout.includes(`Проверка файла ${file}:`), checked.stdout);
      assert.ok(checked.stdout.includes('Ошибок: 0,'), checked.stdout);
    });

    await t.test('the status window, by the pixels of a screenshot', async () => {
      const window = await statusWindow();
      await sleep(1500);
      const first = screenshot();
      await sleep(1000);
      const second = screenshot();
      const { frame } = window;
      const picture = path.join(ARTIFACTS, 'vorn-status-window.png');
      savePng(first, picture, frame.x, frame.y, frame.width, frame.height);
      t.diagnostic(`status window ${frame.width}×${frame.height} at ${frame.x},${frame.y}, client area from ` +
        `${window.left},${window.top}; screenshot kept as ${picture}`);
      // Wine draws the frame itself (the X11 driver's "Managed" is off), so the X window is
      // the whole window: 450 × 500, centred on the 1280 × 1024 screen.
      assert.deepEqual([frame.width, frame.height], [450, 500], 'window size');
      assert.deepEqual([frame.x, frame.y], [(1280 - 450) >> 1, (1024 - 500) >> 1], 'window position');
      for (const [x, y] of [[5, 60], [420, 60], [20, 200], [30, 440], [400, 440]])
        assert.deepEqual(window.client(first, x, y), [255, 255, 255], `background at ${x},${y}`);
      let gold = 0;
      for (let y = 230; y < 255; y++)
        for (let x = 100; x < 350; x++) if (close(window.client(first, x, y), [212, 175, 55], 12)) gold++;
      assert.ok(gold > 30, `gold uptime digits: ${gold} pixels`);
      const dot1 = window.client(first, 420, 23), dot2 = window.client(second, 420, 23);
      assert.deepEqual(dot1.slice(0, 2), [80, 200], 'the status dot: ' + dot1);
      assert.notEqual(dot1[2], dot2[2], 'the status dot pulses');
      t.diagnostic(`status dot blue ${dot1[2]} then ${dot2[2]}; ${gold} gold pixels in the uptime`);
    });

    await t.test('"ЗАВЕРШИТЬ РАБОТУ" ends the program with status 0', async () => {
      const window = await statusWindow();
      window.click(225, 402);  // the middle of the end button
      const result = await Promise.race([vorn.exited, sleep(30000).then(() => null)]);
      assert.ok(result, 'vorn.exe still runs after the end button');
      assert.deepEqual(result, { code: 0, signal: null });
    });

    await t.test('after a restart the posted document and its movements are still there', async () => {
      vorn = await startVorn(dir);
      assert.ok(!vorn.text().includes('Создание main.vorn'), 'the configuration is not written again');
      const cookie = await signIn('admin', 'Vorn-Admin-2025');
      const form = await page(cookie, '/form/' + encodeURIComponent('ПриходнаяНакладная') + '/' + receiptId);
      assert.equal(form.status, 200);
      assert.ok(form.body.includes('Стол'), 'the receipt keeps its goods');
      expectStock((await page(cookie, '/report/' + encodeURIComponent('СкладскиеОстатки'))).body);
    });

    await t.test('closing the status window ends the program with status 0', async () => {
      const window = await statusWindow();
      // The close box at the right end of the caption Wine draws.
      xdotool('mousemove', String(window.frame.x + window.frame.width - window.left - 9),
        String(window.frame.y + (window.top >> 1) + 1));
      xdotool('click', '1');
      const result = await Promise.race([vorn.exited, sleep(30000).then(() => null)]);
      assert.ok(result, 'vorn.exe still runs after its window was closed');
      assert.deepEqual(result, { code: 0, signal: null });
    });
  } finally {
    for (const each of started) await kill(each);
    releaseLock();
    fs.rmSync(parent, { recursive: true, force: true });
  }
});
