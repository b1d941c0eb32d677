import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { createPage, dump, outcome, settle } from './page.mjs';

const FALLBACK_WARNING =
  'IPC custom protocol failed, Shell will now use the postMessage interface instead';

function invoke(page, expression) {
  return page.run(`window.__SHELL_INTERNALS__.invoke(${expression})`);
}

describe('request channel', () => {
  test('a command is a POST to the bridge with the four transport headers', () => {
    const page = createPage();
    invoke(page, "'plugin:opener|open_url', { url: 'https://example.com/' }");
    assert.equal(page.requests.length, 1);
    const [request] = page.requests;
    assert.equal(request.url, 'ipc://localhost/plugin%3Aopener%7Copen_url');
    assert.equal(request.method, 'POST');
    assert.equal(request.headers.get('Content-Type'), 'application/json');
    assert.match(request.headers.get('Shell-Callback'), /^\d+$/);
    assert.match(request.headers.get('Shell-Error'), /^\d+$/);
    assert.notEqual(request.headers.get('Shell-Callback'), request.headers.get('Shell-Error'));
    assert.equal(request.headers.get('Shell-Invoke-Key'), dump.key);
    assert.equal(request.body, '{"url":"https://example.com/"}');
  });

  test('caller headers are kept, transport headers are the transport\'s own', () => {
    const page = createPage();
    invoke(
      page,
      `'cmd', {}, { headers: { 'X-Extra': 'kept', 'Content-Type': 'text/evil',
         'Shell-Callback': '1', 'Shell-Error': '2', 'Shell-Invoke-Key': 'guess' } }`,
    );
    const { headers } = page.requests[0];
    assert.equal(headers.get('X-Extra'), 'kept');
    assert.equal(headers.get('Content-Type'), 'application/json');
    assert.notEqual(headers.get('Shell-Callback'), '1');
    assert.notEqual(headers.get('Shell-Error'), '2');
    assert.equal(headers.get('Shell-Invoke-Key'), dump.key);
  });

  test('only a caller that gives headers has them read through a Headers object', () => {
    let made = 0;
    const page = createPage({
      HeadersClass: class extends Headers {
        constructor(...args) {
          super(...args);
          made += 1;
        }
      },
    });
    invoke(page, "'cmd'");
    invoke(page, "'cmd', {}, {}");
    invoke(page, "'cmd', {}, { headers: null }");
    assert.equal(made, 0);
    assert.deepEqual(
      [...page.requests[0].headers.keys()].sort(),
      ['content-type', 'shell-callback', 'shell-error', 'shell-invoke-key'],
    );
    invoke(page, "'cmd', {}, { headers: { 'X-A': 'b' } }");
    assert.equal(made, 1);
    assert.equal(page.requests[3].headers.get('X-A'), 'b');
  });

  const payloads = [
    { name: 'no payload', args: "'cmd'", type: 'application/json', body: '{}' },
    { name: 'null', args: "'cmd', null", type: 'application/json', body: 'null' },
    {
      name: 'maps, byte arrays and own wire forms inside JSON',
      args: `'cmd', { m: new Map([['a', 1]]), u: new Uint8Array([1, 2]),
               b: new Uint8Array([3]).buffer, c: { __SHELL_TO_IPC_KEY__: () => 'wire' } }`,
      type: 'application/json',
      body: '{"m":{"a":1},"u":[1,2],"b":[3],"c":"wire"}',
    },
    {
      name: 'ArrayBuffer',
      args: "'cmd', (globalThis.sent = new Uint8Array([1, 2, 3]).buffer)",
      type: 'application/octet-stream',
      same: true,
    },
    {
      name: 'typed array',
      args: "'cmd', (globalThis.sent = new Uint16Array([7]))",
      type: 'application/octet-stream',
      same: true,
    },
    {
      name: 'plain array',
      args: "'cmd', (globalThis.sent = [1, 2])",
      type: 'application/octet-stream',
      same: true,
    },
  ];
  for (const { name, args, type, body, same } of payloads) {
    test(`payload: ${name}`, () => {
      const page = createPage();
      invoke(page, args);
      const [request] = page.requests;
      assert.equal(request.headers.get('Content-Type'), type);
      if (same) {
        assert.equal(request.body, page.run('globalThis.sent'));
      } else {
        assert.equal(request.body, body);
      }
    });
  }
});

