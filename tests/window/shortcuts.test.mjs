// The browser shortcuts the web view keeps, pressed as real X key presses: reload and print
// act when the page leaves the key alone; zoom and developer-tools keys do nothing but reach
// the page.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { isAlive, runDirectly, Shell, waitForWindow, xdotool } from './harness.mjs';

// Visible top-level X windows of a process, by id and title.
async function windowsOf(pid) {
  const ids = (await xdotool('search', '--all', '--onlyvisible', '--pid', String(pid), '--name', '.*').catch(() => ''))
    .split('\n')
    .filter(Boolean);
  const windows = [];
  for (const id of ids) windows.push({ id, title: await xdotool('getwindowname', id).catch(() => '') });
  return windows;
}

async function until(condition, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const value = await condition();
    if (value) return value;
    await sleep(100);
  }
  return condition();
}

describe('browser shortcuts', { timeout: 240000 }, () => {
  let shell;
  let mainWindow;
  before(async () => {
    shell = await Shell.launch();
    mainWindow = (await windowsOf(shell.pid)).find((w) => w.title === 'tarnivo').id;
  });
  after(async () => shell?.close());

  // Marks the document, records the key presses the page sees and counts the bridge calls it
  // makes, and has the page cancel the given keys.
  async function preparePage(cancelled = []) {
    await shell.execute(`window.__marked = true;
      window.__keys = [];
      window.__calls = 0;
      window.__cancelled = arguments[0];
      if (!window.__prepared) {
        window.__prepared = true;
        const table = __SHELL_INTERNALS__.callbacks;
        const set = table.set;
        table.set = function (...args) { ++window.__calls; return set.apply(this, args); };
        document.addEventListener('keydown', (event) => {
          if (['Control', 'Shift', 'Alt'].includes(event.key)) return;
          const name = (event.ctrlKey ? 'ctrl+' : '') + (event.shiftKey ? 'shift+' : '') + event.key.toLowerCase();
          window.__keys.push(name);
          if (window.__cancelled.includes(name)) event.preventDefault();
        });
      }`, cancelled);
  }

  async function press(keys) {
    await xdotool('windowactivate', '--sync', mainWindow);
    await xdotool('key', '--clearmodifiers', keys);
  }

  // A reload replaces the document: the mark is gone once the new one has loaded.
  const reloaded = () =>
    shell.execute('return document.readyState === "complete" && window.__marked !== true').catch(() => false);

  const cases = [
    { keys: 'F5', seen: 'f5', reloads: true },
    { keys: 'ctrl+r', seen: 'ctrl+r', reloads: true },
    { keys: 'shift+F5', seen: 'shift+f5', reloads: true },
    { keys: 'ctrl+shift+r', seen: 'ctrl+shift+r', reloads: true },
    { keys: 'F12', seen: 'f12', reloads: false },
    { keys: 'ctrl+plus', seen: 'ctrl+shift++', reloads: false },
    { keys: 'ctrl+minus', seen: 'ctrl+-', reloads: false },
  ];
  for (const { keys, seen, reloads } of cases) {
    test(`${keys} ${reloads ? 'reloads the page' : 'reaches the page and does nothing else'}`, async () => {
      await preparePage();
      await press(keys);
      if (reloads) {
        assert.ok(await until(reloaded), 'the page was not reloaded');
      } else {
        await sleep(800);
        assert.equal(await shell.execute('return window.__marked'), true);
        assert.ok((await shell.execute('return window.__keys')).includes(seen));
        assert.deepEqual(await shell.execute('return [window.innerWidth, window.devicePixelRatio]'), [800, 1]);
      }
    });
  }

  test('a page that cancels a reload key keeps it', async () => {
    await preparePage(['f5', 'ctrl+r', 'ctrl+shift+r']);
    for (const keys of ['F5', 'ctrl+r', 'ctrl+shift+r']) await press(keys);
    await sleep(1000);
    assert.equal(await shell.execute('return window.__marked'), true);
    assert.deepEqual(await shell.execute('return window.__keys'), ['f5', 'ctrl+r', 'ctrl+shift+r']);
  });

  test('Ctrl+Shift+I sends the hotkey call once and opens nothing', async () => {
    await preparePage();
    const before = (await windowsOf(shell.pid)).length;
    await press('ctrl+shift+i');
    await sleep(1000);
    // One invoke registers its success and its error callback.
    assert.equal(await shell.execute('return window.__calls'), 2);
    assert.equal(await shell.execute('return window.__marked'), true);
    assert.equal((await windowsOf(shell.pid)).length, before);
  });

  test('Ctrl+P opens the print dialog, which closes again', async () => {
    await preparePage();
    await press('ctrl+p');
    const dialog = await until(async () => (await windowsOf(shell.pid)).find((w) => w.id !== mainWindow));
    assert.ok(dialog, 'no print dialog appeared');
    assert.match(dialog.title, /print/i);
    await xdotool('windowactivate', '--sync', dialog.id);
    await xdotool('key', 'Escape');
    assert.ok(await until(async () => !(await windowsOf(shell.pid)).some((w) => w.id === dialog.id)),
      'the print dialog stayed open');
    assert.ok(isAlive(shell.pid));
    assert.equal(await shell.execute('return window.__marked'), true);
  });

  test('a page that cancels Ctrl+P gets no print dialog', async () => {
    await preparePage(['ctrl+p']);
    await press('ctrl+p');
    await sleep(1500);
    assert.deepEqual((await windowsOf(shell.pid)).map((w) => w.id), [mainWindow]);
    assert.deepEqual(await shell.execute('return window.__keys'), ['ctrl+p']);
  });
});

// The print dialog runs a loop of its own inside the main one; a quit signal still ends the
// program at once.
test('SIGTERM while the print dialog is open ends the program with exit code 0', { timeout: 60000 }, async () => {
  const run = runDirectly();
  await waitForWindow('tarnivo');
  await sleep(500);
  const main = (await windowsOf(run.child.pid)).find((w) => w.title === 'tarnivo').id;
  await xdotool('windowactivate', '--sync', main);
  await xdotool('key', '--clearmodifiers', 'ctrl+p');
  const dialog = await until(async () => (await windowsOf(run.child.pid)).find((w) => w.id !== main));
  assert.ok(dialog, 'no print dialog appeared');
  run.child.kill('SIGTERM');
  const { code, signal } = await run.ended;
  assert.equal(signal, null);
  assert.equal(code, 0);
});
