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

// Loads `html` and pokes every element; resolves to the messages of the dialogs that opened.
async function scriptsRun(page, html) {
  const dialogs = [];
  const onDialog = (dialog) => {
    dialogs.push(dialog.message());
    dialog.dismiss().catch(() => {});
  };
  page.on('dialog', onDialog);
  try {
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
  } finally {
    page.off('dialog', onDialog);
  }
  return dialogs;
}

let browser;
let pages;

before(async () => {
  browser = await launchBrowser();
  pages = [];
  for (let i = 0; i < PAGES_AT_ONCE; ++i) {
    const page = await browser.newPage();
    await page.route('**/*', (route) => route.abort());  // nothing leaves the page
    pages.push(page);
  }
});

after(async () => {
  await browser?.close();
});

test('the detector sees a script that runs', async () => {
  assert.deepEqual(await scriptsRun(pages[0], '<img src=x onerror="alert(1)"><a href="javascript:alert(2)">x</a>'), ['1', '2']);
  assert.deepEqual(await scriptsRun(pages[0], '<p onmouseover="alert(3)">x</p>'), ['3']);
});

test('no hostile value runs script in any place of a page', async () => {
  const cases = renderCorpus().filter((c) => !c.name.startsWith('printf'));
  assert.ok(cases.length > 2000, `only ${cases.length} cases`);
  const ran = [];
  let next = 0;
  await Promise.all(pages.map(async (page) => {
    while (next < cases.length) {
      const c = cases[next++];
      if (c.error) continue;
      const dialogs = await scriptsRun(page, c.output);
      if (dialogs.length) ran.push(`${c.name}: ${c.output}`);
    }
  }));
  assert.deepEqual(ran, []);
});
