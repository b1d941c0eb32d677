import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { createPage, dump, settle } from './page.mjs';

describe('page globals', () => {
  const locked = [
    ['window', 'isShell'],
    ['window', '__SHELL_INTERNALS__'],
    ['window', '__internal_unstable_listeners_function_id__'],
    ['window', '__SHELL_EVENT_PLUGIN_INTERNALS__'],
    ['window.__SHELL_INTERNALS__.plugins', 'path'],
    ...[
      'postMessage',
      'metadata',
      '__SHELL_PATTERN__',
      'ipc',
      'convertFileSrc',
      'transformCallback',
      'unregisterCallback',
      'runCallback',
      'callbacks',
      'invoke',
    ].map((name) => ['window.__SHELL_INTERNALS__', name]),
  ];

  test('bridge members are read-only, hidden from enumeration and cannot be redefined', () => {
    const page = createPage();
    for (const [owner, name] of locked) {
      const descriptor = page.json(
        `(({ writable, enumerable, configurable, value }) =>
           ({ writable, enumerable, configurable, defined: value !== undefined }))
         (Object.getOwnPropertyDescriptor(${owner}, '${name}'))`,
      );
      assert.deepEqual(
        descriptor,
        { writable: false, enumerable: false, configurable: false, defined: true },
        `${owner}.${name}`,
      );
      assert.throws(() =>
        page.run(`'use strict'; ${owner}['${name}'] = 'replaced';`),
      );
    }
  });

  test('plugins and __SHELL__ stay ordinary members', () => {
    const page = createPage();
    assert.equal(page.run("Object.getOwnPropertyDescriptor(window.__SHELL_INTERNALS__, 'plugins').writable"), true);
    assert.equal(page.run("Object.getOwnPropertyDescriptor(window, '__SHELL__').enumerable"), true);
    assert.equal(page.run('window.__SHELL__ === __SHELL_IIFE__'), true);
  });

  test('values for this system and window', () => {
    const page = createPage();
    assert.equal(page.run('window.isShell'), true);
    assert.deepEqual(page.json('window.__SHELL_INTERNALS__.metadata'), {
      currentWindow: { label: 'main' },
      currentWebview: { label: 'main' },
    });
    assert.deepEqual(page.json('window.__SHELL_INTERNALS__.__SHELL_PATTERN__'), {
      pattern: 'brownfield',
    });
    assert.equal(page.run('Object.isFrozen(window.__SHELL_INTERNALS__.__SHELL_PATTERN__)'), true);
    assert.equal(page.run('Object.isFrozen(window.__SHELL_INTERNALS__.ipc)'), true);
    assert.deepEqual(page.json('window.__SHELL_INTERNALS__.plugins.path'), {
      sep: '/',
      delimiter: ':',
    });
    assert.equal(
      page.run("window.__SHELL_INTERNALS__.convertFileSrc('/home/a b/c#.png')"),
      'asset://localhost/%2Fhome%2Fa%20b%2Fc%23.png',
    );
    assert.equal(
      page.run("window.__SHELL_INTERNALS__.convertFileSrc('x|y', 'ipc')"),
      'ipc://localhost/x%7Cy',
    );
    // The prototype stays unfrozen: the freeze option is off.
    assert.equal(page.run('Object.isFrozen(Object.prototype)'), false);
  });

  test('the global API has every namespace', () => {
    const page = createPage();
    const names = page.json('Object.keys(window.__SHELL__).sort()');
    assert.deepEqual(names, [
      'app',
      'core',
      'dpi',
      'event',
      'image',
      'menu',
      'mocks',
      'path',
      'tray',
      'webview',
      'webviewWindow',
      'window',
    ]);
    assert.equal(page.run('typeof window.__SHELL__.core.invoke'), 'function');
    assert.equal(page.run('window.__SHELL__.core.isShell()'), true);
  });

  test('core.invoke of the global API goes through the same bridge', () => {
    const page = createPage();
    page.run("window.__SHELL__.core.invoke('plugin:app|name', { a: 1 }, { headers: { 'X-T': '1' } })");
    const [request] = page.requests;
    assert.equal(request.url, 'ipc://localhost/plugin%3Aapp%7Cname');
    assert.equal(request.body, '{"a":1}');
    assert.equal(request.headers.get('X-T'), '1');
  });

  test('the invoke key is reachable through no global', () => {
    const page = createPage();
    const found = page.run(`((key) => {
      const seen = new Set();
      const queue = [[globalThis, 'globalThis']];
      const hits = [];
      while (queue.length) {
        const [value, where] = queue.shift();
        if (value === null || (typeof value !== 'object' && typeof value !== 'function')) {
          if (typeof value === 'string' && value.includes(key)) hits.push(where);
          continue;
        }
        if (seen.has(value)) continue;
        seen.add(value);
        if (typeof value === 'function' && Function.prototype.toString.call(value).includes(key)) {
          hits.push(where + ' (source)');
        }
        if (value instanceof Map) {
          for (const [k, v] of value) queue.push([v, where + '.get(' + String(k) + ')']);
        }
        queue.push([Object.getPrototypeOf(value), where + '.__proto__']);
        for (const name of Reflect.ownKeys(value)) {
          const d = Object.getOwnPropertyDescriptor(value, name);
          if (d && 'value' in d) queue.push([d.value, where + '.' + String(name)]);
        }
      }
      return hits;
    })(${JSON.stringify(dump.key)})`);
    assert.deepEqual([...found], []);
  });

  test('the key is written only into the transport script', () => {
    const holders = dump.set.filter((script) => script.includes(dump.key));
    assert.equal(holders.length, 1);
    assert.ok(holders[0].includes(`JSON.parse('"${dump.key}"')`));
  });
});