describe('replies', () => {
  const replies = [
    {
      name: 'ok with JSON',
      headers: { 'Shell-Response': 'ok', 'Content-Type': 'application/json' },
      body: '{"a":1}',
      expect: { resolved: { a: 1 } },
    },
    {
      name: 'error with text',
      headers: { 'Shell-Response': 'error', 'Content-Type': 'text/plain' },
      body: 'not allowed',
      expect: { rejected: 'not allowed' },
    },
    {
      name: 'no Shell-Response even with status 200',
      headers: { 'Content-Type': 'text/plain' },
      body: 'ok',
      expect: { rejected: 'ok' },
    },
    {
      name: 'Shell-Response in another case',
      headers: { 'Shell-Response': 'OK', 'Content-Type': 'text/plain' },
      body: 'x',
      expect: { rejected: 'x' },
    },
    {
      name: 'JSON with a charset is handed over as bytes',
      headers: { 'Shell-Response': 'ok', 'Content-Type': 'application/json; charset=utf-8' },
      body: '{"a":1}',
      bytes: '{"a":1}',
    },
    {
      name: 'no content type is handed over as bytes',
      headers: { 'Shell-Response': 'ok' },
      body: new Uint8Array([0, 255]),
      bytes: '\u0000\ufffd',
    },
  ];
  for (const { name, headers, body, expect, bytes } of replies) {
    test(name, async () => {
      const page = createPage();
      const result = outcome(invoke(page, "'cmd'"));
      page.requests[0].respond(body, { headers });
      const got = await result;
      if (bytes === undefined) {
        assert.deepEqual(got, expect);
      } else {
        assert.ok(got.resolved instanceof ArrayBuffer, 'an ArrayBuffer');
        assert.equal(new TextDecoder().decode(got.resolved), bytes);
      }
      assert.equal(page.run('window.__SHELL_INTERNALS__.callbacks.size'), 0);
      assert.deepEqual(page.warnings, []);
    });
  }
});

describe('fallback to posted messages', () => {
  test('a failed request warns once, resends by postMessage and sticks to it', async () => {
    const page = createPage();
    const first = outcome(invoke(page, "'plugin:app|version', { a: [1] }, { headers: { 'X-A': 'b' } }"));
    const request = page.requests[0];
    request.fail();
    await settle();

    assert.equal(page.warnings.length, 1);
    assert.equal(page.warnings[0][0], FALLBACK_WARNING);
    assert.equal(page.posted.length, 1);
    const message = JSON.parse(page.posted[0]);
    assert.deepEqual(message, {
      cmd: 'plugin:app|version',
      callback: Number(request.headers.get('Shell-Callback')),
      error: Number(request.headers.get('Shell-Error')),
      options: { headers: { 'X-A': 'b' }, customProtocolIpcBlocked: true },
      payload: { a: [1] },
      __SHELL_INVOKE_KEY__: dump.key,
    });

    // The native side answers a posted message by calling runCallback in the page.
    page.run(`window.__SHELL_INTERNALS__.runCallback(${message.callback}, "0.1.0")`);
    assert.deepEqual(await first, { resolved: '0.1.0' });

    invoke(page, "'second', new Uint8Array([5]).buffer");
    assert.equal(page.requests.length, 1, 'no second request');
    assert.equal(page.posted.length, 2);
    const second = JSON.parse(page.posted[1]);
    assert.equal(second.cmd, 'second');
    assert.deepEqual(second.payload, [5]);
    assert.equal(second.options.customProtocolIpcBlocked, true);
    assert.equal(page.warnings.length, 1);
  });

  test('a reply body that does not parse counts as a failed request', async () => {
    const page = createPage();
    invoke(page, "'cmd'");
    page.requests[0].respond('{not json', {
      headers: { 'Shell-Response': 'ok', 'Content-Type': 'application/json' },
    });
    await settle();
    assert.equal(page.warnings.length, 1);
    assert.equal(page.posted.length, 1);
  });

  test('before any failure nothing is posted', async () => {
    const page = createPage();
    invoke(page, "'cmd'");
    page.requests[0].respond('null', {
      headers: { 'Shell-Response': 'ok', 'Content-Type': 'application/json' },
    });
    await settle();
    assert.deepEqual(page.posted, []);
  });
});

