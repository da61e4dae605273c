// Helpers of the browser tests: the real VORN binary started in a temporary working
// directory with a fixture configuration, and headless Chromium driven by playwright-core.
//
// The server always listens on port 8080, so one server runs at a time on this machine:
// a lock directory serialises the test files (and their servers) among themselves, and a
// server that cannot bind the port because something else holds it is started again.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const BASE = 'http://127.0.0.1:8080';
const LOCK = path.join(os.tmpdir(), 'vorn-browser-tests-8080.lock');
const START_TIMEOUT_MS = 60000;

export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export function binaryPath() {
  if (process.env.VORN_BINARY) return process.env.VORN_BINARY;
  return path.join(ROOT, process.env.BUILD_DIR || 'build', 'src', 'vorn');
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function processAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

export async function acquireLock() {
  const deadline = Date.now() + START_TIMEOUT_MS * 3;
  for (;;) {
    try {
      fs.mkdirSync(LOCK);
      fs.writeFileSync(path.join(LOCK, 'pid'), String(process.pid));
      return;
    } catch (err) {
      if (err.code !== 'EEXIST') throw err;
      let owner = 0;
      try { owner = Number(fs.readFileSync(path.join(LOCK, 'pid'), 'utf8')); } catch { /* being written */ }
      if (owner && !processAlive(owner)) fs.rmSync(LOCK, { recursive: true, force: true });
      if (Date.now() > deadline) throw new Error('port 8080 lock not released: ' + LOCK);
      await sleep(200);
    }
  }
}

export function releaseLock() {
  fs.rmSync(LOCK, { recursive: true, force: true });
}

export async function answers(url) {
  try {
    const response = await fetch(url, { redirect: 'manual', signal: AbortSignal.timeout(2000) });
    await response.arrayBuffer();
    return response.status;
  } catch {
    return 0;
  }
}

// Starts one server process; resolves when it serves "/login", or returns null when it
// exited (the port was taken).
async function startOnce(dir, output) {
  const child = spawn(binaryPath(), [], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  let exited = false;
  child.on('exit', () => { exited = true; });
  child.stdout.on('data', (chunk) => output.push(chunk.toString()));
  child.stderr.on('data', (chunk) => output.push(chunk.toString()));
  const deadline = Date.now() + 30000;
  while (!exited && Date.now() < deadline) {
    if ((await answers(BASE + '/login')) === 200) {
      await sleep(300); // a server that could not bind the port has ended by now
      if (!exited) return child;
    }
    await sleep(100);
  }
  if (!exited) child.kill('SIGKILL');
  return null;
}

// Starts the binary in a fresh temporary directory holding `config` as its configuration
// file; `prepare`, when given, is called with the directory first (to lay down a database).
// Returns { dir, output, stop }.
export async function startServer(config, prepare) {
  await acquireLock();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-browser-'));
  fs.mkdirSync(path.join(dir, 'dsl_scripts'));
  fs.writeFileSync(path.join(dir, 'dsl_scripts', 'main.vorn'), config);
  if (prepare) {
    try {
      prepare(dir);
    } catch (err) {
      releaseLock();
      throw err;
    }
  }
  const output = [];
  const deadline = Date.now() + START_TIMEOUT_MS;
  let child = null;
  try {
    while (!child) {
      child = await startOnce(dir, output);
      if (!child) {
        if (Date.now() > deadline) throw new Error('the server did not start:\n' + output.join(''));
        await sleep(500);
      }
    }
  } catch (err) {
    releaseLock();
    throw err;
  }
  const stop = async () => {
    if (child.exitCode === null) {
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await Promise.race([ended, sleep(5000)]);
      if (child.exitCode === null) child.kill('SIGKILL');
    }
    releaseLock();
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return { dir, output, stop };
}

export function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS });
}

// Signs in through the login page; the page then shows the desktop.
export async function signIn(page, login, password) {
  await page.goto(BASE + '/login');
  await page.fill('input[name="login"]', login);
  await page.fill('input[name="password"]', password);
  await Promise.all([page.waitForURL('**/desktop'), page.click('button[type="submit"]')]);
}

// Collects what the page writes to its console and every JSON body it posts.
export function watchPage(page) {
  const seen = { console: [], errors: [], posts: [], dialogs: [] };
  page.on('console', (message) => seen.console.push(message.type() + ': ' + message.text()));
  page.on('pageerror', (error) => seen.errors.push(error.message));
  page.on('request', (request) => {
    if (request.method() === 'POST' && (request.headers()['content-type'] || '').startsWith('application/json')) {
      seen.posts.push({ url: request.url(), body: JSON.parse(request.postData() || 'null') });
    }
  });
  return seen;
}

// A server with `config`, a browser and one page signed in as `login`. Returns
// { server, browser, page, seen, stop }.
export async function startSignedIn(config, login, password, pageOptions = {}) {
  const server = await startServer(config);
  let browser;
  try {
    browser = await launchBrowser();
    const page = await browser.newPage(pageOptions);
    const seen = watchPage(page);
    await signIn(page, login, password);
    const stop = async () => {
      await browser.close();
      await server.stop();
    };
    return { server, browser, page, seen, stop };
  } catch (err) {
    if (browser) await browser.close();
    await server.stop();
    throw err;
  }
}

// Saves each record as a new record of `object` through the form page, as the user signed in
// on `page`, and fails the test when one is refused.
export async function saveRecords(page, object, records) {
  for (const record of records) {
    const answer = await page.request.post(BASE + '/form/' + encodeURIComponent(object), {
      data: { id: '', ...record },
    });
    assert.deepEqual(await answer.json(), { success: true }, `saving ${JSON.stringify(record)}`);
  }
}
