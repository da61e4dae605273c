// Signing in through the login page in headless Chromium and landing on the desktop, with
// the real server started in a fresh working directory (it writes the default
// configuration there). A screenshot of the desktop is kept under
// <build>/test-artifacts/browser/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, createWriteStream } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { acquireLock, releaseLock } from './vorn.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = path.resolve(root, process.env.BUILD_DIR || 'build');
const binary = process.env.VORN_BINARY || path.join(buildDir, 'src', 'vorn');
const artifacts = path.join(buildDir, 'test-artifacts', 'browser');
const base = 'http://localhost:8080';

let workdir;
let server;
let serverExit = null;
let locked = false;  // the shared lock of port 8080 is ours
let browser;

async function waitForServer(deadlineMs) {
  const until = Date.now() + deadlineMs;
  while (Date.now() < until) {
    if (serverExit !== null) throw new Error(`the server ended with status ${serverExit} (is port 8080 taken?)`);
    try {
      const answer = await fetch(`${base}/login`, { redirect: 'manual' });
      if (answer.status === 200) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('the server did not answer on port 8080');
}

// Other checkouts on the same machine may be running a server on 8080 for a while.
async function waitForFreePort(deadlineMs) {
  const until = Date.now() + deadlineMs;
  while (Date.now() < until) {
    try {
      await fetch(`${base}/login`, { redirect: 'manual' });
    } catch {
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  throw new Error('port 8080 is taken by another server');
}

// The password the default configuration gives `login`.
function configuredPassword(login) {
  const text = readFileSync(path.join(workdir, 'dsl_scripts', 'main.vorn'), 'utf8');
  const block = text.split(/ПОЛЬЗОВАТЕЛЬ\s+/).find((part) => part.startsWith(`${login}\r`) || part.startsWith(`${login}\n`));
  assert.ok(block, `user ${login} in the default configuration`);
  const match = block.match(/ПАРОЛЬ\s+'([^']*)'/);
  assert.ok(match, `password of ${login}`);
  return match[1];
}

before(async () => {
  workdir = mkdtempSync(path.join(tmpdir(), 'vorn-browser-'));
  mkdirSync(artifacts, { recursive: true });
  await acquireLock();
  locked = true;
  await waitForFreePort(60000);
  const log = createWriteStream(path.join(artifacts, 'server.log'));
  server = spawn(binary, [], { cwd: workdir, stdio: ['ignore', 'pipe', 'pipe'] });
  server.stdout.pipe(log, { end: false });
  server.stderr.pipe(log, { end: false });
  server.on('exit', (code) => { serverExit = code ?? -1; });
  await waitForServer(20000);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(serverExit, null, 'our server is the one answering on port 8080');
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server && serverExit === null) {
    const ended = new Promise((resolve) => server.once('exit', resolve));
    server.kill('SIGTERM');
    await ended;
  }
  if (workdir) rmSync(workdir, { recursive: true, force: true });
  if (locked) releaseLock();
});

test('a wrong password keeps the user on the login page with the error', async () => {
  const page = await browser.newPage();
  await page.goto(`${base}/login`);
  await page.fill('#login', 'admin');
  await page.fill('#password', 'не-тот-пароль');
  await Promise.all([page.waitForLoadState('load'), page.click('button[type=submit]')]);
  assert.equal(new URL(page.url()).pathname, '/login');
  assert.match(await page.locator('.alert-danger').innerText(), /Неверный логин или пароль/);
  assert.equal((await page.context().cookies()).filter((c) => c.name === 'vorn_session').length, 0);
  await page.screenshot({ path: path.join(artifacts, 'login-error.png') });
  await page.close();
});

test('signing in leads to the desktop drawn from the menu', async () => {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));

  await page.goto(`${base}/desktop`);
  assert.equal(new URL(page.url()).pathname, '/login', 'without a session the desktop sends to the login page');
  assert.equal(await page.title(), 'Вход в систему - VORN');
  assert.ok(await page.locator('#login').evaluate((el) => el === document.activeElement), 'the login field has focus');

  await page.fill('#login', 'admin');
  await page.fill('#password', configuredPassword('admin'));
  await Promise.all([page.waitForURL(`${base}/desktop`), page.click('button[type=submit]')]);

  assert.match(await page.title(), /^Главная - /);
  const cookie = (await page.context().cookies()).find((c) => c.name === 'vorn_session');
  assert.ok(cookie && /^[0-9a-f]{32}$/.test(cookie.value) && cookie.httpOnly, 'an HttpOnly session cookie');

  await page.locator('.dashboard-card').first().waitFor();
  const sections = await page.locator('.dashboard-card-header').allInnerTexts();
  assert.ok(sections.includes('Склад'), `sections: ${sections}`);
  assert.ok(!sections.includes('Рабочее место'), 'the workplace section is left off the desktop');
  assert.ok(await page.locator('.dashboard-create[href^="/form/"]').count() > 0, 'create buttons for the stock section');
  assert.match(await page.locator('.sidebar-user-name').innerText(), /\S/);
  assert.equal(await page.locator('.nav-link-item.active').count() > 0, true, 'the desktop link is marked');

  const timer = page.locator('#uptime-timer');
  const start = Number(await timer.getAttribute('data-start-seconds'));
  await page.waitForFunction(
    (s) => {
      const [h, m, sec] = document.getElementById('uptime-timer').textContent.split(':').map(Number);
      return h * 3600 + m * 60 + sec > s;
    },
    start,
    { timeout: 5000 },
  );

  await page.screenshot({ path: path.join(artifacts, 'desktop.png'), fullPage: true });
  assert.deepEqual(errors, []);

  await Promise.all([page.waitForURL(`${base}/login`), page.click('.sidebar-exit')]);
  await page.goto(`${base}/desktop`);
  assert.equal(new URL(page.url()).pathname, '/login', 'after signing out the session is gone');
  await page.close();
});