describe('invoke before ipc exists', () => {
  test('sends wait, polled, and leave in order once ipc appears', () => {
    const page = createPage({ scripts: [dump.set[0], dump.core_part], withIpc: false });
    page.run('window.__SHELL_INTERNALS__.invoke("one"); window.__SHELL_INTERNALS__.invoke("two");');
    assert.equal(page.intervalCount(), 1, 'one poll for all waiting sends');
    page.tick();
    page.run(`globalThis.sent = [];
      Object.defineProperty(window.__SHELL_INTERNALS__, 'ipc', { value: (m) => sent.push(m.cmd) });`);
    page.tick();
    assert.deepEqual(page.json('sent'), ['one', 'two']);
    assert.equal(page.intervalCount(), 0);
  });
});

describe('callback table', () => {
  test('a once callback runs once; a second delivery only warns', () => {
    const page = createPage();
    const id = page.run(`globalThis.got = [];
      window.__SHELL_INTERNALS__.transformCallback((d) => got.push(d), true)`);
    page.run(`window.__SHELL_INTERNALS__.runCallback(${id}, 1);
      window.__SHELL_INTERNALS__.runCallback(${id}, 2);`);
    assert.deepEqual(page.json('got'), [1]);
    assert.deepEqual(page.warnings, [
      [
        `[SHELL] Couldn't find callback id ${id}. This might happen when the app is reloaded while the shell is running an asynchronous operation.`,
      ],
    ]);
  });

  test('a lasting callback runs each time until unregistered', () => {
    const page = createPage();
    const id = page.run(`globalThis.got = [];
      window.__SHELL_INTERNALS__.transformCallback((d) => got.push(d))`);
    page.run(`for (const d of [1, 2]) window.__SHELL_INTERNALS__.runCallback(${id}, d);
      window.__SHELL_INTERNALS__.unregisterCallback(${id});
      window.__SHELL_INTERNALS__.runCallback(${id}, 3);`);
    assert.deepEqual(page.json('got'), [1, 2]);
    assert.equal(page.warnings.length, 1);
  });

  test('a payload that cannot be sent rejects and leaves no callback behind', async () => {
    const page = createPage();
    const before = page.run('window.__SHELL_INTERNALS__.callbacks.size');
    const result = outcome(invoke(page, "'cmd', (() => { const o = {}; o.self = o; return o; })()"));
    const settled = await result;
    assert.ok(settled.rejected, 'the call was not rejected');
    assert.equal(page.requests.length, 0);
    assert.equal(page.run('window.__SHELL_INTERNALS__.callbacks.size'), before);
  });

  test('settling an invoke forgets both of its callbacks', async () => {
    const page = createPage();
    const result = outcome(invoke(page, "'cmd'"));
    const error = page.requests[0].headers.get('Shell-Error');
    page.requests[0].respond('"done"', {
      headers: { 'Shell-Response': 'ok', 'Content-Type': 'application/json' },
    });
    assert.deepEqual(await result, { resolved: 'done' });
    page.run(`window.__SHELL_INTERNALS__.runCallback(${error}, 'late')`);
    assert.equal(page.warnings.length, 1, 'the error callback is gone too');
  });
});
