// The window "main": address, origin, title, size, stored data, new windows, close requests,
// signals and start-up without a display.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { buildDir, freshDataHome, isAlive, runDirectly, Shell, waitForWindow } from './harness.mjs';

describe('the window main', { timeout: 60000 }, () => {
  let shell;
  before(async () => {
    shell = await Shell.launch();
  });
  after(async () => shell?.close());

  test('shows the start page under the page origin', async () => {
    assert.equal(await shell.url(), 'shell://localhost/');
    const [origin, protocol] = await shell.execute('return [location.origin, location.protocol]');
    assert.equal(origin, 'shell://localhost');
    assert.equal(protocol, 'shell:');
    await shell.screenshot(join(buildDir, 'window-start-page.png'));
  });

  test('is titled with the product name whatever the document title', async () => {
    await shell.execute('document.title = "something else"');
    await sleep(200);
    await waitForWindow('tarnivo');
  });

  test('opens its client area at 800 by 600', async () => {
    const rect = await shell.session('GET', '/window/rect');
    assert.equal(rect.width, 800);
    assert.equal(rect.height, 600);
    const [width, height] = await shell.execute('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual([width, height], [800, 600]);
  });

  test('does not zoom by keyboard or wheel', async () => {
    const { execFile } = await import('node:child_process');
    const xdotool = (...args) =>
      new Promise((resolve) => execFile('xdotool', args, { timeout: 5000 }, (_, out) => resolve(String(out).trim())));
    await shell.execute(`window.__zoomInput = 0;
      addEventListener('keydown', (e) => { if (e.ctrlKey) ++window.__zoomInput; });
      addEventListener('wheel', (e) => { if (e.ctrlKey) ++window.__zoomInput; });`);
    const id = (await xdotool('search', '--onlyvisible', '--pid', String(shell.pid), '--name', 'tarnivo')).split('\n').at(-1);
    await xdotool('windowactivate', '--sync', id);
    await xdotool('mousemove', '--window', id, '400', '300');
    await sleep(200);
    await xdotool('key', 'ctrl+plus', 'ctrl+plus', 'ctrl+equal');
    await xdotool('keydown', 'ctrl');
    await xdotool('click', '--repeat', '3', '4');
    await xdotool('keyup', 'ctrl');
    await sleep(400);
    assert.ok((await shell.execute('return window.__zoomInput')) >= 4, 'the input did not reach the page');
    assert.deepEqual(await shell.execute('return [window.innerWidth, window.devicePixelRatio]'), [800, 1]);
  });

  test('opens no second window for window.open', async () => {
    const opened = await shell.execute('return window.open("shell://localhost/") === null');
    assert.equal(opened, true);
    const handles = await shell.session('GET', '/window/handles');
    assert.equal(handles.length, 1);
  });

  test('keeps the window and the program when the page asks to close', async () => {
    // The close is left to the next turn: the view that runs the script goes away with it, and
    // the driver must get the script's result first.
    await shell.execute('setTimeout(() => window.close(), 0)');
    await sleep(500);
    assert.ok(isAlive(shell.pid), 'the program ended');
    await waitForWindow('tarnivo');
  });
});

test('keeps local storage between runs', { timeout: 60000 }, async () => {
  const dataHome = freshDataHome();
  const first = await Shell.launch({ dataHome });
  await first.execute('localStorage.setItem("kept", "across runs")');
  await first.close();
  const second = await Shell.launch({ dataHome });
  try {
    assert.equal(await second.execute('return localStorage.getItem("kept")'), 'across runs');
  } finally {
    await second.close();
  }
});

test('closing the window ends the program with exit code 0', { timeout: 60000 }, async () => {
  const { execFile } = await import('node:child_process');
  const xdotool = (...args) =>
    new Promise((resolve) => execFile('xdotool', args, { timeout: 5000 }, (_, out) => resolve(String(out).trim())));
  const run = runDirectly();
  await waitForWindow('tarnivo');
  await sleep(300);
  const id = (await xdotool('search', '--onlyvisible', '--pid', String(run.child.pid), '--name', 'tarnivo')).split('\n').at(-1);
  await xdotool('windowactivate', '--sync', id);
  // The window manager's close shortcut: a close request, as the title bar's button sends.
  await xdotool('key', 'alt+F4');
  const { code, signal } = await run.ended;
  assert.equal(signal, null);
  assert.equal(code, 0);
});

test('ends with exit code 0 on SIGTERM', { timeout: 60000 }, async () => {
  const run = runDirectly();
  await waitForWindow('tarnivo');
  await sleep(300);
  run.child.kill('SIGTERM');
  const { code, signal } = await run.ended;
  assert.equal(signal, null);
  assert.equal(code, 0);
});

// Whether the process has a handler of its own for the signal (its bit in SigCgt). Before the
// program's first line runs, while the dynamic loader maps and initialises its libraries,
// nothing in it can act on a signal; the program installs its handler first thing after.
function catches(pid, signalNumber) {
  try {
    const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('SigCgt:'));
    return ((BigInt(`0x${line.split(/\s+/)[1]}`) >> BigInt(signalNumber - 1)) & 1n) === 1n;
  } catch {
    return false;
  }
}

// A quit signal at any moment of start-up, from the first the program can act on to after
// the window is up, ends it normally once it can.
for (const [name, number] of [['SIGTERM', 15], ['SIGINT', 2], ['SIGHUP', 1]]) {
  for (const delayMs of [0, 60, 250]) {
    test(`${name} ${delayMs} ms into start-up ends the program with exit code 0`, { timeout: 60000 }, async () => {
      const run = runDirectly();
      while (!catches(run.child.pid, number) && run.child.exitCode === null) await new Promise(setImmediate);
      if (delayMs) await sleep(delayMs);
      run.child.kill(name);
      const { code, signal } = await run.ended;
      assert.equal(signal, null);
      assert.equal(code, 0);
    });
  }
}

test('without a display ends with the start-up error', { timeout: 60000 }, async () => {
  const run = runDirectly({ env: { DISPLAY: '', WAYLAND_DISPLAY: '' } });
  const { code, signal, stderr } = await run.ended;
  assert.ok(code !== 0 || signal !== null, 'the program succeeded');
  assert.match(stderr, /error while running shell application: /);
});
