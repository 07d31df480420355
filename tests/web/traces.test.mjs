// The web build plays the same game: the wasm program under node gives the same trace, byte
// for byte, as the desktop program for a table of seeds and scripts.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { nativeProgram, nodeProgram, run } from './harness.mjs';

// A visit through the menu, the front and the corridor: doors, the character panel, a drag
// onto the chair, the back key.
const visit = [
  'wait 1', 'wait 2.5', 'tap playButton', 'frames 10', 'tap Button', 'wait 0.7',
  'tap characterButton', 'wait 0.5', 'tap characterButton', 'wait 0.5', 'tap enterButton', 'frames 10',
  'tap characterButton', 'wait 0.5', 'drag "CharacterObject/corridor" to "chairCollider"', 'wait 1.5',
  'prefs', 'dump "CharacterObject/corridor"', 'back', 'wait 1', 'scene',
];

const cases = [
  { name: 'the visit script', script: visit },
  ...[1, 2, 3, 5, 8, 13].map((seed) => ({ name: `monkey, seed ${seed}`, args: ['--monkey', '4000', '--seed', String(seed)] })),
  { name: 'monkey offline, seed 4', args: ['--monkey', '4000', '--seed', '4', '--offline'] },
];

for (const c of cases) {
  test(`same trace under node as on the desktop: ${c.name}`, () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ls-trace-'));
    try {
      let args = c.args;
      if (c.script) {
        fs.writeFileSync(path.join(dir, 's.txt'), c.script.join('\n') + '\n');
        args = ['--script', path.join(dir, 's.txt')];
      }
      const traces = [];
      for (const [program, node] of [[nativeProgram, false], [nodeProgram, true]]) {
        const trace = path.join(dir, node ? 'wasm.jsonl' : 'native.jsonl');
        // A fresh store each: a file for the desktop, memory for node (no browser storage).
        const prefs = path.join(dir, node ? 'wasm-prefs' : 'native.sqlite');
        const cmd = node ? process.execPath : program;
        const all = [...(node ? [program] : []), '--headless', ...args, '--trace', trace, '--prefs', prefs];
        const r = run(cmd, all);
        assert.equal(r.status, 0, `${path.basename(program)}: ${r.stderr}`);
        traces.push(fs.readFileSync(trace, 'utf8'));
      }
      assert.ok(traces[0].split('\n').length > 20, 'the desktop trace has the visit in it');
      assert.equal(traces[1], traces[0]);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
}
