// The page side of the bridge in the real window: globals in every document of the page's
// origin and in no frame of another origin, invoke round trips, refusals, the invoke key and
// the fallback path.

import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';

import { inPage, Shell } from './harness.mjs';

const greeting = "Hello, World! You've been greeted from the shell!";

describe('bridge in the window', { timeout: 90000 }, () => {
  let shell;
  let server;
  let foreignOrigin;

  before(async () => {
    // A page of another origin that reports what it sees and tries the message handler itself.
    server = createServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end(`<!DOCTYPE html><script>
        const seen = { internals: typeof window.__SHELL_INTERNALS__, shell: typeof window.__SHELL__,
                       handler: typeof window.webkit?.messageHandlers?.ipc };
        window.addEventListener('message', (event) => {
          const { callback, error } = event.data;
          try {
            window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd: 'greet', callback, error,
              payload: { name: 'frame' }, options: {}, __SHELL_INVOKE_KEY__: 'guessed-key-0000000' }));
          } catch (e) {}
        });
        parent.postMessage(seen, '*');
      </script>`);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    foreignOrigin = `http://127.0.0.1:${server.address().port}`;
    shell = await Shell.launch();
  });
  after(async () => {
    await shell?.close();
    server?.close();
  });

  test('the top document finds the bridge globals', async () => {
    const seen = await shell.execute(`return {
      isShell: window.isShell, internals: typeof __SHELL_INTERNALS__, invoke: typeof __SHELL_INTERNALS__.invoke,
      labels: [__SHELL_INTERNALS__.metadata.currentWindow.label, __SHELL_INTERNALS__.metadata.currentWebview.label],
      pattern: __SHELL_INTERNALS__.__SHELL_PATTERN__?.pattern ?? window.__SHELL_PATTERN__?.pattern,
      api: typeof window.__SHELL__, core: typeof window.__SHELL__?.core?.invoke,
      enumerable: Object.keys(window).includes('__SHELL_INTERNALS__') }`);
    assert.equal(seen.isShell, true);
    assert.equal(seen.internals, 'object');
    assert.equal(seen.invoke, 'function');
    assert.deepEqual(seen.labels, ['main', 'main']);
    assert.equal(seen.api, 'object');
    assert.equal(seen.core, 'function');
    assert.equal(seen.enumerable, false);
  });

  test('a frame of the page origin finds them too', async () => {
    const internals = await inPage(shell, `
      const frame = document.createElement('iframe');
      frame.src = '/child.html';
      await new Promise((resolve) => { frame.onload = resolve; document.body.append(frame); });
      return typeof frame.contentWindow.__SHELL_INTERNALS__;`);
    assert.equal(internals, 'object');
  });

  test('a frame of another origin gets no scripts and its own post runs nothing', async () => {
    const result = await inPage(shell, `
      let greeted = false;
      const callback = __SHELL_INTERNALS__.transformCallback(() => { greeted = true; }, true);
      const error = __SHELL_INTERNALS__.transformCallback(() => { greeted = true; }, true);
      const frame = document.createElement('iframe');
      frame.src = arguments[0] + '/';
      const seen = await new Promise((resolve) => {
        window.addEventListener('message', (event) => resolve(event.data), { once: true });
        document.body.append(frame);
      });
      frame.contentWindow.postMessage({ callback, error }, '*');
      await new Promise((resolve) => setTimeout(resolve, 1000));
      return { seen, greeted };`, foreignOrigin);
    assert.equal(result.seen.internals, 'undefined');
    assert.equal(result.seen.shell, 'undefined');
    assert.equal(result.greeted, false);
  });

  test('invoke greets through the bridge', async () => {
    assert.equal(await inPage(shell, `return await __SHELL_INTERNALS__.invoke('greet', { name: 'World' });`), greeting);
    assert.equal(await inPage(shell, `return await __SHELL__.core.invoke('greet', { name: 'World' });`), greeting);
  });

  test('refused and unknown commands reject with their texts', async () => {
    const cases = [
      ['nope', {}, 'Command nope not found'],
      ['greet', { name: 5 }, 'invalid args `name` for command `greet`: invalid type: integer `5`, expected a borrowed string'],
      ['plugin:opener|open_path', { path: '/' }, 'Command plugin:opener|open_path not allowed by ACL'],
      ['plugin:tray|new', {}, 'plugin tray not found'],
    ];
    for (const [cmd, args, text] of cases) {
      const result = await inPage(shell, `return await __SHELL_INTERNALS__.invoke(arguments[0], arguments[1]);`, cmd, args);
      assert.deepEqual(result, { rejected: text }, cmd);
    }
  });

  test('a request with a wrong invoke key fails as a network error, with nothing of a reply', async () => {
    const outcome = await inPage(shell, `
      const request = fetch('ipc://localhost/greet', { method: 'POST', body: '{"name":"x"}', headers: {
        'Content-Type': 'application/json', 'Shell-Callback': '1', 'Shell-Error': '2',
        'Shell-Invoke-Key': 'AAAAAAAAAAAAAAAAAAAA' } }).then((r) => 'answered ' + r.status, (e) => e.name);
      return await Promise.race([request, new Promise((r) => setTimeout(() => r('pending'), 10000))]);`);
    assert.equal(outcome, 'TypeError');
  });

  test('when the request channel fails the posted-message path answers', async () => {
    // This page's content-security policy lets it fetch from its own origin only, so every
    // request to the bridge's scheme fails.
    await shell.session('POST', '/url', { url: 'shell://localhost/connect-self.html' });
    const result = await inPage(shell, `
      const warnings = [];
      const warn = console.warn;
      console.warn = (...a) => { warnings.push(String(a[0])); warn(...a); };
      const first = await __SHELL_INTERNALS__.invoke('greet', { name: 'World' });
      const second = await __SHELL_INTERNALS__.invoke('greet', { name: 'again' });
      return { first, second, warnings };`);
    assert.equal(result.first, greeting);
    assert.equal(result.second, "Hello, again! You've been greeted from the shell!");
    assert.equal(result.warnings.filter((w) => w.includes('IPC custom protocol failed')).length, 1);
  });

  test('page code that replaces the message handler never sees the posted text', async () => {
    const result = await inPage(shell, `
      const seen = [];
      const handler = window.webkit.messageHandlers.ipc;
      try { handler.postMessage = (text) => seen.push(text); } catch {}
      try { Object.defineProperty(window, 'webkit', { value: { messageHandlers: { ipc: { postMessage: (t) => seen.push(t) } } } }); } catch {}
      const apply = Reflect.apply;
      Reflect.apply = (f, self, args) => { seen.push(String(args[0])); return apply(f, self, args); };
      try {
        return { greeting: await __SHELL_INTERNALS__.invoke('greet', { name: 'World' }), seen };
      } finally {
        Reflect.apply = apply;
      }`);
    assert.equal(result.greeting, greeting);
    assert.deepEqual(result.seen.filter((text) => text.includes('__SHELL_INVOKE_KEY__')), []);
  });
});
