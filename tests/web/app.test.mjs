// The web build as a family meets it: what the host sends, a first visit on a slow line, the
// app installed and played offline, a new build taking over, silence in a hidden tab, sound
// coming back on a touch, one full-screen request a tap, the "turn me" picture, and storage
// that is blocked or full.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { firstFrame, game, launch, openGame, poll, serve, sleep, watch, webDir } from './harness.mjs';

let server, browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

const build = () => {
  const html = fs.readFileSync(path.join(webDir, 'index.html'), 'utf8');
  return JSON.parse(html.match(/var build = (\{.*?\});\n/)[1]);
};

// A raw request (the path as it is, not tidied as a URL would be).
function get(url, headers) {
  const u = new URL(url);
  const rawPath = url.slice(u.origin.length);
  return new Promise((resolve, reject) => {
    http.get({ host: u.hostname, port: u.port, path: rawPath, headers }, (r) => {
      let size = 0;
      r.on('data', (d) => (size += d.length));
      r.on('end', () => resolve({ status: r.statusCode, headers: r.headers, size }));
    }).on('error', reject);
  });
}

test('the host sends the pre-compressed copy the browser takes, and caches hashed names for good', async () => {
  const f = build().files;
  const cases = [
    { file: f.wasm.url, accept: 'gzip, deflate, br', encoding: 'br', cache: /immutable/ },
    { file: f.wasm.url, accept: 'gzip', encoding: 'gzip', cache: /max-age=31536000/ },
    { file: f.wasm.url, accept: '', encoding: undefined, cache: /immutable/, size: f.wasm.size },
    { file: f.data.url, accept: 'br', encoding: 'br', cache: /immutable/ },
    { file: '', accept: 'br', encoding: 'br', cache: /^no-cache$/ },
    { file: 'sw.js', accept: 'gzip', encoding: 'gzip', cache: /^no-cache$/ },
    { file: 'manifest.webmanifest', accept: '', encoding: undefined, cache: /^no-cache$/ },
  ];
  for (const c of cases) {
    const r = await get(server.url + c.file, { 'Accept-Encoding': c.accept });
    const what = `${c.file || '/'} with "${c.accept}"`;
    assert.equal(r.status, 200, what);
    assert.equal(r.headers['content-encoding'], c.encoding, what);
    assert.match(r.headers['cache-control'], c.cache, what);
    assert.equal(Number(r.headers['content-length']), r.size, what);
    if (c.size) assert.equal(r.size, c.size, what);
  }
  for (const bad of ['../index.html', `${f.wasm.url}.br`, 'nothing-here.js'])
    assert.equal((await get(server.url + bad, {})).status, 404, bad);
});

// Chromium's slow 4G profile of the issue: 9 Mb/s down, 150 ms each way.
const slow4g = { offline: false, latency: 150, downloadThroughput: (9e6 / 8), uploadThroughput: (9e6 / 8) };

