// The web build in a real (headless) Chromium: it starts without errors and keeps drawing,
// real taps and a real touch drag play a visit, the posture survives a reload, and the menu
// looks as the headless program draws it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { comparePngs, game, launch, nativeProgram, openGame, poll, run, serve, sleep } from './harness.mjs';

const kid = 'CharacterObject/corridor';
let server, browser;

before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

// Waits until the game has run `frames` more frames (game time, whatever the machine's speed).
async function waitFrames(page, frames) {
  const start = await game.frame(page);
  await poll(async () => (await game.frame(page)) >= start + frames, 30000, `${frames} frames`);
}

async function tap(page, name, how) {
  const p = await poll(() => game.locate(page, name), 10000, `"${name}" on screen`);
  if (how === 'touch') await page.touchscreen.tap(p.x, p.y);
  else await page.mouse.click(p.x, p.y);
}

async function inScene(page, scene) {
  await poll(async () => (await game.scene(page)) === scene, 15000, `the scene ${scene}`);
}

// Menu -> school front -> corridor with real pointer events: a mouse click, then touches.
// No consent form comes: the game's request says the user is a child.
async function consentShowing(page) {
  return page.evaluate(() => {
    const asked = (Module.lsTrace || []).map((l) => JSON.parse(l)).filter((e) => e.event === 'consent');
    return asked.length > 0 && asked[asked.length - 1].what === 'show';
  });
}

async function walkToCorridor(page) {
  await inScene(page, 'MainScene');
  await waitFrames(page, 200);  // the play button answers after its start-up panel
  assert.equal(await consentShowing(page), false, 'no consent form for a child');
  await tap(page, 'playButton', 'mouse');
  await inScene(page, 'outdoorScene');
  await waitFrames(page, 10);
  await tap(page, 'Button', 'touch');  // the door opens, the enter button shows
  await waitFrames(page, 40);
  await tap(page, 'enterButton', 'touch');
  await inScene(page, 'SchoolCorridorScene');
  await waitFrames(page, 10);
}

test('the page starts at once, draws without errors and keeps drawing', async () => {
  const { page, errors } = await openGame(browser, server.url + '?fullscreen=0');
  const first = await page.evaluate(() => window.lsFirstFrameAt);
  const f0 = await game.frame(page), d0 = await game.drawn(page);
  await sleep(1000);
  const f1 = await game.frame(page), d1 = await game.drawn(page);
  console.log(`first frame drawn ${Math.round(first)} ms after the page was asked for; ` +
              `${f1 - f0} game frames and ${d1 - d0} drawn in a second`);
  assert.ok(f1 - f0 >= 20, `game frames advance (${f0} -> ${f1})`);
  assert.ok(d1 - d0 >= 10, `frames are drawn (${d0} -> ${d1})`);
  assert.equal(await game.scene(page), 'MainScene');
  assert.deepEqual(errors, []);
  await page.browserContext().close();
});

const dumpLines = [`dump "${kid}"`, 'dump seated'];
const strip = (j) => {
  const { frame, time, ...rest } = j;
  return rest;
};

// The page's answers to the dump lines, without their frame and time.
async function dumps(page) {
  const out = [];
  for (const line of dumpLines) {
    assert.equal(await game.command(page, line), '');
    const last = await page.evaluate(() => Module.lsTrace[Module.lsTrace.length - 1]);
    out.push(strip(JSON.parse(last)));
  }
  return out;
}

// The desktop program: the same drag in one run, the same walk in a second run on the same
// store, then the dump lines.
function nativeDumpsAfterReload() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ls-web-'));
  const prefs = path.join(dir, 'p.sqlite');
  const walk = ['wait 3.5', 'tap playButton', 'frames 10', 'tap Button', 'wait 0.7', 'tap enterButton', 'frames 10'];
  const first = ['wait 1', ...walk, 'tap characterButton', 'wait 0.5', `drag "${kid}" to "chairCollider"`, 'wait 1.5', 'prefs'];
  const second = [...walk, 'frames 60', ...dumpLines];
  const lines = [];
  for (const script of [first, second]) {
    fs.writeFileSync(path.join(dir, 's.txt'), script.join('\n') + '\n');
    const r = run(nativeProgram, ['--headless', '--script', path.join(dir, 's.txt'), '--trace', '-', '--prefs', prefs]);
    assert.equal(r.status, 0, r.stdout + r.stderr);
    lines.push(r.stdout.trim().split('\n').map((l) => JSON.parse(l)));
  }
  fs.rmSync(dir, { recursive: true, force: true });
  const stored = lines[0].filter((e) => e.event === 'prefs').pop();
  assert.equal(stored.values[kid], 3, 'the desktop program seats her too');
  return lines[1].filter((e) => e.event === 'dump').map(strip);
}

