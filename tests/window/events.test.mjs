// Page events, drag regions and the developer-tools hotkey in the real window.

import assert from 'node:assert/strict';
import { execFile as execFileCallback } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import { inPage, Shell, shellWindow } from './harness.mjs';

const execFile = promisify(execFileCallback);

async function netWmState(windowId) {
  return (await execFile('xprop', ['-id', windowId, '_NET_WM_STATE'])).stdout;
}

// Element centre in page coordinates, for WebDriver pointer actions.
async function clickAt(shell, selector, clicks) {
  const element = await shell.session('POST', '/element', { using: 'css selector', value: selector });
  const origin = { 'element-6066-11e4-a52e-4f735466cecf': Object.values(element)[0] };
  const actions = [{ type: 'pointerMove', origin, x: 0, y: 0 }];
  for (let i = 0; i < clicks; ++i) actions.push({ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
  await shell.session('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
  await shell.session('DELETE', '/actions');
}

// Every invoke registers a success and an error callback in the page's callback table; both
// are gone again once the call is answered.
const calls = 'return { registered: window.__registered, pending: __SHELL_INTERNALS__.callbacks.size, rejections: window.__rejections }';
const resetCalls = 'window.__registered = 0; window.__rejections.length = 0;';

// Counts callback registrations, keeps unhandled rejections and adds a drag region with a
// button inside.
const instrument = `
  window.__registered = 0;
  const table = __SHELL_INTERNALS__.callbacks;
  const set = table.set;
  table.set = function (...args) { ++window.__registered; return set.apply(this, args); };
  window.__rejections = [];
  window.addEventListener('unhandledrejection', (event) => window.__rejections.push(String(event.reason)));
  document.body.insertAdjacentHTML('afterbegin', '<div id="region" data-shell-drag-region style="width:400px;height:160px;background:#1d5f86"><button id="inside" style="margin:40px">inside</button></div>');`;

describe('events, drag regions and the hotkey', { timeout: 120000 }, () => {
  let shell;
  let windowId;
  before(async () => {
    shell = await Shell.launch();
    await shell.execute(instrument);
    windowId = await shellWindow(shell.pid);
  });
  after(async () => shell?.close());

  test('a page listens to an event and receives what it emits', async () => {
    const event = await inPage(shell, `
      const received = new Promise((resolve) => __SHELL__.event.listen('ping', resolve));
      await received.constructor.resolve();
      await new Promise((r) => setTimeout(r, 100));
      await __SHELL_INTERNALS__.invoke('plugin:event|emit', { event: 'ping', payload: { n: 1 } });
      return await received;`);
    assert.equal(event.event, 'ping');
    assert.deepEqual(event.payload, { n: 1 });
    assert.equal(typeof event.id, 'number');
  });

  test('an unregistered listener keeps its record and only warns', async () => {
    const result = await inPage(shell, `
      const warnings = [];
      const warn = console.warn;
      console.warn = (...a) => { warnings.push(String(a[0])); warn(...a); };
      let heard = false;
      const id = await __SHELL_INTERNALS__.invoke('plugin:event|listen', { event: 'pong', target: { kind: 'Any' },
        handler: __SHELL_INTERNALS__.transformCallback(() => { heard = true; }) });
      __SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('pong', id);
      await __SHELL_INTERNALS__.invoke('plugin:event|emit', { event: 'pong', payload: null });
      await new Promise((r) => setTimeout(r, 300));
      const record = window.__internal_unstable_listeners_object_id__.pong[id];
      return { heard, record: Boolean(record), warned: warnings.some((w) => w.startsWith("[SHELL] Couldn't find callback id")) };`);
    assert.deepEqual(result, { heard: false, record: true, warned: true });
  });

  test('a double click on a drag region maximizes and restores the window', async () => {
    const isMaximized = () => inPage(shell, `return await __SHELL_INTERNALS__.invoke('plugin:window|is_maximized', {});`);
    assert.equal(await isMaximized(), false);
    await clickAt(shell, '#region', 2);
    await sleep(700);
    assert.equal(await isMaximized(), true);
    assert.match(await netWmState(windowId), /MAXIMIZED/);
    await clickAt(shell, '#region', 2);
    await sleep(700);
    assert.equal(await isMaximized(), false);
    assert.doesNotMatch(await netWmState(windowId), /MAXIMIZED/);
  });

  test('a single click on a drag region is refused and a button inside makes no call', async () => {
    await shell.execute(resetCalls);
    await clickAt(shell, '#inside', 1);
    await sleep(400);
    assert.equal((await shell.execute(calls)).registered, 0);
    await clickAt(shell, '#region', 1);
    await sleep(600);
    assert.deepEqual(await shell.execute('return window.__rejections'), ['Command plugin:window|start_dragging not allowed by ACL']);
  });

  test('Ctrl+Shift+I asks for developer tools and none open', async () => {
    await shell.execute(resetCalls);
    const keys = ['\uE009', '\uE008', 'I'];
    await shell.session('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [
      ...keys.map((value) => ({ type: 'keyDown', value })), ...keys.reverse().map((value) => ({ type: 'keyUp', value }))] }] });
    await sleep(800);
    // One call, answered with success: a refused command would reject unhandled.
    const seen = await shell.execute(calls);
    assert.equal(seen.registered, 2);
    assert.deepEqual(seen.rejections, []);
    const { stdout } = await execFile('xwininfo', ['-root', '-tree']);
    assert.doesNotMatch(stdout, /Inspector/i);
  });
});
