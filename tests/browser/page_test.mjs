// The file manager's page in headless Chromium, reached the way the router serves it: a fake
// LuCI front on loopback maps /cgi-bin/luci/lantrell... onto lantrell, which runs in the test
// sandbox (its package manager a stand-in) on a unix socket. Every browser request must stay on
// loopback; screenshots of each step are kept in $ARTIFACTS.
//   LANTRELL=... SANDBOX_RUN=... NODE_MODULES=... ARTIFACTS=... node page_test.mjs
// Exits 77 (skipped) when no Chromium is installed, except under CI, where that fails.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const env = (name) => {
  if (!process.env[name]) throw new Error(`${name} is not set`);
  return process.env[name];
};
const chromium = [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'].find((p) => p && fs.existsSync(p));
if (!chromium) {
  console.log('no Chromium installed (scripts/setup.sh installs it)');
  process.exit(process.env.CI ? 1 : 77);
}
const { chromium: driver } = createRequire(path.join(env('NODE_MODULES'), 'noop.js'))('playwright-core');

const artifacts = env('ARTIFACTS');
fs.rmSync(artifacts, { recursive: true, force: true });
fs.mkdirSync(artifacts, { recursive: true });
const state = fs.mkdtempSync(path.join(os.tmpdir(), 'lantrell-page-'));
const work = path.join(state, 'work');
const served = path.join(state, 'served');
const socket = path.join(state, 'lantrell.sock');
const xssName = '<img src=x onerror=alert(1)>.txt';
const big = 'x'.repeat(2 * 1024 * 1024);
const gz = zlib.gzipSync('hello\n');  // 26 bytes that are not UTF-8
const withReplacement = 'a \uFFFD b\n';  // valid UTF-8 holding U+FFFD itself
for (const [file, content] of [['docs/readme.txt', 'hello\n'], [xssName, 'not markup\n'], ['demo.ipk', 'package'],
  ['big.txt', big], ['served/data.bin', 'fetched from an address\n'], ['checks/bad.json', '{"a": 1,}\n'],
  ['checks/bad.js', 'const x = ;\n'], ['checks/blob.gz', gz], ['checks/replacement.txt', withReplacement],
  ['checks/notes.txt', 'draft\n'], ['checks/demo.apk', 'package'], ['checks/script.sh', '#!/bin/sh\n']]) {
  const at = file.startsWith('served/') ? path.join(state, file) : path.join(work, file);
  fs.mkdirSync(path.dirname(at), { recursive: true });
  fs.writeFileSync(at, content);
}
fs.mkdirSync(path.join(work, 'empty'));
fs.mkdirSync(path.join(work, 'checks/folder'));
fs.chmodSync(path.join(work, 'checks/folder'), 0o755);
fs.chmodSync(path.join(work, 'checks/script.sh'), 0o750);
fs.symlinkSync('script.sh', path.join(work, 'checks/link.sh'));

// lantrell and the address it downloads from, both inside the sandbox's own network.
const filePort = 8000;
const fileServerReady = path.join(state, 'file-server.ready');
const inside = spawn('bash', [env('SANDBOX_RUN'), '--state', state, '--fakes', path.join(here, 'bin'),
  '--tool', '/bin/opkg=' + path.join(here, 'bin/opkg'), '--env', 'PAGE_STATE=' + state, '--',
  // Both end when this test's end of the pipe closes, however the test ends. That pipe is a
  // socket, which makes bash -c take itself for a remote shell and read ~/.bashrc unless told not to.
  '/bin/bash', '--norc', '-c', '"$1" "$2" "$3" "$4" "$5" & "$6" -sock "$7" -dir "$8" -user page -pass secret & read -r _; kill $(jobs -p); wait',
  'run', process.execPath, path.join(here, 'file_server.mjs'), served, String(filePort), fileServerReady,
  env('LANTRELL'), socket, work],
{ stdio: ['pipe', 'ignore', 'inherit'] });
// A stuck step must not hold the run: the sandbox goes with this process.
setTimeout(() => { console.log('page test: out of time'); process.exit(1); }, 240000).unref();
const insideEnded = new Promise((resolve) => inside.on('exit', resolve));

// The LuCI front: the session cookie admits a request, which then goes on with the credentials
// lantrell was started with and the host value the front always adds.
const seen = [];
const front = http.createServer((req, res) => {
  seen.push(`${req.method} ${req.url}`);
  if (!/(^|; )sysauth_http=good-session(;|$)/.test(req.headers.cookie || '')) return res.writeHead(403).end();
  const url = new URL(req.url, 'http://front');
  let target;
  if (url.pathname === '/cgi-bin/luci/lantrell') target = '/';
  else if (url.pathname.startsWith('/cgi-bin/luci/lantrell/api/')) target = url.pathname.slice('/cgi-bin/luci/lantrell'.length);
  else if (url.pathname.startsWith('/cgi-bin/luci/lantrell-static/')) target = '/static/' + url.pathname.slice('/cgi-bin/luci/lantrell-static/'.length);
  else return res.writeHead(404).end();
  url.searchParams.set('host', 'http://127.0.0.1');
  const headers = { ...req.headers, authorization: 'Basic ' + Buffer.from('page:secret').toString('base64') };
  const upstream = http.request({ socketPath: socket, method: req.method, path: target + url.search, headers }, (up) => {
    res.writeHead(up.statusCode, up.headers);
    up.pipe(res);
  });
  upstream.on('error', () => res.writeHead(502).end());
  req.pipe(upstream);
});
await new Promise((resolve) => front.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${front.address().port}`;

// Waits until `check` holds, asking every 100 ms; the limit is only reached when it never does,
// so it is long enough for a loaded machine and the sanitizer builds.
const patience = 60000;
const eventually = async (check, what) => {
  const until = Date.now() + patience;
  while (!(await check())) {
    if (Date.now() > until) throw new Error(what);
    await new Promise((r) => setTimeout(r, 100));
  }
};

let failures = 0, passes = 0, context;
try {
  const up = () => fs.existsSync(socket) && fs.existsSync(fileServerReady);
  await eventually(() => up() || inside.exitCode !== null, 'lantrell did not start in the sandbox');
  if (!up()) throw new Error(`the sandbox ended (status ${inside.exitCode}) before lantrell started`);
  // A fresh profile in the run's own folder.
  context = await driver.launchPersistentContext(path.join(state, 'profile'), {
    executablePath: chromium,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width: 1280, height: 860 },
    timeout: patience,
  });
  // Every step's own wait for the page, too.
  context.setDefaultTimeout(patience);
  await context.addCookies([{ name: 'sysauth_http', value: 'good-session', url: origin }]);
  const requests = [], offLoopback = [], alerts = [], pageErrors = [];
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.protocol === 'data:' || url.protocol === 'blob:' || url.hostname === '127.0.0.1') return route.continue();
    offLoopback.push(url.href);
    return route.abort();
  });
  context.on('request', (r) => requests.push(r.url()));
  const page = context.pages()[0] || await context.newPage();
  page.on('dialog', (d) => { alerts.push(d.message()); d.dismiss(); });
  page.on('pageerror', (e) => {
    pageErrors.push(String(e));
    console.log(`page error: ${e.stack}`);
  });
  // The page's own errors and its workers'. Chromium also notes every reply status above 399 as
  // one; the steps ask for such replies from the API on purpose, and the page shows them.
  const consoleErrors = [];
  page.on('console', (m) => {
    if (m.type() !== 'error') return;
    const refused = m.text().startsWith('Failed to load resource: the server responded with a status of ');
    if (!refused || !m.location().url.startsWith(origin + '/cgi-bin/luci/lantrell/api/')) consoleErrors.push(`${m.text()} (${m.location().url})`);
  });
  let shot = 0;
  const screenshot = (name) => page.screenshot({ path: path.join(artifacts, `${String(++shot).padStart(2, '0')}-${name}.png`), fullPage: true });
  const row = (name) => page.locator('#files tr').filter({ has: page.locator(`td:nth-child(2) a.name`, { hasText: name }) }).first();
  const rowNames = () => page.$$eval('#files tr', (rows) => rows.map((r) => r.dataset.name));
  const modalText = () => page.locator('#modal-body').innerText();
  const apiCalls = (route) => seen.filter((s) => s.includes(`/api/${route}`));

  const step = async (name, body) => {
    try {
      await body();
      passes++;
      console.log(`ok: ${name}`);
    } catch (e) {
      failures++;
      console.log(`FAILED: ${name}\n${e.stack}`);
    }
    await screenshot(name).catch(() => {});
    await page.keyboard.press('Escape').catch(() => {});
    await page.evaluate(() => closeModal()).catch(() => {});
  };

  await step('listing', async () => {
    await page.goto(origin + '/cgi-bin/luci/lantrell');
    await page.waitForSelector('#files tr');
    assert.deepEqual((await rowNames()).sort(), [xssName, 'big.txt', 'checks', 'demo.ipk', 'docs', 'empty'].sort());
    // Directories first.
    assert.deepEqual((await rowNames()).slice(0, 3), ['checks', 'docs', 'empty']);
    assert.equal(await row('big.txt').locator('td:nth-child(3)').innerText(), '2.00 MB');
    // Times are seconds since the epoch: shown in the file's own year.
    const year = String(fs.statSync(path.join(work, 'big.txt')).mtime.getFullYear());
    assert.ok((await row('big.txt').locator('td:nth-child(4)').innerText()).includes(year));
    assert.equal(await page.locator('#title').getAttribute('href'),
      '/cgi-bin/luci/lantrell?host=http%3A%2F%2F127.0.0.1');
  });

  await step('hostile-name-shown-as-text', async () => {
    assert.equal(await row(xssName).locator('a.name').innerText(), xssName);
    assert.equal(await page.locator('#files img').count(), 0);
    assert.deepEqual(alerts, []);
  });

  await step('navigation', async () => {
    await row('docs').locator('a.name').click();
    await page.waitForFunction(() => document.querySelector('#files tr')?.dataset.name === 'readme.txt');
    assert.deepEqual((await page.locator('#crumbs a').allInnerTexts()).map((t) => t.trim()), ['根目录', 'docs']);
    await page.locator('#crumbs a').first().click();
    await row('docs').waitFor();
    // The breadcrumb's own field: a typed path with stray slashes.
    await page.locator('#crumbs').click({ position: { x: 600, y: 10 } });
    await page.fill('#crumb-input', '/docs/');
    await page.press('#crumb-input', 'Enter');
    await row('readme.txt').waitFor();
    assert.ok(seen.some((s) => s.endsWith('/api/list?dir=docs')));
  });

  await step('empty-listing', async () => {
    await page.evaluate(() => go('empty'));
    await page.waitForFunction(() => state.dir === 'empty' && document.querySelector('#crumbs').innerText.includes('empty'));
    assert.equal(await page.locator('#files tr').count(), 0);
    assert.equal(await page.locator('#modal').isHidden(), true);
    // A null listing as well as an empty one.
    const isList = (url) => url.pathname.endsWith('/api/list');
    await page.route(isList, (r) => r.fulfill({ status: 200, contentType: 'application/json', body: 'null\n' }));
    await page.evaluate(() => go('.'));
    await page.waitForFunction(() => state.dir === '.');
    assert.equal(await page.locator('#files tr').count(), 0);
    await page.unroute(isList);
    await page.evaluate(() => go('.'));
    await row('docs').waitFor();
  });

  await step('upload-with-progress', async () => {
    const payload = Buffer.alloc(8 * 1024 * 1024, 'u');
    // Every text the progress line shows while the request runs.
    await page.evaluate(() => {
      window.progressTexts = [];
      new MutationObserver(() => {
        for (const s of document.querySelectorAll('.upload-item span')) window.progressTexts.push(s.textContent);
      }).observe(document.getElementById('uploads'), { subtree: true, childList: true, characterData: true });
    });
    await page.setInputFiles('#upload-input', { name: 'upload.bin', mimeType: 'application/octet-stream', buffer: payload });
    const item = page.locator('.upload-item');
    await item.locator('.bg-success').waitFor();
    assert.match(await item.innerText(), /100%/);
    const shown = await page.evaluate(() => window.progressTexts);
    assert.ok(shown.some((t) => /^\d+\.\d% · [\d.]+ (B|KB|MB) · [\d.]+ (B|KB|MB)\/s$/.test(t)), shown.join('\n'));
    await item.waitFor({ state: 'detached' });
    await row('upload.bin').waitFor();
    assert.equal(fs.statSync(path.join(work, 'upload.bin')).size, payload.length);
  });

  await step('editor-open-and-save', async () => {
    await page.evaluate(() => go('docs'));
    await row('readme.txt').locator('a.name').click();
    await page.waitForFunction(() => window.lantrellEditor && window.lantrellEditor.getValue() === 'hello\n');
    await page.waitForSelector('#editor .monaco-editor');
    await screenshot('editor');
    await page.evaluate(() => window.lantrellEditor.setValue('saved from the page\n'));
    await page.click('#editor-save');
    await page.locator('#modal').waitFor({ state: 'hidden' });
    assert.equal(fs.readFileSync(path.join(work, 'docs/readme.txt'), 'utf8'), 'saved from the page\n');
  });

  await step('editor-too-large', async () => {
    await page.evaluate(() => go('.'));
    await row('big.txt').locator('a.name').click();
    await page.locator('#editor-error', { hasText: 'File too large to edit' }).waitFor();
  });

  await step('paste-into-source-refused', async () => {
    await row('demo.ipk').click();
    await page.click('#btn-copy');
    const before = apiCalls('copy').length;
    await page.click('#btn-paste');
    await page.locator('#modal-title', { hasText: '无法粘贴' }).waitFor();
    assert.equal(apiCalls('copy').length, before);
    await page.click('#dlg-ok');
    // Pasted elsewhere it goes through.
    await row('docs').locator('a.name').click();
    await row('readme.txt').waitFor();
    await page.click('#btn-paste');
    await row('demo.ipk').waitFor();
    assert.equal(fs.readFileSync(path.join(work, 'docs/demo.ipk'), 'utf8'), 'package');
  });

  await step('permissions', async () => {
    await row('readme.txt').locator('button[title="权限"]').click();
    await page.fill('#perm-mode', '99');
    const before = apiCalls('chmod').length;
    await page.click('#perm-apply');
    await page.locator('#perm-error', { hasText: '八进制' }).waitFor();
    assert.equal(apiCalls('chmod').length, before);
    await page.fill('#perm-mode', '0600');
    await page.fill('#perm-owner', 'root');
    await page.click('#perm-apply');
    await page.locator('#modal').waitFor({ state: 'hidden' });
    await page.waitForFunction(() => document.querySelector('#files tr[data-name="readme.txt"] td:nth-child(5)')?.innerText === '-rw-------');
    assert.equal(fs.statSync(path.join(work, 'docs/readme.txt')).mode & 0o777, 0o600);
    assert.equal(apiCalls('chown').length, 1);
  });

  await step('download-from-address', async () => {
    await page.click('#btn-fetch');
    // The name follows the address (read as http without a scheme), percent-decoded.
    await page.fill('#fetch-url', `127.0.0.1:${filePort}/x/a%20b.bin?q=1`);
    assert.equal(await page.inputValue('#fetch-name'), 'a b.bin');
    await page.fill('#fetch-url', `http://127.0.0.1:${filePort}/data.bin`);
    assert.equal(await page.inputValue('#fetch-name'), 'data.bin');
    await page.click('#fetch-start');
    await page.locator('#fetch-status', { hasText: '下载完成' }).waitFor();
    await page.locator('#modal').waitFor({ state: 'hidden' });
    await row('data.bin').waitFor();
    assert.equal(fs.readFileSync(path.join(work, 'docs/data.bin'), 'utf8'), 'fetched from an address\n');
  });

  await step('archive-create-and-unpack', async () => {
    await page.locator('#crumbs a').first().click();
    await row('docs').click();
    await page.click('#btn-archive');
    await page.click('#menu-archive button[data-format="tar.gz"]');
    assert.equal(await page.inputValue('#archive-name'), 'archive.tar.gz');
    await page.click('#archive-ok');
    await page.locator('#archive-status', { hasText: '压缩完成' }).waitFor();
    await page.click('#dlg-ok');
    await row('archive.tar.gz').waitFor();
    // Remove the folder through the page, then bring it back from the archive.
    await row('docs').locator('button[title="删除"]').click();
    await page.click('#dlg-ok');
    await page.waitForFunction(() => !state.items.some((i) => i.name === 'docs'));
    assert.equal(fs.existsSync(path.join(work, 'docs')), false);
    await row('archive.tar.gz').click({ button: 'right' });
    assert.equal(await page.locator('#ctxmenu button[data-act="rename"]').isEnabled(), true);
    assert.equal(await page.locator('#ctxmenu button[data-act="paste"]').isEnabled(), false);
    await page.click('#ctxmenu button[data-act="decompress"]');
    await page.locator('#archive-status', { hasText: '解压完成' }).waitFor();
    assert.equal(fs.readFileSync(path.join(work, 'docs/readme.txt'), 'utf8'), 'saved from the page\n');
  });

  await step('install-flow', async () => {
    await page.locator('#crumbs a').first().click();
    await row('demo.ipk').locator('a.name').click();
    await page.click('#dlg-ok');  // install
    await page.locator('#modal-title', { hasText: '安装失败' }).waitFor();
    assert.match(await modalText(), /Unknown package 'demo'/);
    await page.click('#dlg-ok');  // refresh the lists
    await page.locator('#modal-title', { hasText: '软件源已更新' }).waitFor();
    assert.match(await modalText(), /Updated list/);
    await page.click('#dlg-ok');  // install again
    await page.locator('#modal-title', { hasText: '安装成功' }).waitFor();
    assert.match(await modalText(), /Configuring demo\./);
    assert.equal(fs.readFileSync(path.join(state, 'opkg.log'), 'utf8'),
      `opkg install --force-downgrade ${work}/demo.ipk\nopkg update\nopkg install --force-downgrade ${work}/demo.ipk\n`);
  });

  await step('editor-language-workers', async () => {
    await page.evaluate(() => go('checks'));
    // Each language's worker reports the fault in its file as a marker.
    for (const name of ['bad.json', 'bad.js']) {
      await page.evaluate(() => { window.lantrellEditor = null; });
      await row(name).locator('a.name').click();
      await page.waitForFunction(() => {
        const model = window.lantrellEditor?.getModel();
        return model && monaco.editor.getModelMarkers({ resource: model.uri }).length > 0;
      });
      await page.evaluate(() => closeModal());
    }
  });

  await step('editor-not-utf8-read-only', async () => {
    // Bytes that are not UTF-8 open read-only with a notice and no Save; a text holding U+FFFD
    // itself is still edited and saved as it was.
    for (const [name, readOnly] of [['blob.gz', true], ['replacement.txt', false]]) {
      await page.evaluate(() => { window.lantrellEditor = null; });
      await row(name).locator('a.name').click();
      await page.waitForFunction(() => window.lantrellEditor);
      assert.equal(await page.evaluate(() => lantrellEditor.getOption(monaco.editor.EditorOption.readOnly)), readOnly, name);
      assert.equal(await page.locator('#editor-save').count(), readOnly ? 0 : 1, name);
      assert.equal(await page.locator('#editor-notice').count(), readOnly ? 1 : 0, name);
      await screenshot(`editor-${name}`);
      if (!readOnly) {
        await page.click('#editor-save');
        await page.locator('#modal').waitFor({ state: 'hidden' });
      }
      await page.evaluate(() => closeModal());
    }
    assert.deepEqual(fs.readFileSync(path.join(work, 'checks/blob.gz')), gz);
    assert.equal(fs.readFileSync(path.join(work, 'checks/replacement.txt'), 'utf8'), withReplacement);
  });

  await step('upload-refused', async () => {
    // A file named as a folder that is there: the server cannot put it in its place.
    const relisted = page.waitForResponse((r) => r.url().includes('/api/list?'));
    await page.setInputFiles('#upload-input', { name: 'folder', mimeType: 'text/plain', buffer: Buffer.from('x') });
    const item = page.locator('.upload-item', { hasText: 'folder' });
    await item.locator('.bg-danger').waitFor();
    assert.equal(await item.locator('.bg-success').count(), 0);
    assert.match(await item.innerText(), /Failed to save file/);
    assert.doesNotMatch(await item.innerText(), /100%/);
    // Still there once the listing has been reloaded after it, until dismissed.
    await relisted;
    assert.equal(await item.count(), 1);
    await screenshot('upload-refused-shown');
    await item.locator('.upload-dismiss').click();
    await item.waitFor({ state: 'detached' });
    assert.ok(fs.statSync(path.join(work, 'checks/folder')).isDirectory());
  });

  await step('install-manager-missing', async () => {
    // No /usr/bin/apk in the sandbox: the manager never starts, so the reason is all there is.
    const replied = page.waitForResponse((r) => r.url().includes('/api/install_apk'));
    await row('demo.apk').locator('a.name').click();
    await page.click('#dlg-ok');
    const reply = await (await replied).json();
    assert.deepEqual(reply, { error: 'fork/exec /usr/bin/apk: no such file or directory', log: '', success: false });
    await page.locator('#modal-title', { hasText: '安装失败' }).waitFor();
    assert.equal(await page.locator('#modal-body .command-error').innerText(), reply.error);
  });

  await step('permissions-preset-from-mode', async () => {
    // Apply as preset changes nothing: the folder keeps its execute bits; a link's own mode says
    // nothing of its target's, so it has no preset and Apply leaves the target alone.
    for (const [name, preset, file, mode] of [['folder', '0755', 'folder', 0o755], ['script.sh', '0750', 'script.sh', 0o750],
      ['link.sh', '', 'script.sh', 0o750]]) {
      await row(name).locator('button[title="权限"]').click();
      assert.equal(await page.inputValue('#perm-mode'), preset, name);
      await page.click('#perm-apply');
      await page.locator('#modal').waitFor({ state: 'hidden' });
      assert.equal(fs.statSync(path.join(work, 'checks', file)).mode & 0o7777, mode, name);
    }
  });

  await step('closed-dialog-work-stops', async () => {
    // Time in the page moves only when the test moves it, so "the poll would have run by now"
    // is a fact, not a wait. Polls are counted as the page starts them.
    await context.clock.install();
    await context.clock.pauseAt(Date.now() + 60000);
    try {
      await page.evaluate(() => {
        const real = window.fetch;
        window.polls = 0;
        window.fetch = (url, ...rest) => {
          if (String(url).includes('/api/download_progress')) window.polls++;
          return real(url, ...rest);
        };
      });
      const polls = () => page.evaluate(() => window.polls);
      const progressOf = (name) => new Promise((resolve, reject) => {
        http.get(`${origin}/cgi-bin/luci/lantrell/api/download_progress?filename=${encodeURIComponent(name)}`,
          { headers: { cookie: 'sysauth_http=good-session' } }, (res) => {
            let body = '';
            res.on('data', (c) => { body += c; });
            res.on('end', () => resolve(res.statusCode === 200 ? JSON.parse(body) : null));
          }).on('error', reject);
      });
      const fetched = (name) => eventually(async () => (await progressOf(name))?.done, `${name} never finished`);
      const startFetch = async (name) => {
        await page.click('#btn-fetch');
        await page.fill('#fetch-url', `http://127.0.0.1:${filePort}/data.bin`);
        await page.fill('#fetch-name', name);
        await page.click('#fetch-start');
        await page.locator('#fetch-status', { hasText: '下载已开始' }).waitFor();
      };
      // The editor with unsaved text: only the user may close it.
      const openEditorWithDraft = async () => {
        await page.evaluate(() => { window.lantrellEditor = null; });
        await row('notes.txt').locator('a.name').click();
        await page.waitForFunction(() => window.lantrellEditor?.getValue() === 'draft\n');
        await page.evaluate(() => window.lantrellEditor.setValue('unsaved\n'));
      };
      const draftKept = async (what) => {
        assert.equal(await page.locator('#modal').isVisible(), true, what);
        assert.equal(await page.locator('#modal-title').innerText(), '编辑：notes.txt', what);
        assert.equal(await page.evaluate(() => window.lantrellEditor.getModel()?.getValue()), 'unsaved\n', what);
        await page.evaluate(() => closeModal());
      };
      const closeX = () => page.click('#modal-close');
      const closeButton = () => page.click('#modal-foot button:has-text("关闭")');
      for (const [what, close] of [['✕', closeX], ['关闭', closeButton]]) {
        const name = `closed-${what}.bin`;
        await startFetch(name);
        const before = await polls();
        await close();
        await openEditorWithDraft();
        await fetched(name);
        await context.clock.runFor(5000);
        assert.equal(await polls(), before, `polls after ${what}`);
        await draftKept(what);
      }
      // Closed between "done" and closing itself.
      await startFetch('closed-done.bin');
      await fetched('closed-done.bin');
      await context.clock.runFor(1000);
      await page.locator('#fetch-status', { hasText: '下载完成' }).waitFor();
      await closeX();
      await openEditorWithDraft();
      await context.clock.runFor(5000);
      await draftKept('closed when done');
      // A request whose progress dialog was closed: its reply covers nothing opened since.
      const heldRequests = [
        ['pack', '/api/compress', '正在压缩', async () => {
          await row('notes.txt').click();
          await page.click('#btn-archive');
          await page.click('#menu-archive button[data-format="zip"]');
          await page.click('#archive-ok');
        }],
        ['install', '/api/install_apk', '正在安装', async () => {
          await row('demo.apk').locator('a.name').click();
          await page.click('#dlg-ok');
        }],
      ];
      for (const [what, route, progress, start] of heldRequests) {
        const isHeld = (url) => url.pathname.endsWith(route);
        let release;
        const held = new Promise((resolve) => { release = resolve; });
        await page.route(isHeld, async (r) => { await held; await r.continue(); });
        await start();
        await page.locator('#progress-status', { hasText: progress }).waitFor();
        await closeX();
        await openEditorWithDraft();
        const replied = page.waitForResponse((r) => isHeld(new URL(r.url())));
        release();
        await (await replied).finished();
        // A listing fetched after the reply was read: by then the page has taken the reply in.
        await page.evaluate(() => fetch(API + 'list?' + query({ dir: state.dir })).then((r) => r.text()));
        await draftKept(`${what} result`);
        await page.unroute(isHeld);
      }
      assert.ok(fs.existsSync(path.join(work, 'checks/archive.zip')));
    } finally {
      await context.clock.resume();
    }
  });

  await step('only-loopback', async () => {
    assert.deepEqual(offLoopback, []);
    assert.ok(requests.length > 20);
    for (const r of requests) assert.ok(/^(http:\/\/127\.0\.0\.1:\d+\/|data:|blob:)/.test(r), r);
    // The editor and its styles came through the front.
    assert.ok(seen.some((s) => s.startsWith('GET /cgi-bin/luci/lantrell-static/vs/editor/editor.main.js')));
    assert.ok(seen.some((s) => s.startsWith('GET /cgi-bin/luci/lantrell-static/tailwind.css')));
    assert.deepEqual(pageErrors, []);
    assert.deepEqual(consoleErrors, []);
    assert.deepEqual(alerts, []);
  });
} finally {
  await context?.close();
  front.close();
  inside.stdin.end();
  await insideEnded;
  fs.rmSync(state, { recursive: true, force: true });
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
