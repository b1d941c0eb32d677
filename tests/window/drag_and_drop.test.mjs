// Drags with real X input: the page's own element drags and text dragged in from another
// program reach the page as in any browser; files dragged in from outside are the shell's,
// reported as "shell://drag-*" window events, and reach neither the page nor its address.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { Shell, shellWindow, xdotool } from './harness.mjs';

async function geometry(id) {
  const text = await xdotool('getwindowgeometry', '--shell', id.split('\n')[0]);
  return Object.fromEntries(text.split('\n').map((line) => line.split('=')).map(([k, v]) => [k, Number(v)]));
}

// Presses the first mouse button at `from`, moves to `to` in small steps and lets go.
async function drag(from, to) {
  await xdotool('mousemove', String(from[0]), String(from[1]));
  await xdotool('mousedown', '1');
  for (let step = 1; step <= 12; ++step) {
    const x = Math.round(from[0] + ((to[0] - from[0]) * step) / 12);
    const y = Math.round(from[1] + ((to[1] - from[1]) * step) / 12);
    await xdotool('mousemove', String(x), String(y));
    await sleep(80);
  }
  await sleep(200);
  await xdotool('mouseup', '1');
  await sleep(1000);
}

// A drag source in a program of its own, offering what `args` give (see drag_source.cpp).
async function startDragSource(args) {
  const source = spawn(process.env.SHELL_DRAG_SOURCE, args, { stdio: 'ignore' });
  let id = '';
  for (let i = 0; i < 50 && !id; ++i) {
    id = await xdotool('search', '--onlyvisible', '--name', 'drag source').catch(() => '');
    if (!id) await sleep(100);
  }
  const { X, Y } = await geometry(id);
  return { source, at: [X + 60, Y + 60] };
}

// A draggable element, a drop zone, and records of what the page and the shell saw: the drop
// zone's drops, every drag event that reached the document, and the shell's window events.
const preparePage = `
  document.body.insertAdjacentHTML('beforeend',
    '<div id="source" draggable="true" style="position:fixed;left:40px;top:60px;width:140px;height:80px;background:#b04030">drag me</div>' +
    '<div id="zone" style="position:fixed;left:420px;top:320px;width:220px;height:160px;background:#30a050">drop here</div>');
  window.__drops = [];
  window.__pageEvents = [];
  window.__shellEvents = [];
  document.getElementById('source').addEventListener('dragstart', (event) =>
    event.dataTransfer.setData('text/plain', 'from the page'));
  const zone = document.getElementById('zone');
  zone.addEventListener('dragover', (event) => event.preventDefault());
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    window.__drops.push({ text: event.dataTransfer.getData('text/plain'), files: event.dataTransfer.files.length });
  });
  for (const type of ['dragenter', 'dragover', 'drop', 'dragleave'])
    document.addEventListener(type, (event) => window.__pageEvents.push(type), true);
  for (const name of ['shell://drag-enter', 'shell://drag-over', 'shell://drag-drop', 'shell://drag-leave'])
    __SHELL__.event.listen(name, (event) => window.__shellEvents.push({ name, payload: event.payload }));`;

// Centre of an element of the page, in screen coordinates.
async function centreOf(shell, windowId, selector) {
  const { X, Y } = await geometry(windowId);
  const [x, y] = await shell.execute(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];`, selector);
  return [Math.round(X + x), Math.round(Y + y)];
}

const seen = (shell) => shell.execute('return { drops: window.__drops, page: window.__pageEvents, shell: window.__shellEvents }');

test('an element dragged onto a drop zone in the page gets its drop', { timeout: 90000 }, async () => {
  const shell = await Shell.launch();
  try {
    await shell.execute(preparePage);
    await sleep(500);
    const window = await shellWindow(shell.pid);
    await drag(await centreOf(shell, window, '#source'), await centreOf(shell, window, '#zone'));
    const { drops, page, shell: shellEvents } = await seen(shell);
    assert.deepEqual(drops, [{ text: 'from the page', files: 0 }]);
    assert.ok(page.includes('dragenter') && page.includes('dragover'), page.join());
    assert.deepEqual(shellEvents, []);
    assert.equal(await shell.url(), 'shell://localhost/');
  } finally {
    await shell.close();
  }
});

test('text dragged in from another program reaches the page as usual', { timeout: 90000 }, async () => {
  const shell = await Shell.launch();
  const { source, at } = await startDragSource(['--text', 'dragged text']);
  try {
    await shell.execute(preparePage);
    await sleep(500);
    await drag(at, await centreOf(shell, await shellWindow(shell.pid), '#zone'));
    const { drops, shell: shellEvents } = await seen(shell);
    assert.deepEqual(drops, [{ text: 'dragged text', files: 0 }]);
    assert.deepEqual(shellEvents, []);
  } finally {
    source.kill();
    await shell.close();
  }
});

test("a file dragged in from outside is the shell's: window events, nothing for the page, no navigation", { timeout: 90000 }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'tarnivo-drop-'));
  const file = join(folder, 'dropped note.txt');
  writeFileSync(file, 'dropped');
  const shell = await Shell.launch();
  const { source, at } = await startDragSource([`file://${encodeURI(file)}`]);
  try {
    await shell.execute(preparePage);
    await sleep(500);
    // Dropped on the page's drop zone, which would take anything the page were given.
    await drag(at, await centreOf(shell, await shellWindow(shell.pid), '#zone'));
    const { drops, page, shell: shellEvents } = await seen(shell);
    const names = shellEvents.map((e) => e.name);
    assert.equal(names[0], 'shell://drag-enter', names.join());
    assert.equal(names.at(-1), 'shell://drag-drop', names.join());
    assert.ok(names.slice(1, -1).every((name) => name === 'shell://drag-over'), names.join());
    for (const { payload } of shellEvents) {
      assert.deepEqual(payload.paths, [file]);
      assert.equal(typeof payload.position.x, 'number');
      assert.equal(typeof payload.position.y, 'number');
    }
    assert.deepEqual(drops, []);
    assert.deepEqual(page, []);
    assert.equal(await shell.url(), 'shell://localhost/');
  } finally {
    source.kill();
    await shell.close();
  }
});