describe('frames', () => {
  test('a frame of another origin gets none of the scripts', () => {
    const page = createPage({ scripts: [] });
    page.run("window.top = {}; window.origin = 'http://127.0.0.1:8000';");
    for (const script of dump.set) {
      page.run(`if (window === window.top || window.origin === 'shell://localhost') {\n${script}\n}`);
    }
    assert.equal(page.run('typeof window.__SHELL_INTERNALS__'), 'undefined');
    assert.equal(page.run('typeof window.__SHELL__'), 'undefined');
  });
});

// Page code may replace what the transport calls after it has loaded; none of that may see
// the key. Each hook hands what it receives to __note, which the test then searches.
describe('the invoke key and page hooks', () => {
  const requestHooks = [
    {
      name: 'a replaced fetch',
      code: `window.fetch = (url, init) => { __note(url, init); return new Promise(() => {}); };`,
    },
    {
      name: 'a replaced Headers set',
      code: `const set = Headers.prototype.set;
        Headers.prototype.set = function (name, value) { __note(name, value);
          return set.call(this, name, value); };`,
    },
    {
      name: 'a replaced Headers iterator',
      code: `const it = Headers.prototype[Symbol.iterator];
        Headers.prototype[Symbol.iterator] = function () { __note(this); return it.call(this); };`,
    },
    {
      name: 'a getter on Object.prototype that fetch reads',
      code: `Object.defineProperty(Object.prototype, 'signal',
        { get() { __note(this); return undefined; }, configurable: true });`,
    },
  ];
  const fallbackHooks = [
    {
      name: 'a replaced ArrayBuffer.isView',
      code: `const isView = ArrayBuffer.isView;
        ArrayBuffer.isView = (value) => { __note(value); return isView(value); };`,
    },
    {
      name: 'a replaced JSON.stringify',
      code: `const stringify = JSON.stringify;
        JSON.stringify = (...args) => { __note(...args); return stringify(...args); };`,
    },
    {
      name: 'an instanceof hook on Map',
      code: `Object.defineProperty(Map, Symbol.hasInstance,
        { value: (value) => { __note(value); return false; } });`,
    },
    {
      name: 'a toJSON on Object.prototype',
      code: `Object.prototype.toJSON = function () { __note(this); return this; };`,
    },
    {
      name: 'a wire-form member on Object.prototype',
      code: `Object.prototype.__SHELL_TO_IPC_KEY__ = function () { __note(this); return 0; };`,
    },
  ];

  // Searches what the hooks saw, with this realm's own functions, which no hook touched.
  function sawKey(values) {
    const seen = new Set();
    const queue = [...values];
    while (queue.length) {
      const value = queue.shift();
      if (typeof value === 'string') {
        if (value.includes(dump.key)) return true;
        continue;
      }
      if (value === null || typeof value !== 'object' || seen.has(value)) continue;
      seen.add(value);
      if (value instanceof Headers) queue.push(...Headers.prototype.values.call(value));
      for (const name of Reflect.ownKeys(value)) {
        const descriptor = Object.getOwnPropertyDescriptor(value, name);
        if ('value' in descriptor) queue.push(descriptor.value);
      }
    }
    return false;
  }

  function hookedPage(code) {
    const page = createPage();
    const noted = [];
    page.context.__note = (...values) => noted.push(...values);
    page.run(`(() => { ${code} })()`);
    return { page, noted };
  }

  for (const { name, code } of requestHooks) {
    test(`a request never shows the key to ${name}`, () => {
      const { page, noted } = hookedPage(code);
      page.run("window.__SHELL_INTERNALS__.invoke('cmd', { a: 1 }, { headers: { 'X-A': 'b' } })");
      assert.equal(sawKey(noted), false);
    });
  }

  for (const { name, code } of [...requestHooks, ...fallbackHooks]) {
    test(`a posted message never shows the key to ${name}`, async () => {
      const page = createPage();
      page.run("window.__SHELL_INTERNALS__.invoke('first')");
      page.requests[0].fail();
      await settle();
      const noted = [];
      page.context.__note = (...values) => noted.push(...values);
      page.run(`(() => { ${code} })()`);
      page.run("window.__SHELL_INTERNALS__.invoke('second', { a: new Map([['k', 1]]) })");
      assert.equal(sawKey(noted), false);
      assert.equal(page.posted.length, 2);
    });
  }
});
