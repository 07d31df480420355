// Shared by the web tests: the programs, a local server for build/web, headless Chromium
// through puppeteer-core, and polling (waitForFunction can hang on a busy two-core machine).
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const nativeProgram = path.join(root, 'build/release/app/little-school');
export const nodeProgram = path.join(root, 'build/web-cmake/app/little-school.js');
export const webDir = path.join(root, 'build/web');
export const chromium = process.env.LS_CHROMIUM || '/usr/bin/chromium';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs a program to its end; returns { status, stdout, stderr }.
export function run(cmd, args, opts = {}) {
  const env = { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' };
  const r = spawnSync(cmd, args, { env, encoding: 'utf8', timeout: 120000, ...opts });
  if (r.error) throw r.error;
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

// Polls fn (async, truthy when done) every 50 ms until timeoutMs; returns its last value.
export async function poll(fn, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    last = await fn();
    if (last) return last;
    await sleep(50);
  }
  throw new Error(`timed out after ${timeoutMs} ms waiting for ${what} (last: ${JSON.stringify(last)})`);
}

// web/serve.py for build/web (or another folder) on a free port of 127.0.0.1; resolves to
// { url, stop }.
export function serve(dir = webDir) {
  return new Promise((resolve, reject) => {
    const p = spawn('python3', [path.join(root, 'web/serve.py'), dir, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let buf = '';
    p.stdout.on('data', (d) => {
      buf += d;
      const m = buf.match(/^(http:\/\/127\.0\.0\.1:\d+\/)/m);
      if (m) resolve({ url: m[1], stop: () => p.kill() });
    });
    p.on('exit', (code) => reject(new Error(`serve.py ended (${code})`)));
  });
}

export async function launch() {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    // Chromium's sandbox cannot run as root (CI); WebGL (tried with ?renderer=opengles2) is
    // software here.
    args: [...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
           '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--mute-audio'],
    protocolTimeout: 60000,
  });
}

// A page of the game in a browser context of its own (its own empty storage and caches) that
// records its errors and warnings (a normal visit has none: the game's info lines are info);
// opened at 1440 x 720 so the canvas is 1:1. `before(page)` runs before the page loads (to
// throttle the network, say).
export async function openGame(browser, url, before) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1440, height: 720, deviceScaleFactor: 1 });
  const errors = watch(page);
  if (before) await before(page);
  await page.goto(url, { waitUntil: 'load' });
  await poll(() => page.evaluate(() => window.lsFirstFrameAt), 20000, 'the first drawn frame');
  return { page, errors };
}

// Errors and warnings of the page from now on: its own, the console's, failed requests.
export function watch(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning') errors.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
  return errors;
}

export const firstFrame = (page) => poll(() => page.evaluate(() => window.lsFirstFrameAt), 30000, 'the first drawn frame');

// The game's hooks, called in the page.
export const game = {
  frame: (page) => page.evaluate(() => Module._ls_frame()),
  drawn: (page) => page.evaluate(() => Module._ls_drawn()),
  scene: (page) => page.evaluate(() => Module.ccall('ls_scene', 'string', [], [])),
  pref: (page, key) => page.evaluate((k) => Module.ccall('ls_pref', 'number', ['string'], [k]), key),
  childActive: (page, name, i) =>
    page.evaluate((n, k) => Module.ccall('ls_child_active', 'number', ['string', 'number'], [n, k]), name, i),
  command: (page, line) => page.evaluate((l) => Module.ccall('ls_command', 'string', ['string'], [l]), line),
  step: (page, frames) => page.evaluate((n) => Module._ls_step(n), frames),
  // Page pixels of an object (or of a point `above` world units over it); null when absent.
  async locate(page, name, above = 0) {
    return page.evaluate(
      (n, a) => {
        const s = Module.ccall('ls_locate', 'string', ['string', 'number'], [n, a]);
        if (!s) return null;
        const [x, y] = s.split(' ').map(Number);
        const r = document.getElementById('canvas').getBoundingClientRect();
        return { x: r.left + (x * r.width) / 1440, y: r.top + (y * r.height) / 720 };
      },
      name,
      above,
    );
  },
};

// Compares two PNGs (Buffers) in the page: their sizes, the pixels whose colour differs by
// more than `tolerance` in some channel, and the largest difference seen.
export async function comparePngs(page, a, b, tolerance) {
  return page.evaluate(
    async (a64, b64, tol) => {
      const pixels = async (b64) => {
        const img = new Image();
        img.src = 'data:image/png;base64,' + b64;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.width;
        c.height = img.height;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        return { w: c.width, h: c.height, d: g.getImageData(0, 0, c.width, c.height).data };
      };
      const [pa, pb] = [await pixels(a64), await pixels(b64)];
      const out = { a: [pa.w, pa.h], b: [pb.w, pb.h], differing: 0, maxDelta: 0 };
      if (pa.w !== pb.w || pa.h !== pb.h) return out;
      for (let i = 0; i < pa.d.length; i += 4) {
        let worst = 0;
        for (let k = 0; k < 3; k++) worst = Math.max(worst, Math.abs(pa.d[i + k] - pb.d[i + k]));
        out.maxDelta = Math.max(out.maxDelta, worst);
        if (worst > tol) out.differing++;
      }
      return out;
    },
    a.toString('base64'),
    b.toString('base64'),
    tolerance,
  );
}

export function readFile(p) {
  return fs.readFileSync(p);
}
