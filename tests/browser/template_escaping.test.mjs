// Every output of the escaping comparison corpus (tests/unit/templating/reference_outputs.json:
// hostile values in every place of a page), rendered by our engine, loaded into headless
// Chromium with every element clicked, hovered and focused: no script of a value may run.
// The pages are set straight into the browser: no server, so no port lock.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from './vorn.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const PAGES_AT_ONCE = 4;

function renderCorpus() {
  const tool = process.env.VORN_RENDER_TEMPLATES ||
    path.join(ROOT, process.env.BUILD_DIR || 'build', 'tests', 'render_templates');
  const corpus = path.join(ROOT, 'tests', 'unit', 'templating', 'reference_outputs.json');
  return JSON.parse(execFileSync(tool, [corpus], { maxBuffer: 256 << 20 }));
}

// Loads `html` (again after a navigation the previous page started got in the way).
async function load(page, html) {
  for (let attempt = 1; ; ++attempt) {
    try {
      await page.setContent(html, { waitUntil: 'load', timeout: 10000 });
      return;
    } catch (error) {
      if (attempt === 3) throw error;
      await page.goto('about:blank').catch(() => {});
    }
  }
}

// Every dialog a page opens is logged with the case the page was showing when it was poked.
// A javascript: link runs its script in a task of its own, so on a busy machine its dialog may
// open after the next case was loaded; it is still logged, under the earlier case's name.
function watchDialogs(page) {
  page.dialogsShown = [];
  page.currentCase = '';
  page.on('dialog', (dialog) => {
    page.dialogsShown.push({ during: page.currentCase, message: dialog.message() });
    dialog.dismiss().catch(() => {});
  });
}

// Loads `html` as case `name` and pokes every element.
async function poke(page, name, html) {
  page.currentCase = name;
  await load(page, html);
  await page.evaluate(() => {
    // Links go nowhere, except javascript: ones, which run where they are.
    document.addEventListener('click', (event) => {
      const link = event.target.closest && event.target.closest('a[href]');
      if (link && link.protocol !== 'javascript:') event.preventDefault();
    }, true);
    for (const el of document.querySelectorAll('*')) {
      for (const type of ['mouseover', 'mouseenter', 'mousemove', 'mousedown', 'mouseup', 'focus', 'input', 'change']) {
        el.dispatchEvent(new Event(type, { bubbles: true }));
      }
      if (typeof el.focus === 'function') el.focus();
      if (typeof el.click === 'function') el.click();
    }
  }).catch(() => {});  // a click that navigates ends the evaluation
  await page.waitForTimeout(20);
}

// Waits until the pages have opened no dialog for `quietMs`; resolves to every dialog shown.
async function settledDialogs(pagesToWatch, quietMs = 1000) {
  const count = () => pagesToWatch.reduce((n, p) => n + p.dialogsShown.length, 0);
  for (let seen = -1; seen !== count();) {
    seen = count();
    await new Promise((resolve) => setTimeout(resolve, quietMs));
  }
  return pagesToWatch.flatMap((p) => p.dialogsShown);
}

let browser;
let pages;

before(async () => {
  browser = await launchBrowser();
  pages = [];
  for (let i = 0; i < PAGES_AT_ONCE; ++i) {
    const page = await browser.newPage();
    await page.route('**/*', (route) => route.abort());  // nothing leaves the page
    watchDialogs(page);
    pages.push(page);
  }
});

after(async () => {
  await browser?.close();
});

test('the detector sees a script that runs', async () => {
  const page = await browser.newPage();
  await page.route('**/*', (route) => route.abort());
  watchDialogs(page);
  await poke(page, 'link', '<img src=x onerror="alert(1)"><a href="javascript:alert(2)">x</a>');
  await poke(page, 'hover', '<p onmouseover="alert(3)">x</p>');
  const shown = await settledDialogs([page]);
  assert.deepEqual(shown.map((d) => d.message).sort(), ['1', '2', '3']);
  await page.close();
});

test('no hostile value runs script in any place of a page', async () => {
  const cases = renderCorpus().filter((c) => !c.name.startsWith('printf'));
  assert.ok(cases.length > 2000, `only ${cases.length} cases`);
  let next = 0;
  await Promise.all(pages.map(async (page) => {
    while (next < cases.length) {
      const c = cases[next++];
      if (c.error) continue;
      await poke(page, `${c.name}: ${c.output}`, c.output);
    }
  }));
  const shown = await settledDialogs(pages);
  assert.deepEqual(shown.map((d) => `${d.message} (shown during or after ${d.during})`), []);
});
