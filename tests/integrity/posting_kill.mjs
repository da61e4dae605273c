#!/usr/bin/env node
// Posting under kills and races, against the real binary.
//
//   node tests/integrity/posting_kill.mjs --rounds 4 --clients 6      kill test
//   node tests/integrity/posting_kill.mjs --race --seconds 5          race on one document
//
// Kill test: concurrent clients create, post, re-post, save (unposting) and unpost receipts
// and sales and delete sales through the form page while the server is killed with SIGKILL
// at a random moment; after each kill the database is checked with invariants.sql (a posted
// document has exactly the movements of its rows, unposted and deleted ones none, no
// negative stock, unique numbers) and the server is started again on the same files.
// Race test: the clients SAVE, POST, UNPOST and DELETE the same sale at once, then the same
// check runs. Prints the figures as one JSON line; exits 1 on any violation.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { acquireLock, releaseLock, binaryPath, answers, BASE } from '../browser/vorn.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf('--' + name);
  return at >= 0 ? Number(args[at + 1]) : fallback;
};
const RACE = args.includes('--race');
const ROUNDS = option('rounds', 4);
const CLIENTS = option('clients', 6);
const SECONDS = option('seconds', 5);
const SEED = option('seed', Date.now() % 100000);

// A small deterministic generator, so a failing run can be repeated with --seed.
let state = SEED >>> 0 || 1;
const random = () => {
  state ^= state << 13; state >>>= 0;
  state ^= state >>> 17;
  state ^= state << 5; state >>>= 0;
  return state / 4294967296;
};
const pick = (list) => list[Math.floor(random() * list.length)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const STORES = ['Основной', 'Дальний'];
const GOODS = ['Болт', 'Гайка', 'Шайба'];

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-integrity-'));
const database = path.join(dir, 'data', 'vorn.db');
let server = null;
let log = [];
let cookie = '';
const figures = { seed: SEED, rounds: 0, kills: 0, requests: 0, succeeded: 0, refused: 0, failedConnections: 0,
                  checks: 0, violations: 0 };

async function start() {
  for (let attempt = 0; attempt < 20; ++attempt) {
    log = [];
    const child = spawn(binaryPath(), [], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
    let exited = false;
    child.on('exit', () => { exited = true; });
    child.stdout.on('data', (chunk) => { log.push(chunk.toString()); if (log.length > 200) log.shift(); });
    child.stderr.on('data', (chunk) => log.push(chunk.toString()));
    const deadline = Date.now() + 30000;
    while (!exited && Date.now() < deadline) {
      if ((await answers(BASE + '/login')) === 200) {
        await sleep(200);
        if (!exited) {
          server = child;
          await signIn();
          return;
        }
      }
      await sleep(50);
    }
    if (!exited) child.kill('SIGKILL');
    await sleep(500);
  }
  throw new Error('the server did not start:\n' + log.join(''));
}

async function signIn() {
  const response = await fetch(BASE + '/login', {
    method: 'POST', redirect: 'manual',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: 'login=admin&password=admin-pass',
  });
  await response.arrayBuffer();
  const set = response.headers.get('set-cookie') || '';
  const session = /vorn_session=[^;]+/.exec(set);
  if (!session) throw new Error('no session after signing in: ' + response.status);
  cookie = session[0];
}

async function kill() {
  const ended = new Promise((resolve) => server.once('exit', resolve));
  server.kill('SIGKILL');
  await ended;
  server = null;
  figures.kills++;
}

// One request as the signed-in user; the parsed answer, or null when the server is gone.
async function send(route, body) {
  figures.requests++;
  try {
    const response = await fetch(BASE + route, {
      method: body === undefined ? 'GET' : 'POST', redirect: 'manual',
      headers: { Cookie: cookie, Origin: BASE, 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(20000),
    });
    const text = await response.text();
    if (body === undefined) return { success: response.status === 302 };
    const answer = JSON.parse(text);
    if (answer.success) figures.succeeded++; else figures.refused++;
    return answer;
  } catch {
    figures.failedConnections++;
    return null;
  }
}

function sql(text) {
  return execFileSync('sqlite3', ['-batch', database], { input: text, encoding: 'utf8' }).trim();
}

function ids(document) {
  const out = sql(`SELECT id FROM "${document}";`);
  return out ? out.split('\n').map(Number) : [];
}

function check(when) {
  figures.checks++;
  const violations = sql(fs.readFileSync(path.join(HERE, 'invariants.sql'), 'utf8'));
  if (violations) {
    figures.violations += violations.split('\n').length;
    console.error(`violations ${when}:\n${violations}`);
  }
}

function lines(most) {
  const rows = [];
  for (let i = 1 + Math.floor(random() * most); i > 0; --i)
    rows.push({ Товар: pick(GOODS), Количество: String(1 + Math.floor(random() * 5)) });
  return rows;
}

function documentBody(id, most = 3) {
  return { id: id ? String(id) : '', Дата: '15.12.2026 08:13', Склад: pick(STORES), Товары: lines(most) };
}

// One random step of a client on the documents known at the start of the round.
async function step(known) {
  const choice = random();
  const document = random() < 0.45 ? 'Приход' : 'Расход';
  const id = known[document].length && random() < 0.7 ? pick(known[document]) : 0;
  if (choice < 0.5) return send('/form/' + document + (id ? '/' + id : ''), { ...documentBody(id), _action: 'POST' });
  if (choice < 0.7) return send('/form/' + document + (id ? '/' + id : ''), { ...documentBody(id), _action: 'SAVE' });
  if (choice < 0.85 && id) return send(`/form/${document}/${id}`, { _action: 'UNPOST' });
  if (id && document === 'Расход') return send(`/delete/Расход/${id}`);
  return send('/form/Приход', { ...documentBody(0, 2), _isPost: true });
}

async function seed() {
  for (const name of STORES) await send('/form/Склады', { id: '', Наименование: name });
  for (const name of GOODS) await send('/form/Товары', { id: '', Наименование: name });
  for (let i = 0; i < 4; ++i) {
    const answer = await send('/form/Приход', { ...documentBody(0, 3), _action: 'POST' });
    if (!answer || !answer.success) throw new Error('seeding failed: ' + JSON.stringify(answer));
  }
}

async function killRounds() {
  for (let round = 0; round < ROUNDS; ++round) {
    figures.rounds++;
    const known = { Приход: ids('Приход'), Расход: ids('Расход') };
    let running = true;
    const clients = Array.from({ length: CLIENTS }, async () => {
      while (running) await step(known);
    });
    await sleep(100 + random() * 1500);
    await kill();
    running = false;
    await Promise.all(clients);
    check(`after kill ${round + 1}`);
    await start();
  }
}

async function race() {
  const answer = await send('/form/Расход', { ...documentBody(0, 1), _action: 'SAVE' });
  if (!answer || !answer.success) throw new Error('creating the sale failed: ' + JSON.stringify(answer));
  const [id] = ids('Расход');
  const actions = [
    () => send(`/form/Расход/${id}`, { ...documentBody(id, 2), _action: 'SAVE' }),
    () => send(`/form/Расход/${id}`, { ...documentBody(id, 2), _action: 'POST' }),
    () => send(`/form/Расход/${id}`, { _action: 'UNPOST' }),
    () => send(`/delete/Расход/${id}`),
  ];
  const end = Date.now() + SECONDS * 1000;
  await Promise.all(Array.from({ length: CLIENTS }, async () => {
    while (Date.now() < end) await pick(actions)();
  }));
  figures.rounds = 1;
}

let failed = false;
await acquireLock();
try {
  fs.mkdirSync(path.join(dir, 'dsl_scripts'));
  fs.copyFileSync(path.join(HERE, 'posting.vorn'), path.join(dir, 'dsl_scripts', 'main.vorn'));
  await start();
  await seed();
  if (RACE) await race(); else await killRounds();
  await kill();
  check('at the end');
  figures.documents = Number(sql('SELECT (SELECT COUNT(*) FROM "Приход") + (SELECT COUNT(*) FROM "Расход");'));
  figures.posted = Number(sql('SELECT (SELECT COUNT(*) FROM "Приход" WHERE _posted = 1) + ' +
                              '(SELECT COUNT(*) FROM "Расход" WHERE _posted = 1);'));
  figures.movements = Number(sql('SELECT COUNT(*) FROM "Журнал_Остатки";'));
  console.log(JSON.stringify({ test: RACE ? 'race' : 'kill', ...figures }));
  failed = figures.violations > 0 || figures.succeeded === 0;
} catch (err) {
  console.error(err.stack || String(err));
  console.error(log.join('').slice(-4000));
  failed = true;
} finally {
  if (server) server.kill('SIGKILL');
  releaseLock();
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
