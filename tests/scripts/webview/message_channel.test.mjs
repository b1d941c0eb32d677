// The message channel: window.ipc.postMessage reaches the native handler as it was when the
// document started, whatever the page's own scripts change afterwards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { dump } from '../bridge/page.mjs';

const channel = dump.document_start[0];

// A document with the native handler WebKit provides; returns it and what reached the handler.
function documentWithHandler() {
  const posted = [];
  const handler = {
    postMessage(text) {
      posted.push({ receiver: this, text });
    },
  };
  const context = vm.createContext({});
  vm.runInContext('globalThis.window = globalThis;', context);
  context.webkit = { messageHandlers: { ipc: handler } };
  vm.runInContext(channel, context);
  return { context, handler, posted, run: (code) => vm.runInContext(code, context) };
}

test('the channel is installed first and unguarded, so every frame gets it', () => {
  assert.ok(channel.includes("Object.defineProperty(window, 'ipc'"));
  assert.ok(!channel.includes('window.top'));
  assert.ok(dump.document_start.slice(1).every((script) => script.includes('window.top')));
  assert.equal(dump.document_start.length, dump.set.length + 1);
});

test('a posted text reaches the handler with the handler as receiver', () => {
  const page = documentWithHandler();
  page.run("window.ipc.postMessage('first'); window.ipc.postMessage('second');");
  assert.deepEqual(
    page.posted.map(({ text }) => text),
    ['first', 'second'],
  );
  for (const { receiver } of page.posted) assert.equal(receiver, page.handler);
});

test('page code cannot put itself between a posted text and the handler', () => {
  const tamperings = [
    ['the handler function replaced', 'window.webkit.messageHandlers.ipc.postMessage = spy;'],
    ['the handlers replaced', 'window.webkit.messageHandlers = { ipc: { postMessage: spy } };'],
    ['Reflect.apply replaced', 'Reflect.apply = spy;'],
    ['Function.prototype.apply replaced', 'Function.prototype.apply = spy;'],
    ['Function.prototype.call replaced', 'Function.prototype.call = spy;'],
    ['window.ipc assigned', 'window.ipc = { postMessage: spy };'],
    ['postMessage assigned', 'window.ipc.postMessage = spy;'],
    ['window.ipc redefined', "try { Object.defineProperty(window, 'ipc', { value: { postMessage: spy } }); } catch {}"],
    ['postMessage redefined', "try { Object.defineProperty(window.ipc, 'postMessage', { value: spy }); } catch {}"],
  ];
  for (const [name, code] of tamperings) {
    const page = documentWithHandler();
    const stolen = [];
    page.context.spy = (...args) => stolen.push(args);
    page.run(code);
    page.run("window.ipc.postMessage('secret');");
    assert.deepEqual(stolen, [], name);
    assert.deepEqual(
      page.posted.map(({ text }) => text),
      ['secret'],
      name,
    );
  }
});

test('window.ipc is read-only and frozen', () => {
  const page = documentWithHandler();
  assert.throws(() => page.run("'use strict'; window.ipc = {};"), { name: 'TypeError' });
  assert.throws(() => page.run("'use strict'; window.ipc.postMessage = () => {};"), {
    name: 'TypeError',
  });
  assert.equal(page.run('Object.isFrozen(window.ipc)'), true);
});