test('a first visit on a slow line: at most 2 MB, a filling bar in the sky from the start, the game within 3 s', async () => {
  let cdp, bytes = 0;
  const { page, errors } = await openGame(browser, server.url, async (p) => {
    cdp = await p.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', slow4g);
    cdp.on('Network.loadingFinished', (e) => (bytes += e.encodedDataLength));
    // The bar as it was at each animation frame until the game drew.
    await p.evaluateOnNewDocument(() => {
      window.lsBar = [];
      const look = () => {
        const bar = document.getElementById('bar');
        if (bar && !window.lsFirstFrameAt) window.lsBar.push({ w: parseFloat(bar.style.width) || 0, bg: getComputedStyle(document.body).backgroundColor,
                                     shown: getComputedStyle(document.getElementById('loading')).display !== 'none' });
        if (!window.lsFirstFrameAt) requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
  });
  const first = await page.evaluate(() => window.lsFirstFrameAt);
  const bar = await page.evaluate(() => window.lsBar);
  console.log(`slow 4G: first frame after ${Math.round(first)} ms, ${bytes} bytes, ${bar.length} looks at the bar`);
  assert.ok(bytes <= 2 * 1024 * 1024, `the first visit downloads ${bytes} bytes`);
  assert.ok(first <= 3000, `the first frame is drawn ${Math.round(first)} ms after the page was asked for`);
  assert.ok(bar.length > 0 && bar.every((b) => b.shown && b.bg === 'rgb(143, 214, 255)'), 'the loading picture shows until the game draws');
  assert.ok(bar.some((b) => b.w > 0 && b.w < 100), 'the bar shows the download part way');
  for (let i = 1; i < bar.length; i++) assert.ok(bar[i].w >= bar[i - 1].w, 'the bar never goes back');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display), 'none');
  assert.deepEqual(errors, []);
  await page.browserContext().close();
});

test('installable; a second visit plays without a network', async () => {
  // The browser's own profile (installing is not offered in a private window).
  const page = await browser.newPage();
  await page.setViewport({ width: 1440, height: 720, deviceScaleFactor: 1 });
  const errors = watch(page);
  await page.goto(server.url + '?seed=2', { waitUntil: 'load' });
  await firstFrame(page);
  await poll(() => page.evaluate(() => navigator.serviceWorker.controller !== null), 20000, 'the service worker keeping the build');
  const cdp = await page.createCDPSession();
  assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
  const manifest = await (await fetch(server.url + 'manifest.webmanifest')).json();
  assert.equal(manifest.display, 'fullscreen');
  assert.equal(manifest.orientation, 'landscape');
  assert.equal(manifest.theme_color, '#8fd6ff');
  assert.deepEqual(manifest.icons.map((i) => i.sizes), ['48x48', '72x72', '96x96', '144x144', '192x192', '256x256', '512x512']);

  await page.setOfflineMode(true);
  await page.evaluate(() => delete window.lsFirstFrameAt);
  await page.reload({ waitUntil: 'load' });
  await firstFrame(page);
  const f0 = await game.frame(page);
  await sleep(500);
  assert.ok((await game.frame(page)) > f0, 'the game runs offline');
  assert.equal(await game.scene(page), 'MainScene');
  await page.setOfflineMode(false);
  // Offline, the one error the game may log is its consent service's own word that it cannot
  // be reached (whether it comes depends on how soon the menu asks it).
  assert.deepEqual(errors.filter((e) => !/FormError 2: Network error: no internet connection/.test(e)), []);
  await page.close();
});

test('a new build on the host replaces the kept one', async () => {
  // A copy of the build of our own, changed as a new build would be: another index.html and
  // with it another service worker.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ls-web-update-'));
  fs.cpSync(webDir, dir, { recursive: true });
  const own = await serve(dir);
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    await page.goto(own.url, { waitUntil: 'load' });
    await firstFrame(page);
    await poll(() => page.evaluate(() => navigator.serviceWorker.controller !== null), 20000, 'the service worker in charge');
    const change = { 'index.html': [/<title>/, '<meta name="ls-build" content="2"><title>'],
                     'sw.js': [/"version": "[0-9a-f]+"/, '"version": "build2"'] };
    for (const [f, [from, to]] of Object.entries(change)) {
      const p = path.join(dir, f);
      const text = fs.readFileSync(p, 'utf8');
      assert.match(text, from, f);
      fs.writeFileSync(p, text.replace(from, to));
      fs.rmSync(p + '.br');
      fs.rmSync(p + '.gz');
    }
    // The visit that finds the new build still plays the kept one; the next plays the new one.
    await poll(async () => {
      await page.reload({ waitUntil: 'load' });
      await sleep(500);
      return page.evaluate(() => document.querySelector('meta[name="ls-build"]') !== null);
    }, 30000, 'the new build');
    await firstFrame(page);
  } finally {
    await context.close();
    own.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// Starts the sound as a finger does (the menu's music then plays).
async function startSound(page) {
  await page.touchscreen.tap(720, 300);
  await poll(() => page.evaluate(() => Module.lsAudioStats.sounding > 4410), 10000, 'sound coming out');
}

test('a hidden tab is silent and the game waits; shown again, both go on', async () => {
  const { page, errors } = await openGame(browser, server.url + '?fullscreen=0');
  await startSound(page);
  assert.equal(await page.evaluate(() => Module.lsAudioStats.worklet), true, 'played through an AudioWorklet');
  const other = await page.browserContext().newPage();
  await other.bringToFront();
  await poll(() => page.evaluate(() => document.hidden), 5000, 'the page hidden');
  const [f0, s0] = await page.evaluate(() => [Module._ls_frame(), Module.lsAudioStats.sounding]);
  await sleep(1500);
  const [f1, s1, hidden] = await page.evaluate(() => [Module._ls_frame(), Module.lsAudioStats.sounding, Module.lsAudioStats.soundingHidden]);
  assert.equal(hidden, 0, 'no sound while hidden');
  assert.ok(s1 - s0 < 2205, `at most what was on its way when it hid (${s1 - s0} frames)`);
  assert.ok(f1 - f0 <= 1, `the game waits (${f1 - f0} frames)`);
  await page.bringToFront();
  await poll(async () => (await page.evaluate(() => Module.lsAudioStats.sounding)) > s1 + 4410, 10000, 'the sound again');
  assert.ok((await game.frame(page)) > f1, 'the game goes on');
  await other.close();
  assert.deepEqual(errors, []);
  await page.browserContext().close();
});

test('every touch resumes sound the browser has paused; one full-screen request a tap', async () => {
  const { page, errors } = await openGame(browser, server.url, (p) =>
    p.evaluateOnNewDocument(() => {
      window.lsFullscreenAsked = 0;
      const ask = Element.prototype.requestFullscreen;
      Element.prototype.requestFullscreen = function (...a) {
        window.lsFullscreenAsked++;
        return ask.apply(this, a);
      };
    }));
  await startSound(page);
  assert.equal(await page.evaluate(() => window.lsFullscreenAsked), 1, 'one request for the first tap');
  await poll(() => page.evaluate(() => document.fullscreenElement !== null), 5000, 'full screen');
  for (let i = 0; i < 3; i++) {
    await page.evaluate(() => Module.lsAudioContext().suspend());
    await poll(() => page.evaluate(() => Module.lsAudioContext().state === 'suspended'), 5000, 'the sound paused');
    await page.touchscreen.tap(720, 300);
    await poll(() => page.evaluate(() => Module.lsAudioContext().state === 'running'), 5000, `the sound back after touch ${i + 1}`);
  }
  assert.equal(await page.evaluate(() => window.lsFullscreenAsked), 1, 'no more requests while in full screen');
  assert.deepEqual(errors, []);
  await page.browserContext().close();
});

test('upright, a wordless "turn me" picture covers the waiting game', async () => {
  const { page, errors } = await openGame(browser, server.url + '?fullscreen=0');
  const turn = () => page.evaluate(() => {
    const t = document.getElementById('turn');
    return { shown: getComputedStyle(t).display !== 'none', words: t.textContent.trim(), box: t.getBoundingClientRect().toJSON() };
  });
  assert.equal((await turn()).shown, false);
  await page.setViewport({ width: 720, height: 1280, deviceScaleFactor: 1 });
  await poll(async () => (await turn()).shown, 5000, 'the picture');
  const t = await turn();
  assert.equal(t.words, '', 'no words');
  assert.deepEqual([t.box.width, t.box.height], [720, 1280], 'the whole screen');
  const f0 = await game.frame(page);
  await sleep(500);
  assert.ok((await game.frame(page)) - f0 <= 1, 'the game waits');
  await page.setViewport({ width: 1440, height: 720, deviceScaleFactor: 1 });
  await poll(async () => !(await turn()).shown, 5000, 'the picture gone');
  const f1 = await game.frame(page);
  await sleep(500);
  assert.ok((await game.frame(page)) > f1 + 10, 'the game goes on');
  assert.deepEqual(errors, []);
  await page.browserContext().close();
});

// Storage as some browsers leave it: refused outright, or full.
const storageCases = [
  {
    name: 'blocked',
    setup: () => Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } }),
    problem: /blocks this page's storage/,
  },
  {
    name: 'full',
    setup: () => {
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (k, v) {
        if (String(k).startsWith('little-school')) throw new DOMException('full', 'QuotaExceededError');
        return set.call(this, k, v);
      };
    },
    problem: /storage is full/,
  },
];

for (const c of storageCases) {
  test(`storage ${c.name}: said once, reported to the grown-ups, the game plays on from memory`, async () => {
    const { page, errors } = await openGame(browser, server.url + '?fullscreen=0', (p) => p.evaluateOnNewDocument(c.setup));
    // Three writes to the store, as a child's postures would make.
    await poll(async () => (await game.frame(page)) > 200, 15000, 'the menu');
    for (let i = 0; i < 3; i++) assert.equal(await game.command(page, `pref storageTest${i} ${i + 1}`), '');
    await sleep(300);
    const problem = await page.evaluate(() => Module.ccall('ls_prefs_problem', 'string', [], []));
    assert.match(problem, c.problem);
    const said = errors.filter((e) => /preference store/.test(e));
    assert.equal(said.length, 1, `logged once: ${JSON.stringify(errors)}`);
    assert.deepEqual(errors.filter((e) => !/preference store/.test(e)), []);
    if (c.name === 'full') assert.ok((await page.evaluate(() => Module._ls_prefs_lost())) >= 1, 'the refused writes are counted');
    await page.browserContext().close();
  });
}
