import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { createPage, outcome } from './page.mjs';

const OK_JSON = { 'Shell-Response': 'ok', 'Content-Type': 'application/json' };

function channelPage() {
  const page = createPage();
  const id = page.run(`globalThis.got = [];
    globalThis.channel = new window.__SHELL__.core.Channel((m) => got.push(m));
    channel.id`);
  const deliver = (record) =>
    page.run(`window.__SHELL_INTERNALS__.runCallback(${id}, ${JSON.stringify(record)})`);
  const registered = () => page.run(`window.__SHELL_INTERNALS__.callbacks.has(${id})`);
  return { page, id, deliver, registered };
}

describe('channels', () => {
  test('a channel goes into a payload as its channel text', () => {
    const { page, id } = channelPage();
    page.run("window.__SHELL_INTERNALS__.invoke('cmd', { onEvent: channel })");
    assert.equal(page.requests[0].body, `{"onEvent":"__CHANNEL__:${id}"}`);
    assert.equal(page.run('JSON.stringify(channel)'), `"__CHANNEL__:${id}"`);
  });

  test('messages arriving 2, 0, 1 reach the handler as 0, 1, 2', () => {
    const { page, deliver, registered } = channelPage();
    deliver({ message: 'c', index: 2 });
    deliver({ message: 'a', index: 0 });
    assert.deepEqual(page.json('got'), ['a']);
    deliver({ message: 'b', index: 1 });
    assert.deepEqual(page.json('got'), ['a', 'b', 'c']);
    assert.equal(registered(), true);
  });

  test('an early end record waits for the messages before it', () => {
    const { page, deliver, registered } = channelPage();
    deliver({ message: 0, index: 0 });
    deliver({ message: 1, index: 1 });
    deliver({ end: true, index: 3 });
    assert.equal(registered(), true);
    deliver({ message: 2, index: 2 });
    assert.deepEqual(page.json('got'), [0, 1, 2]);
    assert.equal(registered(), false);
  });

  test('an end record in sequence removes the channel at once', () => {
    const { page, deliver, registered } = channelPage();
    deliver({ message: 'only', index: 0 });
    deliver({ end: true, index: 1 });
    assert.equal(registered(), false);
    deliver({ message: 'late', index: 1 });
    assert.deepEqual(page.json('got'), ['only']);
    assert.equal(page.warnings.length, 1);
  });
});

// The native side creates the registry on demand, as prototype-less read-only objects.
function addListener(page, event, eventId, handlerId) {
  page.run(`(() => {
    const name = '__internal_unstable_listeners_object_id__';
    if (!window[name]) Object.defineProperty(window, name, { value: Object.create(null) });
    const registry = window[name];
    if (!registry[${JSON.stringify(event)}]) {
      Object.defineProperty(registry, ${JSON.stringify(event)}, { value: Object.create(null) });
    }
    Object.defineProperty(registry[${JSON.stringify(event)}], ${eventId}, {
      value: { target: { kind: 'Any' }, handlerId: ${handlerId} },
      configurable: true,
    });
  })()`);
}

function emit(page, event, payload, ids) {
  page.run(`window.__internal_unstable_listeners_function_id__(
    { event: ${JSON.stringify(event)}, payload: ${JSON.stringify(payload)} }, ${JSON.stringify(ids)})`);
}

describe('events', () => {
  test('dispatch reaches each listed listener with its event id', () => {
    const page = createPage();
    const handler = page.run(`globalThis.got = [];
      window.__SHELL_INTERNALS__.transformCallback((e) => got.push(e))`);
    addListener(page, 'shell://resize', 7, handler);
    emit(page, 'shell://resize', { width: 1 }, [7, 8]);
    emit(page, 'shell://unknown', 1, [7]);
    assert.deepEqual(page.json('got'), [
      { event: 'shell://resize', payload: { width: 1 }, id: 7 },
    ]);
    assert.deepEqual(page.warnings, []);
  });

  test('listen registers a lasting handler; unlisten forgets it and tells the shell', async () => {
    const page = createPage();
    const stop = outcome(
      page.run(`globalThis.got = [];
        window.__SHELL__.event.listen('tick', (e) => got.push(e.payload))`),
    );
    const listenRequest = page.requests[0];
    assert.equal(listenRequest.url, 'ipc://localhost/plugin%3Aevent%7Clisten');
    const body = JSON.parse(listenRequest.body);
    assert.deepEqual(Object.keys(body), ['event', 'target', 'handler']);
    assert.equal(body.event, 'tick');
    assert.deepEqual(body.target, { kind: 'Any' });
    listenRequest.respond('5', { headers: OK_JSON });
    const { resolved: unlisten } = await stop;

    addListener(page, 'tick', 5, body.handler);
    emit(page, 'tick', 1, [5]);
    emit(page, 'tick', 2, [5]);
    assert.deepEqual(page.json('got'), [1, 2]);

    unlisten();
    const unlistenRequest = page.requests[1];
    assert.equal(unlistenRequest.url, 'ipc://localhost/plugin%3Aevent%7Cunlisten');
    assert.deepEqual(JSON.parse(unlistenRequest.body), { event: 'tick', eventId: 5 });
    assert.equal(page.run(`window.__SHELL_INTERNALS__.callbacks.has(${body.handler})`), false);
    // The record stays; an event still aimed at it only warns.
    assert.equal(page.run("5 in window.__internal_unstable_listeners_object_id__.tick"), true);
    emit(page, 'tick', 3, [5]);
    assert.deepEqual(page.json('got'), [1, 2]);
    assert.equal(page.warnings.length, 1);
  });

  test('unregisterListener ignores events and ids it does not know', () => {
    const page = createPage();
    page.run("window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('none', 1)");
    addListener(page, 'e', 1, 42);
    page.run("window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('e', 2)");
    assert.deepEqual(page.warnings, []);
  });

  const emits = [
    {
      call: "emit('saved', { n: 1 })",
      url: 'ipc://localhost/plugin%3Aevent%7Cemit',
      body: { event: 'saved', payload: { n: 1 } },
    },
    {
      call: "emitTo('main', 'saved', 2)",
      url: 'ipc://localhost/plugin%3Aevent%7Cemit_to',
      body: { target: { kind: 'AnyLabel', label: 'main' }, event: 'saved', payload: 2 },
    },
  ];
  for (const { call, url, body } of emits) {
    test(call, () => {
      const page = createPage();
      page.run(`window.__SHELL__.event.${call}`);
      assert.equal(page.requests[0].url, url);
      assert.deepEqual(JSON.parse(page.requests[0].body), body);
    });
  }
});
