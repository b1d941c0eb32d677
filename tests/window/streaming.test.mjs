// Large embedded files reach the page while they decode: whole and typed, a reader that stops
// early leaves nothing behind, and a damaged stream fails its load instead of stalling it.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { buildDir, Shell } from './harness.mjs';

const inPage = (shell, body, ...args) => shell.executeAsync(`const done = arguments[arguments.length - 1];
  (async () => { ${body} })().then(done, (e) => done({ rejected: String(e?.message ?? e) }));`, ...args);

const uiMemoryMiB = (pid) =>
  Number(/^Rss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]) / 1024;

describe('streamed files', { timeout: 120000 }, () => {
  let shell;
  before(async () => {
    shell = await Shell.launch();
  });
  after(async () => shell?.close());

  test('a large file arrives whole and typed', async () => {
    const file = readFileSync(join(buildDir, 'tests/window/window_site/large.js'));
    const seen = await inPage(shell, `const response = await fetch('/large.js');
      const bytes = await response.arrayBuffer();
      const digest = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
                                (b) => b.toString(16).padStart(2, '0')).join('');
      return { type: response.headers.get('Content-Type'), size: bytes.byteLength, digest };`);
    assert.deepEqual(seen, {
      type: 'text/javascript',
      size: file.length,
      digest: createHash('sha256').update(file).digest('hex'),
    });
  });

  test('readers that stop after the first piece leave no memory behind', async () => {
    const stopEarly = () => inPage(shell, `for (let i = 0; i < 40; ++i) {
        const reader = (await fetch('/large.js?early=' + i)).body.getReader();
        await reader.read();
        await reader.cancel();
      }
      return (await (await fetch('/large.js')).arrayBuffer()).byteLength;`);
    // The first round settles what the loader and its caches keep anyway.
    await stopEarly();
    await sleep(500);
    const before = uiMemoryMiB(shell.pid);
    assert.equal(await stopEarly(), 3 * 1024 * 1024);
    await sleep(500);
    // AddressSanitizer keeps freed memory in quarantine: there the figure tells nothing.
    if (readFileSync(`/proc/${shell.pid}/maps`, 'utf8').includes('libasan')) return;
    // Each stream held on to would keep a decoder window and its read-ahead, 2 MiB or more.
    assert.ok(uiMemoryMiB(shell.pid) - before < 16, `${before} MiB before, ${uiMemoryMiB(shell.pid)} MiB after`);
  });
});

describe('damaged streams', { timeout: 120000 }, () => {
  let shell;
  before(async () => {
    shell = await Shell.launch({ program: join(buildDir, 'tests/window/tarnivo_damaged_test') });
  });
  after(async () => shell?.close());

  test('fail their load, and the page goes on', async () => {
    const outcomes = await inPage(shell, `const outcomes = {};
      for (const name of ['cut', 'longer', 'shorter', 'sound']) {
        outcomes[name] = await Promise.race([
          fetch('/' + name + '.js').then((r) => r.arrayBuffer()).then((b) => b.byteLength, (e) => 'failed'),
          new Promise((resolve) => setTimeout(() => resolve('stalled'), 10000)),
        ]);
      }
      outcomes.page = await (await fetch('/')).text();
      return outcomes;`);
    assert.equal(outcomes.cut, 'failed');
    assert.equal(outcomes.longer, 'failed');
    assert.equal(outcomes.shorter, 'failed');
    assert.equal(typeof outcomes.sound, 'number');
    assert.match(outcomes.page, /<p>start<\/p>/);
  });
});