test('a visit with real taps and a touch drag; the posture comes back after a reload', async () => {
  const { page, errors } = await openGame(browser, server.url);
  assert.equal(await game.pref(page, kid), 0, 'a new browser profile starts with no posture');
  await walkToCorridor(page);

  // Open the character panel, then drag the first child by touch to just above the chair.
  await tap(page, 'characterButton', 'touch');
  await waitFrames(page, 30);
  // A finger takes her by the body (her position is the point between her feet).
  const from = await poll(() => game.locate(page, kid, 0.8), 5000, 'the child');
  const to = await poll(() => game.locate(page, 'chairCollider', 2.2), 5000, 'the chair');
  await page.touchscreen.touchStart(from.x, from.y);
  for (let i = 1; i <= 12; i++) {
    await page.touchscreen.touchMove(from.x + ((to.x - from.x) * i) / 12, from.y + ((to.y - from.y) * i) / 12);
    await sleep(20);
  }
  await page.touchscreen.touchEnd();
  await poll(async () => (await game.pref(page, kid)) === 3, 10000, 'posture code 3 (seated)');
  // Her place is written once she has come to rest on the seat (her seated size with it).
  await poll(async () => (await game.pref(page, `${kid}.figure`)) > 0, 10000, 'her place on the seat');
  assert.equal(await game.childActive(page, kid, 1), 1, 'the seated figure shows');

  await page.reload({ waitUntil: 'load' });
  await poll(() => page.evaluate(() => window.lsFirstFrameAt), 20000, 'the first frame after the reload');
  assert.equal(await game.pref(page, kid), 3, 'the posture code is still stored');
  await walkToCorridor(page);
  await waitFrames(page, 60);
  // She is shown as the desktop program shows her with the same stored posture, after the
  // same walk: seated where the room restores postures.
  // A real touch lets her go a hair from where the script's drag does, and her stored place
  // keeps that hair: places agree to a few hundredths of a unit, everything else exactly.
  const seen = await dumps(page);
  const want = nativeDumpsAfterReload();
  const places = (d) => d.map((e) => e.position);
  const apart = places(seen).flatMap((p, i) => p.map((v, k) => Math.abs(v - places(want)[i][k])));
  assert.ok(Math.max(...apart) <= 0.05, `places ${JSON.stringify(places(seen))} vs ${JSON.stringify(places(want))}`);
  const unplaced = (d) => d.map(({ position: _place, ...rest }) => rest);
  assert.deepEqual(unplaced(seen), unplaced(want), 'the child and the seated figure as on the desktop');
  assert.deepEqual(errors, []);
  await page.browserContext().close();
});

test("the menu in the browser looks as the headless program draws it", async () => {
  // The same game frame on both sides: the page holds its clock and steps exactly.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ls-web-'));
  const ref = path.join(dir, 'menu.png');
  fs.writeFileSync(path.join(dir, 'menu.txt'), `frames 180\nscreenshot ${ref}\n`);
  const r = run(nativeProgram, ['--headless', '--script', path.join(dir, 'menu.txt'), '--trace', path.join(dir, 't.jsonl'),
                                '--prefs', path.join(dir, 'p.sqlite')]);
  assert.equal(r.status, 0, r.stderr);

  const { page, errors } = await openGame(browser, server.url + '?hold=1&fullscreen=0');
  assert.equal(await game.frame(page), 0);
  await game.step(page, 180);
  await sleep(100);
  const shot = await page.screenshot({ type: 'png' });
  const cmp = await comparePngs(page, shot, fs.readFileSync(ref), 24);
  fs.rmSync(dir, { recursive: true, force: true });
  console.log(`menu: ${cmp.differing} of 1036800 pixels differ by more than 24 (largest difference ${cmp.maxDelta})`);
  assert.deepEqual(cmp.a, cmp.b, 'same size');
  assert.ok(cmp.differing <= 1036800 * 0.005, `at most 0.5% of the pixels differ (${cmp.differing})`);
  assert.deepEqual(errors, []);
  await page.browserContext().close();
});

// The texts follow the browser's language: in a German browser the quit question is German.
test('a German browser shows the texts in German', async () => {
  const german = (page) =>
    page.evaluateOnNewDocument(() => Object.defineProperty(navigator, 'language', { get: () => 'de-DE' }));
  const { page, errors } = await openGame(browser, server.url + '?fullscreen=0', german);
  assert.equal(await game.command(page, 'dump question'), '');
  const dump = await page.evaluate(() =>
    (Module.lsTrace || []).map((l) => JSON.parse(l)).filter((e) => e.event === 'dump').pop());
  assert.equal(dump?.text, 'Little School verlassen?');
  assert.deepEqual(errors, []);
});
