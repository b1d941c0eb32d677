// The URL opener end to end: the page asks, GIO launches the user's default handler. The
// default handlers here are a recorder program that writes down what it was asked to open.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { inPage, recorded, recorderHome, Shell } from './harness.mjs';

describe('opening URLs with the default handler', { timeout: 90000 }, () => {
  let shell;
  let recorder;
  before(async () => {
    recorder = recorderHome();
    shell = await Shell.launch({ dataHome: recorder.home, env: { XDG_CONFIG_HOME: recorder.config } });
  });
  after(async () => shell?.close());

  test('an admitted URL opens in the default program and resolves with null', async () => {
    const result = await inPage(shell, `return await __SHELL_INTERNALS__.invoke('plugin:opener|open_url', { url: 'https://example.test/course?id=7' });`);
    assert.equal(result, null);
    assert.deepEqual(await recorded(recorder.record, 1), ['https://example.test/course?id=7']);
  });

  test('a URL outside the scope is refused and opens nothing', async () => {
    for (const url of ['ftp://example.test/file', 'file:///etc/passwd', 'HTTPS://example.test/']) {
      const result = await inPage(shell, `return await __SHELL_INTERNALS__.invoke('plugin:opener|open_url', { url: arguments[0] });`, url);
      assert.deepEqual(result, { rejected: `Not allowed to open url ${url}` });
    }
    const withProgram = await inPage(shell, `return await __SHELL__.opener.openUrl('https://example.test/', 'inAppBrowser');`);
    assert.deepEqual(withProgram, { rejected: 'Not allowed to open url https://example.test/ with inAppBrowser' });
    await sleep(1000);
    assert.equal((await recorded(recorder.record, 1, 0)).length, 1);
  });

  test('a Ctrl-click on a web link opens it outside the shell', async () => {
    await shell.execute(`const link = document.createElement('a');
      link.id = 'outside'; link.href = 'https://example.test/clicked'; link.textContent = 'outside link';
      link.style = 'display:block;font-size:40px'; document.body.prepend(link);`);
    const element = await shell.session('POST', '/element', { using: 'css selector', value: '#outside' });
    const id = Object.values(element)[0];
    await shell.session('POST', '/actions', { actions: [
      { type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: '\uE009' }, { type: 'pause', duration: 0 }, { type: 'pause', duration: 0 }, { type: 'keyUp', value: '\uE009' }] },
      { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerMove', origin: { 'element-6066-11e4-a52e-4f735466cecf': id }, x: 0, y: 0 },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }, { type: 'pause', duration: 0 }] },
    ] });
    assert.deepEqual((await recorded(recorder.record, 2)).slice(1), ['https://example.test/clicked']);
    assert.equal(await shell.url(), 'shell://localhost/');
  });

  test('ten opens in a row all resolve, and a call sent among them is answered', async () => {
    const result = await inPage(shell, `
      const opens = Array.from({ length: 10 }, (_, i) =>
        __SHELL_INTERNALS__.invoke('plugin:opener|open_url', { url: 'https://example.test/many/' + i }));
      const greeting = await __SHELL_INTERNALS__.invoke('greet', { name: 'between' });
      return { greeting, opened: await Promise.all(opens) };`);
    assert.deepEqual(result, {
      greeting: "Hello, between! You've been greeted from the shell!",
      opened: Array(10).fill(null),
    });
    const lines = (await recorded(recorder.record, 12)).slice(2);
    assert.deepEqual(lines.sort(), Array.from({ length: 10 }, (_, i) => `https://example.test/many/${i}`).sort());
  });
});
